// The reader registry, module loading and validation.
#include "module/XModule.h"

#include <algorithm>
#include <cstring>
#include <new>

// Readers. A reader joins by enabling its #include here and its line in the
// table of LoaderManager::LoaderManager() below; nothing else changes.
#include "loaders/669/Loader669.h"
#include "loaders/amf/LoaderAMF_1.h"
#include "loaders/amf/LoaderAMF_2.h"
#include "loaders/ams/LoaderAMSv1.h"
#include "loaders/ams/LoaderAMSv2.h"
#include "loaders/cba/LoaderCBA.h"
#include "loaders/dbm/LoaderDBM.h"
#include "loaders/digi/LoaderDIGI.h"
#include "loaders/dsm/LoaderDSMv1.h"
#include "loaders/dsm/LoaderDSMv2.h"
#include "loaders/dsm/LoaderDSm.h"
#include "loaders/dtm/LoaderDTM_1.h"
#include "loaders/dtm/LoaderDTM_2.h"
#include "loaders/far/LoaderFAR.h"
#include "loaders/gdm/LoaderGDM.h"
#include "loaders/imf/LoaderIMF.h"
#include "loaders/it/LoaderIT.h"
#include "loaders/mdl/LoaderMDL.h"
#include "loaders/mtm/LoaderMTM.h"
#include "loaders/mxm/LoaderMXM.h"
#include "loaders/okt/LoaderOKT.h"
#include "loaders/plm/LoaderPLM.h"
#include "loaders/psm/LoaderPSMv1.h"
#include "loaders/psm/LoaderPSMv2.h"
#include "loaders/ptm/LoaderPTM.h"
#include "loaders/s3m/LoaderS3M.h"
#include "loaders/stm/LoaderSTM.h"
#include "loaders/sfx/LoaderSFX.h"
#include "loaders/uni/LoaderUNI.h"
#include "loaders/ult/LoaderULT.h"
#include "loaders/xm/LoaderXM.h"
#include "loaders/gmc/LoaderGMC.h"
#include "loaders/mod/LoaderMOD.h"

// The counters start at zero because registerLoader reads them on its first call. The 33 readers
// registered here make the table grow three times, at 0, 16 and 32 entries, which leaves room for
// 48. Each call hands its reader over to the registry.
XModule::LoaderManager::LoaderManager() : loaders(nullptr), numLoaders(0), numAllocated(0), index(-1)
{
    // The first reader that recognises a file's head loads it, so this order
    // is part of the file format handling: the readers that recognise files
    // by plausibility rather than a signature (GMC, MOD) come after XM.
    registerLoader(new Loader669(), ModuleType669);
    // Two readers share this type, as also happens for AMS, DSM and PSM. The type stored in the
    // module therefore tells the format but not which of the two readers loaded it.
    registerLoader(new LoaderAMF_1(), ModuleTypeAMF);
    registerLoader(new LoaderAMF_2(), ModuleTypeAMF);
    registerLoader(new LoaderAMSv1(), ModuleTypeAMS);
    registerLoader(new LoaderAMSv2(), ModuleTypeAMS);
    registerLoader(new LoaderCBA(), ModuleTypeCBA);
    registerLoader(new LoaderDBM(), ModuleTypeDBM);
    registerLoader(new LoaderDIGI(), ModuleTypeDIGI);
    registerLoader(new LoaderDSMv1(), ModuleTypeDSM);
    registerLoader(new LoaderDSMv2(), ModuleTypeDSM);
    // This type differs from the one above only in the case of its last letter. They are separate
    // types with separate readers.
    registerLoader(new LoaderDSm(), ModuleTypeDSm);
    registerLoader(new LoaderDTM_1(), ModuleTypeDTM1);
    registerLoader(new LoaderDTM_2(), ModuleTypeDTM2);
    registerLoader(new LoaderFAR(), ModuleTypeFAR);
    registerLoader(new LoaderGDM(), ModuleTypeGDM);
    registerLoader(new LoaderIMF(), ModuleTypeIMF);
    registerLoader(new LoaderIT(), ModuleTypeIT);
    registerLoader(new LoaderMDL(), ModuleTypeMDL);
    registerLoader(new LoaderMTM(), ModuleTypeMTM);
    registerLoader(new LoaderMXM(), ModuleTypeMXM);
    registerLoader(new LoaderOKT(), ModuleTypeOKT);
    registerLoader(new LoaderPLM(), ModuleTypePLM);
    registerLoader(new LoaderPSMv1(), ModuleTypePSM);
    registerLoader(new LoaderPSMv2(), ModuleTypePSM);
    registerLoader(new LoaderPTM(), ModuleTypePTM);
    registerLoader(new LoaderS3M(), ModuleTypeS3M);
    registerLoader(new LoaderSTM(), ModuleTypeSTM);
    registerLoader(new LoaderSFX(), ModuleTypeSFX);
    registerLoader(new LoaderUNI(), ModuleTypeUNI);
    registerLoader(new LoaderULT(), ModuleTypeULT);
    registerLoader(new LoaderXM(), ModuleTypeXM);
    registerLoader(new LoaderGMC(), ModuleTypeGMC);
    // Although it stands last, this reader can win over an earlier match: when
    // LoaderMOD::standsWhole accepts the file, yieldsToMOD makes the loops pass over every other
    // type.
    registerLoader(new LoaderMOD(), ModuleTypeMOD);
}

// The registry owns its readers, so whatever a caller keeps from a reader must not live inside the
// reader object.
XModule::LoaderManager::~LoaderManager()
{
    for (int i = 0; i < numLoaders; i++)
        delete loaders[i].loader;
    delete[] loaders;
}

// Takes ownership of the reader in every case: it is either stored in the table or deleted here,
// so the caller must not use or delete it after a failure. Readers are appended, which keeps the
// order of the calls as the order of identification.
void XModule::LoaderManager::registerLoader(LoaderInterface* loader, ModuleTypes type)
{
    if (!loader)
        return;
    if (numLoaders >= numAllocated) {
        // The new table is filled before the old one is deleted, so a failed allocation leaves the
        // readers registered so far in place and loses only the new one.
        TLoaderInfo* grown = new (std::nothrow) TLoaderInfo[numAllocated + 16];
        if (!grown) {
            delete loader;
            return;
        }
        // The entries are copied as plain pointers. Deleting the old table afterwards frees the
        // table alone, not the readers it pointed to.
        for (int i = 0; i < numLoaders; i++)
            grown[i] = loaders[i];
        delete[] loaders;
        loaders = grown;
        numAllocated += 16;
    }
    loaders[numLoaders].loader = loader;
    loaders[numLoaders].moduleType = type;
    numLoaders++;
}

// Starts a walk over the readers. The position is kept in the manager itself, so one manager can
// serve only one walk at a time.
XModule::LoaderManager::TLoaderInfo* XModule::LoaderManager::getFirstLoaderInfo()
{
    if (numLoaders == 0)
        return nullptr;
    index = 0;
    return &loaders[0];
}

// Gives null unless getFirstLoaderInfo has started a walk.
XModule::LoaderManager::TLoaderInfo* XModule::LoaderManager::getNextLoaderInfo()
{
    if (index < 0)
        return nullptr;
    // Stepping past the last reader resets the index to -1, so further calls keep giving null
    // until a new walk is started, and the index never grows beyond the table.
    if (++index >= numLoaders) {
        index = -1;
        return nullptr;
    }
    return &loaders[index];
}

namespace {

// The readers before the MOD's know a file by a few bytes at its start, where
// a MOD keeps its title: a file that stands whole as a MOD is one, whatever
// its title says.
bool yieldsToMOD(const XModule::LoaderManager::TLoaderInfo& info, bool standsAsMOD)
{
    // The MOD entry is exempt, as otherwise a file that stands as a MOD would be refused by the
    // very reader meant to take it.
    return standsAsMOD && info.moduleType != XModule::ModuleTypeMOD;
}

} // namespace

// Applies the same choice as loadModule, the first reader that accepts the head and does not yield
// to MOD, so both must change together or the reported type and the loading reader could differ.
const char* XModule::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    LoaderManager manager;
    // Tested once before the loop, since the answer depends on the file alone and not on the
    // reader being asked.
    const bool mod = LoaderMOD::standsWhole(buffer, fileSize);
    for (LoaderManager::TLoaderInfo* info = manager.getFirstLoaderInfo(); info; info = manager.getNextLoaderInfo())
        if (const char* id = info->loader->identifyModule(buffer, fileSize))
            if (!yieldsToMOD(*info, mod))
                return id;   // type strings are static texts, alive after the registry goes
    return nullptr;
}

// Picks one reader by the file's head and lets it load the module from the stream's current
// position, which need not be the start of the file. The first accepted reader decides: if its
// load or the validation fails, that result is returned and no later reader is tried.
zp_sint32 XModule::loadModule(XMFileBase& f, bool buildSubSongs)
{
    // Zero-filled beyond a shorter file; writable, as one reader marks its copy.
    zp_ubyte head[IdentifyBufferSize];
    std::memset(head, 0, sizeof head);
    // Must come before the size and seek calls below, which count from this base. It makes the
    // module's first byte offset 0 for the readers.
    f.baseOffset = f.pos();
    f.read(head, 1, IdentifyBufferSize);
    // With the base at or behind the end of the file there are no bytes for a module, and the size
    // is given as 0 instead of a difference that could wrap.
    const zp_uint32 fileSize = f.size() > f.baseOffset ? f.sizeWithBaseOffset() : 0;

    LoaderManager manager;
    const bool mod = LoaderMOD::standsWhole(head, fileSize);
    for (LoaderManager::TLoaderInfo* info = manager.getFirstLoaderInfo(); info; info = manager.getNextLoaderInfo()) {
        if (!info->loader->identifyModule(head, fileSize) || yieldsToMOD(*info, mod))
            continue;
        // Reading the head moved the stream, so it goes back to the module's first byte before the
        // reader starts.
        f.seekWithBaseOffset(0);
        zp_sint32 result = info->loader->load(f, this);
        if (result == 0) {
            moduleLoaded = true;
            // Validation runs before the type is set and the sub-songs are built, so both rest on
            // an order list that names existing patterns only.
            if (validate()) {
                type = info->moduleType;
                if (buildSubSongs)
                    buildSubSongTable();
            } else {
                result = Results::Corrupt;
            }
        }
        return result;
    }
    return Results::UnknownFormat;
}

// A file that cannot be opened gives Unsupported, which differs from the UnknownFormat of a file
// that opens but finds no reader.
zp_sint32 XModule::loadModule(const char* path, bool buildSubSongs)
{
    XMFile f(path, false);
    if (!f.isOpen())
        return Results::Unsupported;
    return loadModule(f, buildSubSongs);
}

// Turns an envelope of a single point into a flat one of two points. A point (10, 40) becomes (0,
// 40) and (64, 40), so the value holds over the whole span. Envelopes with no point, or with two
// or more, stay as they are.
void XModule::fixEnvelopes(TEnvelope* envelopes, unsigned int count)
{
    if (!envelopes)
        return;
    for (unsigned int i = 0; i < count; i++) {
        TEnvelope& e = envelopes[i];
        if (e.num != 1)
            continue;
        e.env[1][1] = e.env[0][1];
        e.env[0][0] = 0;
        e.env[1][0] = 64;
        e.num = 2;
    }
}

// Brings a freshly loaded module into a state the rest of the code can rely on: at least one
// channel, instrument, pattern and order. The order of the steps matters, because removeOrderSkips
// compares against patnum and may itself empty the order list.
bool XModule::validate()
{
    if (header.channum == 0)
        header.channum = 1;
    if (header.insnum == 0)
        header.insnum = 1;

    // A reader that found no pattern leaves nothing for any order to play; a
    // pattern made up here was played as long as the orders named it,
    // minutes of silence from a header of zeros.
    if (header.patnum == 0)
        return false;

    removeOrderSkips();

    // Reached when the list was empty or held nothing but skips. Pattern 0 is a valid entry here
    // because a module without patterns has already been refused.
    if (header.ordnum == 0) {
        header.ordnum = 1;
        header.ord[0] = 0;
    }

    fixEnvelopes(venvs, numVEnvs);
    fixEnvelopes(penvs, numPEnvs);
    fixEnvelopes(fenvs, numFEnvs);
    fixEnvelopes(vibenvs, numVibEnvs);
    fixEnvelopes(pfenvs, numPFEnvs);
    return true;
}

// Drops order entries that name no pattern, such as the markers 254 and 255 when patnum is
// smaller, and redirects position jumps to match. With 3 patterns, the orders 0, 254, 2, 255, 1
// become 0, 2, 1.
void XModule::removeOrderSkips()
{
    // The clamp keeps the two local arrays and header.ord within their bounds whatever count the
    // reader stored.
    const int ordnum = header.ordnum < MAXORDERS ? header.ordnum : MAXORDERS;
    int newPos[MAXORDERS];
    zp_ubyte kept[MAXORDERS];
    int numKept = 0;
    for (int i = 0; i < ordnum; i++) {
        if (header.ord[i] < header.patnum) {
            newPos[i] = numKept;
            kept[numKept++] = header.ord[i];
        } else {
            // Marks a removed position for the backward pass below, which needs to know the kept
            // entry that follows it.
            newPos[i] = -1;
        }
    }
    // A removed position continues at the next kept entry, or at the start.
    int next = 0;
    bool haveNext = false;
    // Running backwards means the nearest kept entry behind a removed one is already known. In the
    // example above, newPos goes from 0, -1, 1, -1, 2 to 0, 1, 1, 2, 2, so a jump to position 3
    // lands on 2. Removed entries at the end of the list get 0.
    for (int i = ordnum - 1; i >= 0; i--) {
        if (newPos[i] >= 0) {
            next = newPos[i];
            haveNext = true;
        } else {
            newPos[i] = haveNext ? next : 0;
        }
    }

    // If nothing was removed, every position maps to itself and the cells need no change.
    if (numKept != ordnum) {
        const int patnum = header.patnum < MAXPATTERNS ? header.patnum : MAXPATTERNS;
        for (int p = 0; p < patnum; p++) {
            TXMPattern& pat = phead[p];
            if (!pat.patdata)
                continue;
            const zp_uint32 cells = (zp_uint32)pat.rows * pat.channum;
            const zp_uint32 cellSize = pat.getCellSize();
            for (zp_uint32 c = 0; c < cells; c++) {
                zp_ubyte* cell = pat.patdata + c * cellSize;
                // A cell has two leading bytes and then effnum pairs of effect and operand, so
                // pair e stands at 2 + e * 2. Jumps to positions at or beyond ordnum are left
                // alone, since newPos has no entry for them.
                for (int e = 0; e < pat.effnum; e++)
                    if (cell[2 + e * 2] == Effects::PositionJump && cell[3 + e * 2] < ordnum)
                        cell[3 + e * 2] = (zp_ubyte)newPos[cell[3 + e * 2]];
            }
        }
    }

    // Clearing the whole array first leaves zeros behind the shortened list instead of old
    // entries.
    std::memset(header.ord, 0, sizeof header.ord);
    std::memcpy(header.ord, kept, (size_t)numKept);
    header.ordnum = (zp_uword)numKept;
}

// Drops patterns that no order names, closes the gaps and renumbers the orders. Returns how many
// patterns go; with evaluate set it only counts and changes nothing. The optional moved array must
// hold MAXPATTERNS entries and receives each old pattern's new index, or -1 for a dropped one.
zp_sint32 XModule::removeUnusedPatterns(bool evaluate, zp_sint32* moved)
{
    // Filled with the identity first, so the array is valid on every early return, and the entries
    // from patnum upwards keep it to the end.
    if (moved)
        for (int p = 0; p < MAXPATTERNS; p++)
            moved[p] = p;
    const int patnum = header.patnum < MAXPATTERNS ? header.patnum : MAXPATTERNS;
    if (patnum == 0)
        return 0;
    bool used[MAXPATTERNS] = {};
    const int ordnum = header.ordnum < MAXORDERS ? header.ordnum : MAXORDERS;
    for (int i = 0; i < ordnum; i++)
        if (header.ord[i] < patnum)
            used[header.ord[i]] = true;
    int numUsed = 0;
    for (int p = 0; p < patnum; p++)
        numUsed += used[p];
    // If no order names a pattern, all of them are kept rather than emptying the module.
    if (numUsed == 0 || numUsed == patnum)
        return 0;
    const zp_sint32 result = patnum - numUsed;
    if (evaluate)
        return result;

    int newIndex[MAXPATTERNS];
    int n = 0;
    // Walks upwards, so n is never above p and the target slot has already been moved away or
    // dropped. With patterns 0 and 2 used out of 3, newIndex becomes 0, -1, 1 and pattern 2 moves
    // to slot 1.
    for (int p = 0; p < patnum; p++) {
        if (used[p]) {
            newIndex[p] = n;
            if (n != p) {
                // Move the record and its cells over without copying them.
                TXMPattern& dst = phead[n];
                TXMPattern& src = phead[p];
                dst.clear();
                dst.len = src.len;
                dst.ptype = src.ptype;
                dst.rows = src.rows;
                dst.effnum = src.effnum;
                dst.channum = src.channum;
                dst.patsize = src.patsize;
                dst.patdata = src.patdata;
                // The cells now belong to dst. The pointer is nulled before src.clear() so that
                // clearing the old record cannot touch them.
                src.patdata = nullptr;
                src.clear();
            }
            n++;
        } else {
            newIndex[p] = -1;
            phead[p].clear();
        }
    }
    for (int p = numUsed; p < patnum; p++)
        phead[p].clear();
    // The test is the one that filled used, so every entry renumbered here has a new index of 0 or
    // more. Entries that name no pattern stay unchanged.
    for (int i = 0; i < ordnum; i++)
        if (header.ord[i] < patnum)
            header.ord[i] = (zp_ubyte)newIndex[header.ord[i]];
    header.patnum = (zp_uword)numUsed;
    if (moved)
        std::copy(newIndex, newIndex + patnum, moved);
    return result;
}
