// Compares a module loaded through the registry with what libopenmpt (an
// outside reference, asked through tools/openmptinfo) reads from the same file.
//
// Where the two count differently, by design:
// - samples: libopenmpt counts every sample slot of the file (31 or 15 for MOD,
//   the instrument count for S3M); the module counts the samples it made from
//   slots with data (MOD, S3M), so for those formats the module's instrument
//   count is the peer's sample count. IT samples count alike.
// - instruments: libopenmpt reports none for MOD, S3M and for IT songs without
//   the instrument flag; the module has one instrument per sample slot there.
// - channels (S3M): libopenmpt counts the enabled channel settings; the module
//   narrows the song to its widest pattern data, so it may be fewer.
// - orders: libopenmpt lists skip markers (0xFFFE) and, for IT, orders after the
//   first end marker; the module drops the markers (validation) and ends the
//   list at the first end marker.
// - notes: libopenmpt's notes of MOD and S3M stand 12 above the module's (its
//   C-5 is the module's C-4, note 49); IT notes are the same numbers (the IT
//   reader shifts samples by -12 instead). Key-off, cut and fade are 255, 254
//   and 253 there, 121, 122 and 123 here.
// Formats of the test data (peerConventions below holds the rules):
// - STM: as MOD; libopenmpt counts the 31 sample slots, notes stand 12 above.
// - 669: the module's first channel carries each pattern's tempo, so it has 9
//   channels to libopenmpt's 8 and its channel c + 1 is the peer's c; a
//   pattern ends at its break row, where libopenmpt keeps 64 rows and breaks.
// - MTM: as MOD (the sample count of the file, notes 12 above).
// - PTM: the sample slots as MOD, but the notes are the same numbers (both play
//   note 49 at the sample's C-4 rate).
// - ULT: as MOD, but libopenmpt takes the tracker's notes 1 to 60 only (the
//   module's 25 to 84) and drops the higher ones, which the module keeps.
// - DIGI: as MOD (31 sample slots, notes 12 above).
// - OKT: as MOD (36 sample slots, notes 12 above); where a sample's mode word
//   (which the module reads only for the width of the data) does not suit the
//   voice it plays on, libopenmpt plays a copy of instrument i as instrument
//   i + 100.
// - DBM: instruments count alike, notes 12 above; the module gives every
//   instrument a sample of its own (a copy of the file sample it names), where
//   libopenmpt counts the file's samples.
// - FAR: libopenmpt counts the sample slots up to the highest used one, as the
//   module counts instruments; the notes are the same numbers (as for PTM,
//   both play note 49 at the sample's C-4 rate); an instrument
//   byte on a cell without a note is dropped there, kept here. Patterns end
//   at their break row, as 669's do; an order naming a pattern that the file
//   does not store is dropped here and listed, with no rows, there.
// - MDL: as IT: notes alike (MDL numbers C-4 as 49 as the module does); the
//   version-0 layout has samples only, which the peer counts as samples and
//   the module as one instrument per sample number (the highest number used).
// - DTM (Digital Tracker): as MOD: every instrument is a sample slot, which
//   the peer counts as a sample; notes stand 12 above in both cell layouts.
// - IMF: instruments and samples count alike; notes stand 12 above (the
//   module's C-4 is the file's octave 4, libopenmpt's C-5).
// - AMS, Extreme Tracker (AMSv1): as MOD, but libopenmpt's notes stand 1 above
//   the module's (the module adds 12 to a note byte, the peer 13).
// - AMS, Velvet Studio (AMSv2): instruments and samples count alike, notes
//   alike; libopenmpt gives every song 32 channels, the module its widest
//   pattern's.
// - PSM (both layouts), GDM, ASYLUM AMF: as MOD: every sample slot (the
//   highest sample number used, for the older PSM layout) is a sample there,
//   an instrument here; notes stand 12 above.
// - DSM (RIFF layout): as MOD (the instrument slots are samples there, notes
//   stand 12 above).
// - PLM: as MOD (the sample slots are samples there, notes 12 above), and
//   libopenmpt adds a channel of its own behind the song's.
#pragma once

#include "module/XModule.h"
#include "support/Corpus.h"
#include "support/MemoryFile.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zt_test {

struct PeerReport {
    bool ok = false;
    int channels = 0, orders = 0, patterns = 0, instruments = 0, samples = 0;
    std::vector<int> order;
    std::map<int, int> rows;
    std::map<std::tuple<int, int, int>, std::pair<int, int>> cells;   // (pattern, row, channel) -> (note, instrument)
};

inline std::string peerTool()
{
    const char* bin = std::getenv("ZT_BIN");
    return std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/openmptinfo";
}

inline bool peerAvailable()
{
    return access(peerTool().c_str(), X_OK) == 0;
}

inline PeerReport askPeer(const std::string& path, const std::set<int>& patterns)
{
    PeerReport r;
    std::string cmd = "'" + peerTool() + "' '" + path + "'";
    for (int p : patterns)
        cmd += " " + std::to_string(p);
    cmd += " 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f)
        return r;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        int a, b, c, d, e;
        if (std::sscanf(line, "channels %d", &a) == 1) r.channels = a;
        else if (std::sscanf(line, "orders %d", &a) == 1) r.orders = a;
        else if (std::sscanf(line, "patterns %d", &a) == 1) r.patterns = a;
        else if (std::sscanf(line, "instruments %d", &a) == 1) r.instruments = a;
        else if (std::sscanf(line, "samples %d", &a) == 1) r.samples = a;
        else if (std::sscanf(line, "order %d %d", &a, &b) == 2) r.order.push_back(b);
        else if (std::sscanf(line, "rows %d %d", &a, &b) == 2) r.rows[a] = b;
        else if (std::sscanf(line, "cell %d %d %d %d %d", &a, &b, &c, &d, &e) == 5) r.cells[{a, b, c}] = {d, e};
    }
    const int status = pclose(f);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

enum class PeerFormat { MOD, S3M, IT, STM, F669, MTM, PTM, ULT, FAR, DIGI, OKT, DBM, MDL, IMF, DTM, AMS1, AMS2, PSM, GDM, AMF, DSM, PLM };

// How one format's module and libopenmpt's reading of the file count alike.
struct PeerConventions {
    int noteShift = 12;          // the peer's note number = the module's + this
    int channelShift = 0;        // the module's channel c is the peer's c - this
    int peerExtraChannels = 0;   // the peer has this many channels behind the module's
    bool channelsAtMost = false; // the module may be narrower than the peer
    bool rowsAtMost = false;     // the module's patterns may end before the peer's
    int highestNote = 120;       // the peer has no note where the module's is higher
    bool instrumentsNeedNotes = false;   // the peer drops an instrument given without a note
    bool skipsMissingPatterns = false;   // an order naming a pattern the file lacks: dropped here, rowless there
    int instrumentCopies = 0;    // the peer's instrument i + this is its copy of instrument i
    // Sample slots: the peer counts every slot as a sample (and no
    // instruments); the module has an instrument per slot and a sample per
    // slot with data. Otherwise samples and instruments count alike.
    bool slotsAreSamples = true;
    // Every instrument has a sample of its own, a copy of the file sample it
    // names; the peer counts the file's samples.
    bool samplePerInstrument = false;
};

inline PeerConventions peerConventions(PeerFormat format)
{
    PeerConventions c;
    switch (format) {
    case PeerFormat::MOD:
    case PeerFormat::STM:
    case PeerFormat::MTM:
    case PeerFormat::DTM:
    case PeerFormat::DIGI:
    case PeerFormat::PSM:
    case PeerFormat::GDM:
    case PeerFormat::AMF:
    case PeerFormat::DSM:
        break;
    case PeerFormat::PLM:
        c.peerExtraChannels = 1;
        break;
    case PeerFormat::S3M:
        c.channelsAtMost = true;
        break;
    case PeerFormat::IT:
    case PeerFormat::MDL:
        c.noteShift = 0;
        c.slotsAreSamples = false;
        break;
    case PeerFormat::IMF:
        c.slotsAreSamples = false;
        break;
    case PeerFormat::AMS1:
        c.noteShift = 1;
        break;
    case PeerFormat::AMS2:
        c.noteShift = 0;
        c.slotsAreSamples = false;
        c.channelsAtMost = true;
        break;
    case PeerFormat::F669:
        c.channelShift = 1;
        c.rowsAtMost = true;
        break;
    case PeerFormat::PTM:
        c.noteShift = 0;
        break;
    case PeerFormat::ULT:
        c.highestNote = 60 + 24;
        break;
    case PeerFormat::FAR:
        c.noteShift = 0;
        c.rowsAtMost = true;
        c.instrumentsNeedNotes = true;
        c.skipsMissingPatterns = true;
        break;
    case PeerFormat::OKT:
        c.instrumentCopies = 100;
        break;
    case PeerFormat::DBM:
        c.slotsAreSamples = false;
        c.samplePerInstrument = true;
        break;
    }
    return c;
}

// The module's note as libopenmpt writes it.
inline int peerNote(int note, PeerFormat format)
{
    if (note == 0)
        return 0;
    if (note == 121)
        return 255;
    if (note == 122)
        return 254;
    if (note == 123)
        return 253;
    return note + peerConventions(format).noteShift;
}

// The first pattern and the first one played, or every pattern.
inline void compareWithPeer(const XModule& m, const std::string& path, PeerFormat format, bool allPatterns = false)
{
    const PeerConventions conv = peerConventions(format);
    const TXMHeader& h = m.header;
    std::set<int> patterns = {0, h.ord[0]};
    for (int p = 0; (allPatterns || conv.skipsMissingPatterns) && p < h.patnum; p++)
        patterns.insert(p);
    const PeerReport p = askPeer(path, patterns);
    ASSERT_TRUE(p.ok) << "libopenmpt cannot read " << path;

    const int channels = h.channum - conv.channelShift + conv.peerExtraChannels;
    if (conv.channelsAtMost) {
        EXPECT_GE(channels, 1) << path;
        EXPECT_LE(channels, p.channels) << path;
    } else {
        EXPECT_EQ(channels, p.channels) << path;
    }
    EXPECT_EQ(h.patnum, p.patterns) << path;
    if (conv.slotsAreSamples) {
        EXPECT_EQ(h.insnum, p.samples) << path;
        EXPECT_LE(h.smpnum, h.insnum) << path;
        EXPECT_EQ(p.instruments, 0) << path;
    } else if (conv.samplePerInstrument) {
        EXPECT_EQ(h.insnum, p.instruments) << path;
        EXPECT_EQ(h.smpnum, h.insnum) << path;
    } else {
        EXPECT_EQ(h.smpnum, p.samples) << path;
        EXPECT_EQ(h.insnum, p.instruments ? p.instruments : p.samples) << path;
    }

    std::vector<int> peerOrders;
    for (int o : p.order) {
        if (o == 0xFFFF)
            break;
        const auto rows = p.rows.find(o);
        const bool missing =
            conv.skipsMissingPatterns && (o >= p.patterns || (rows != p.rows.end() && rows->second == 0));
        if (o != 0xFFFE && !missing)
            peerOrders.push_back(o);
    }
    const std::vector<int> ours(h.ord, h.ord + h.ordnum);
    EXPECT_EQ(ours, peerOrders) << path;

    for (int pat : patterns) {
        const TXMPattern& x = m.phead[pat];
        if (conv.skipsMissingPatterns && p.rows.at(pat) == 0) {
            EXPECT_EQ(x.patdata, nullptr) << path << " pattern " << pat;
            continue;
        }
        ASSERT_NE(x.patdata, nullptr) << path << " pattern " << pat;
        if (conv.rowsAtMost)
            EXPECT_LE((int)x.rows, p.rows.at(pat)) << path << " pattern " << pat;
        else
            EXPECT_EQ((int)x.rows, p.rows.at(pat)) << path << " pattern " << pat;
        int compared = 0;
        for (int r = 0; r < x.rows; r++)
            for (int c = 0; c < p.channels; c++) {
                auto it = p.cells.find({pat, r, c});
                std::pair<int, int> theirs = it == p.cells.end() ? std::make_pair(0, 0) : it->second;
                if (conv.instrumentCopies && theirs.second > conv.instrumentCopies)
                    theirs.second -= conv.instrumentCopies;
                std::pair<int, int> mine = {0, 0};
                const int ch = c + conv.channelShift;
                if (ch < x.channum) {
                    const zp_ubyte* cell = x.patdata + (r * x.channum + ch) * x.getCellSize();
                    mine = {cell[0] > conv.highestNote && cell[0] <= 120 ? 0 : peerNote(cell[0], format),
                            conv.instrumentsNeedNotes && !cell[0] ? 0 : cell[1]};
                }
                EXPECT_EQ(mine, theirs) << path << " pattern " << pat << " row " << r << " channel " << c;
                compared += theirs.first || theirs.second;
            }
        const int rows = x.rows;
        EXPECT_EQ(compared, (int)std::count_if(p.cells.begin(), p.cells.end(), [pat, rows](const auto& kv) {
                      return std::get<0>(kv.first) == pat && std::get<1>(kv.first) < rows;
                  }))
            << path << ": the peer has cells outside the module's channels";
    }
}

} // namespace zt_test

namespace zt_test {

// What every successful load guarantees the players and editors.
inline void checkLoadedModule(const XModule& m, const std::string& what)
{
    const TXMHeader& h = m.header;
    ASSERT_GE(h.channum, 1) << what;
    ASSERT_LE(h.channum, XModule::MAXCHANNELS) << what;
    ASSERT_GE(h.ordnum, 1) << what;
    ASSERT_LE(h.ordnum, 256) << what;
    ASSERT_GE(h.patnum, 1) << what;
    ASSERT_LE(h.patnum, 256) << what;
    ASSERT_LE(h.insnum, 256) << what;
    ASSERT_LE(h.smpnum, 4096) << what;
    for (int i = 0; i < h.ordnum; i++)
        ASSERT_LT(h.ord[i], h.patnum) << what;
    for (int p = 0; p < h.patnum; p++) {
        const TXMPattern& x = m.phead[p];
        if (!x.patdata)
            continue;   // a pattern whose cells could not be allocated plays as silence
        ASSERT_GE(x.rows, 1) << what;
        ASSERT_LE(x.rows, 256) << what;
        ASSERT_GE(x.channum, 1) << what;
        ASSERT_GE(x.effnum, 1) << what;
        ASSERT_LE(x.effnum, 4) << what;
    }
    for (int i = 0; i < h.insnum; i++)
        for (int n = 0; n < 120; n++)
            ASSERT_LT(m.instr[i].snum[n], 4096) << what;
    for (int s = 0; s < 4096; s++) {
        const TXMSample& x = m.smp[s];
        if (!x.sample)
            continue;
        ASSERT_LE((uint64_t)x.samplen * (x.is16Bit() ? 2 : 1), TXMSample::getPaddedMemSize(x.sample)) << what;
        ASSERT_LE((uint64_t)x.loopstart + x.looplen, x.samplen) << what;
        if (x.type & 3) {
            ASSERT_GT(x.looplen, 0u) << what;
        }
    }
}

// A damaged copy loads or fails with a reader's error, and what loads passes
// `check` (under ASan as well).
typedef void (*ModuleCheck)(const XModule& m, const std::string& what);

inline void loadDamagedCopy(const std::vector<unsigned char>& bytes, const std::string& what,
                            ModuleCheck check = checkLoadedModule)
{
    auto m = std::make_unique<XModule>();
    MemoryFile f(bytes);
    const zp_sint32 result = m->loadModule(f);
    EXPECT_TRUE(result == Results::Success || result == Results::Corrupt || result == Results::Unsupported ||
                result == Results::UnknownFormat)
        << what << ": " << result;
    if (result == 0)
        check(*m, what);
}

// Cut and byte-flipped copies of a real file load or fail with a reader's
// error, and what loads keeps the module's guarantees.
inline void loadDamagedCopies(const std::vector<unsigned char>& original, const std::string& name, unsigned seed)
{
    const size_t n = original.size();
    for (size_t cut : {size_t(30), size_t(100), size_t(600), size_t(1100), size_t(3000), n / 3, 2 * n / 3, n - 1}) {
        if (cut < n)
            loadDamagedCopy(std::vector<unsigned char>(original.begin(), original.begin() + (long)cut),
                            name + " cut at " + std::to_string(cut));
    }
    unsigned state = seed;
    auto next = [&state]() { return state = state * 1103515245u + 12345u, state >> 8; };
    const size_t structured = n < 8192 ? n : 8192;
    for (int k = 0; k < 16; k++) {
        std::vector<unsigned char> flipped = original;
        std::string what = name + " flipped at";
        for (int j = 0; j < 1 + k % 4; j++) {
            const size_t at = next() % structured;
            flipped[at] ^= (unsigned char)(1 + next() % 255);
            what += " " + std::to_string(at);
        }
        loadDamagedCopy(flipped, what);
    }
}

// Damaged copies of the two smallest files of one corpus format: few, to keep
// this quick under the sanitizers.
inline void loadDamagedCorpusCopies(const char* corpusFormat)
{
    const std::vector<std::string> files = corpusFiles(corpusFormat);
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus could not be fetched";
    std::vector<std::vector<unsigned char>> contents;
    for (const std::string& path : files)
        contents.push_back(TempFile::readFile(path));
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return contents[a].size() < contents[b].size(); });
    for (size_t k = 0; k < 2 && k < order.size(); k++)
        loadDamagedCopies(contents[order[k]], files[order[k]], 1234 + (unsigned)k);
}

// Every file of one corpus format loads through the registry as `type`, keeps
// the module's guarantees and reads as libopenmpt reads it.
inline void expectCorpusAgreesWithPeer(const char* corpusFormat, int type, PeerFormat format)
{
    const std::vector<std::string> files = corpusFiles(corpusFormat);
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus could not be fetched";
    if (!peerAvailable())
        GTEST_SKIP() << "openmptinfo was not built (libopenmpt-dev missing)";
    for (const std::string& path : files) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        EXPECT_EQ(m->type, type) << path;
        checkLoadedModule(*m, path);
        compareWithPeer(*m, path, format);
    }
}

// Every module of one test-data folder ("stm", "669", ...) loads through the
// registry as `type`, keeps the module's guarantees and reads as libopenmpt
// reads it.
inline void expectTestdataAgreesWithPeer(const char* folder, int type, PeerFormat format, bool allPatterns = false,
                                         const char* only = nullptr)
{
    std::vector<std::string> files = testdataModules(folder);
    // A folder may hold another format of the same extension: `only` names the file to take.
    if (only)
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [only](const std::string& p) { return p.find(only) == std::string::npos; }),
                    files.end());
    if (files.empty())
        GTEST_SKIP() << "no test data in " << testdataDir() << "/modules/" << folder;
    if (!peerAvailable())
        GTEST_SKIP() << "openmptinfo was not built (libopenmpt-dev missing)";
    for (const std::string& path : files) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        EXPECT_EQ(m->type, type) << path;
        checkLoadedModule(*m, path);
        compareWithPeer(*m, path, format, allPatterns);
    }
}

// A module built in a test is a genuine file of its format: it loads through
// the registry as `type`, and libopenmpt reads it from a temporary file alike.
inline void expectFixtureAgreesWithPeer(const std::vector<unsigned char>& bytes, int type, PeerFormat format,
                                        bool allPatterns = false)
{
    auto m = std::make_unique<XModule>();
    MemoryFile f(bytes);
    ASSERT_EQ(m->loadModule(f), 0);
    EXPECT_EQ(m->type, type);
    checkLoadedModule(*m, "fixture");
    if (!peerAvailable())
        GTEST_SKIP() << "openmptinfo was not built (libopenmpt-dev missing)";
    TempFile file;
    ASSERT_TRUE(file.write(bytes));
    compareWithPeer(*m, file.path(), format, allPatterns);
}

// Cut and byte-flipped copies of every module of one test-data folder.
inline void loadDamagedTestdataCopies(const char* folder)
{
    const std::vector<std::string> files = testdataModules(folder);
    if (files.empty())
        GTEST_SKIP() << "no test data in " << testdataDir() << "/modules/" << folder;
    unsigned seed = 4321;
    for (const std::string& path : files)
        loadDamagedCopies(TempFile::readFile(path), path, seed++);
}

} // namespace zt_test
