#include "loaders/mod/LoaderMOD.h"

#include "loaders/LoaderSupport.h"

#include <algorithm>
#include <cstring>

using namespace LoaderSupport;

namespace {

struct ChannelTag {
    char tag[5];
    int channels;
};

const ChannelTag channelTags[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"FLT8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"FA08", 8}, {"CD81", 8},
    {"1CHN", 1}, {"2CHN", 2}, {"3CHN", 3}, {"4CHN", 4}, {"5CHN", 5}, {"6CHN", 6}, {"7CHN", 7}, {"8CHN", 8},
    {"9CHN", 9}, {"10CH", 10}, {"11CH", 11}, {"12CH", 12}, {"13CH", 13}, {"14CH", 14}, {"15CH", 15},
    {"16CH", 16}, {"17CH", 17}, {"18CH", 18}, {"19CH", 19}, {"20CH", 20}, {"21CH", 21}, {"22CH", 22},
    {"23CH", 23}, {"24CH", 24}, {"25CH", 25}, {"26CH", 26}, {"27CH", 27}, {"28CH", 28}, {"29CH", 29},
    {"30CH", 30}, {"31CH", 31}, {"32CH", 32},
};

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 TagOffset = 1080;

// The 31-sample layout: sample records behind the 20-byte title, then the
// song length and the 128 orders.
constexpr zp_uint32 SampleRecords = 31;
constexpr zp_uint32 SampleRecordBytes = 30;
constexpr zp_uint32 SampleVolumeField = 25;
constexpr zp_uint32 SongLengthField = 20 + SampleRecords * SampleRecordBytes;

// The 15-sample layout.
constexpr zp_uint32 OldSongLengthField = 470;
constexpr zp_uint32 OldOrdersField = 472;
constexpr zp_uint32 OldOrdersTested = 126;
constexpr zp_ubyte OldLongestSong = 128;
constexpr zp_uint32 OldPatternsField = 600;
constexpr zp_uint32 PatternBytes = 1024;     // 64 rows of 4 channels
// The head test reads the first pattern's cells: a file without all of them
// is no 15-sample module.
constexpr zp_uint32 OldSmallestFile = OldPatternsField + PatternBytes;
// A 15-sample module names at most 64 patterns.
constexpr zp_ubyte OldMostPatterns = 64;
// First cells of a 15-sample file that may carry stray bits above the
// instrument (damage, careless writers) before the file is taken for another
// format's data.
constexpr zp_uint32 OldStrayCellsAllowed = 16;
// Cells of a stored pattern with bits above the instrument's (0x20..0x80 in
// the first byte): sample data has them in most cells, a pattern in few.
constexpr zp_uint32 OldPatternStrayCellsAllowed = 64;
// Bytes of the song and sample names that no one typed (control codes,
// 0xFF): a few are an editor's leftovers (0xFF or a control code in front
// of a name, a line end behind it), another format's data has them in most
// of its bytes. The title, typed once, has fewer.
constexpr zp_uint32 OldOddNameBytesAllowed = 48;
constexpr zp_uint32 OldOddTitleBytesAllowed = 5;
// A Soundtracker sample holds at most 64 KiB.
constexpr zp_uint32 OldLongestSampleWords = 0x8000;

// Tags of other trackers' 31-sample modules that the table does not hold
// (Digital Tracker, Octalyser, and Ice Tracker's where a MOD has its tag): a
// file with one is no 15-sample module.
const char foreignTags[][4] = {{'M', 'T', 'N', 0}, {'I', 'T', '1', '0'}, {'C', 'D', '6', '1'},
                               {'F', 'A', '0', '4'}, {'F', 'A', '0', '6'}};

// Ice Tracker keeps the tag behind an order list of 128 times four track numbers.
constexpr zp_uint32 IceTagOffset = 1464;
const char iceTags[][4] = {{'M', 'T', 'N', 0}, {'I', 'T', '1', '0'}};

// Images Music System: 31 sample headers as in a MOD, and where the tag would
// be, the offset of the sample data behind patterns of 3-byte cells.
constexpr zp_uint32 ImsSongLengthField = 950;
constexpr zp_uint32 ImsOrdersField = 952;
constexpr zp_uint32 ImsOrders = 128;
constexpr zp_uint32 ImsPatternsField = 1084;
constexpr zp_uint32 ImsPatternBytes = 64 * 4 * 3;

// The four bytes at `at`, when the head holds them, are one of the tags.
bool hasTag(const ByteView& h, zp_uint32 at, const char (*tags)[4], size_t count)
{
    if (!h.contains(at, 4))
        return false;
    zp_ubyte tag[4];
    h.copy(tag, at, 4);
    for (size_t i = 0; i < count; i++)
        if (std::memcmp(tag, tags[i], 4) == 0)
            return true;
    return false;
}

// The highest pattern the order list at `orders` names among its
// `listed` entries, and among its first `played`.
struct OrderExtent {
    zp_uint32 highest = 0;
    zp_uint32 highestPlayed = 0;
};

OrderExtent orderExtent(const ByteView& h, zp_uint32 orders, zp_uint32 listed, zp_uint32 played)
{
    OrderExtent e;
    for (zp_uint32 i = 0; i < listed; i++) {
        const zp_uint32 p = h.u8(orders + i);
        e.highest = std::max(e.highest, p);
        if (i < played)
            e.highestPlayed = std::max(e.highestPlayed, p);
    }
    return e;
}

bool looksLikeIms(const ByteView& h)
{
    const zp_ubyte songLength = h.u8(ImsSongLengthField);
    if (songLength < 1 || songLength > ImsOrders)
        return false;
    const zp_uint32 highest = orderExtent(h, ImsOrdersField, ImsOrders, 0).highest;
    return h.be32(TagOffset) == ImsPatternsField + (highest + 1) * ImsPatternBytes;
}

zp_uint32 oddBytes(const ByteView& h, zp_uint32 at, zp_uint32 size)
{
    zp_uint32 odd = 0;
    for (zp_uint32 i = at; i < at + size; i++)
        odd += h.u8(i) != 0 && (h.u8(i) < 32 || h.u8(i) > 126);
    return odd;
}

// The 15-sample layout has no magic: its header must look like one, and its
// first pattern must hold cells of instruments 1..15. The byte behind the
// song length is not asked: Soundtrackers kept a tempo there, ProTracker
// the restart order, and the player takes neither.
bool looksLike15Samples(const ByteView& h)
{
    if (h.size() < OldSmallestFile)
        return false;
    zp_uint32 odd = oddBytes(h, 0, 20);
    if (odd > OldOddTitleBytesAllowed)
        return false;
    bool anySound = false;
    for (zp_uint32 s = 0; s < 15; s++) {
        const zp_uint32 base = 20 + 30 * s;
        const zp_uint32 words = h.be16(base + 22);
        const zp_ubyte volume = h.u8(base + 25);
        if (h.u8(base + 24) != 0 || volume > 64 || words > OldLongestSampleWords)
            return false;
        odd += oddBytes(h, base, 22);
        anySound |= words != 0 && volume != 0;
    }
    // A song without a sample of some data and volume has nothing to play:
    // zeros with a song length.
    if (odd > OldOddNameBytesAllowed || !anySound)
        return false;
    const zp_ubyte songLength = h.u8(OldSongLengthField);
    if (songLength < 1 || songLength > OldLongestSong)
        return false;
    for (zp_uint32 i = 0; i < OldOrdersTested || i < songLength; i++)
        if (h.u8(OldOrdersField + i) >= OldMostPatterns)
            return false;
    zp_uint32 stray = 0;
    for (zp_uint32 c = OldPatternsField; c < OldPatternsField + PatternBytes; c += 4)
        if (h.u8(c) & 0xF0)
            stray++;
    return stray <= OldStrayCellsAllowed;
}

// The file holds a whole pattern at `at` whose cells look like pattern cells.
bool storesPattern(ModuleStream& in, zp_uint32 at)
{
    if (in.availableAt(at) < PatternBytes)
        return false;
    zp_ubyte raw[PatternBytes];
    in.seek(at);
    in.read(raw, PatternBytes);
    zp_uint32 stray = 0;
    for (zp_uint32 c = 0; c < PatternBytes; c += 4)
        stray += (raw[c] & 0xE0) != 0;
    return stray <= OldPatternStrayCellsAllowed;
}

void convertModCell(const zp_ubyte* src, zp_ubyte* dst)
{
    dst[0] = LoaderMOD::cellNote(src);
    dst[1] = LoaderMOD::cellInstrument(src);
    const zp_ubyte op = src[3];
    zp_ubyte eff = 0, val = 0;
    switch (src[2] & 0x0F) {
    case 0x0:
        if (op) eff = 0x20, val = op;
        break;
    case 0x1:
    case 0x2:
    case 0xA:
        if (op) eff = src[2] & 0x0F, val = op;
        break;
    case 0x5:
        eff = op ? 0x05 : 0x03, val = op;
        break;
    case 0x6:
        eff = op ? 0x06 : 0x04, val = op;
        break;
    case 0xC:
        eff = 0x0C, val = XModule::vol64to255(op);
        break;
    case 0xE:
        eff = 0x30 + (op >> 4), val = op & 0x0F;
        break;
    default:   // 3, 4, 7, 8, 9, B, D, F keep their number and operand
        eff = src[2] & 0x0F, val = op;
        break;
    }
    dst[2] = eff;
    dst[3] = val;
}

} // namespace

int LoaderMOD::getPTnumchannels(const zp_ubyte* tag)
{
    for (const ChannelTag& t : channelTags)
        if (std::memcmp(tag, t.tag, 4) == 0)
            return t.channels;
    return 0;
}

int LoaderMOD::headChannels(const ByteView& head)
{
    if (!head.contains(TagOffset, 4))
        return 0;
    zp_ubyte tag[4];
    head.copy(tag, TagOffset, 4);
    return getPTnumchannels(tag);
}

// The period of note n (1..120) as amigaPeriodToNote compares it.
static zp_uint32 notePeriod(int n)
{
    return (XModule::periods[(n - 1) % 12] * 16 >> ((n - 1) / 12)) >> 2;
}

zp_ubyte LoaderMOD::cellNote(const zp_ubyte* c)
{
    const zp_uint32 period = cellPeriod(c);
    if (!period)
        return 0;
    // A period between two notes is the nearer one: trackers with their own
    // period tables store values a little off the standard ones.
    int note = XModule::amigaPeriodToNote(period);
    if (note > 1 && notePeriod(note - 1) - period < period - notePeriod(note))
        note--;
    return (zp_ubyte)note;
}

const char* LoaderMOD::identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    if (headChannels(h))
        return "MOD";
    if (hasTag(h, TagOffset, foreignTags, sizeof foreignTags / sizeof foreignTags[0]) ||
        hasTag(h, IceTagOffset, iceTags, sizeof iceTags / sizeof iceTags[0]) || looksLikeIms(h))
        return nullptr;
    return looksLike15Samples(h) ? "M15" : nullptr;
}

namespace {

// A 15-sample song has no tag; one whose file is exactly as long as its head
// says (the patterns its list names, or those it plays, and the samples'
// data) stands whole all the same.
bool stands15SamplesWhole(const ByteView& h, zp_uint32 fileSize)
{
    if (!looksLike15Samples(h))
        return false;
    uint64_t sampleBytes = 0;
    for (zp_uint32 s = 0; s < 15; s++)
        sampleBytes += 2u * h.be16(20 + 30 * s + 22);
    const OrderExtent e = orderExtent(h, OldOrdersField, 128, h.u8(OldSongLengthField));
    for (const zp_uint32 patterns : {e.highest + 1, e.highestPlayed + 1})
        if ((uint64_t)OldPatternsField + (uint64_t)patterns * PatternBytes + sampleBytes == fileSize)
            return true;
    return false;
}

} // namespace

bool LoaderMOD::standsWhole(const zp_ubyte* buffer, zp_uint32 fileSize)
{
    const ByteView h = headView(buffer, fileSize);
    const int channels = headChannels(h);
    if (channels == 0)
        return stands15SamplesWhole(h, fileSize);
    for (zp_uint32 s = 0; s < SampleRecords; s++)
        if (h.u8(20 + SampleRecordBytes * s + SampleVolumeField) > 64)
            return false;
    const zp_ubyte songLength = h.u8(SongLengthField);
    if (songLength < 1 || songLength > 128)
        return false;
    const zp_uint32 highest = orderExtent(h, SongLengthField + 2, 128, 0).highest;
    return (uint64_t)TagOffset + 4 + (uint64_t)(highest + 1) * Rows * 4 * (zp_uint32)channels <= fileSize;
}

zp_sint32 LoaderMOD::readPatterns(ModuleStream& in, XModule& module, zp_uint32 channels, CellConverter convert)
{
    const zp_uint32 rowBytes = channels * 4;
    Bytes raw = allocBytes(Rows * rowBytes);
    if (!raw)
        return Results::OutOfMemory;
    for (zp_uint32 p = 0; p < module.header.patnum; p++) {
        in.read(raw.get(), Rows * rowBytes);
        TXMPattern& pat = module.phead[p];
        if (!allocatePattern(pat, Rows, channels, 1))
            return Results::Corrupt;
        for (zp_uint32 r = 0; r < Rows; r++)
            for (zp_uint32 c = 0; c < channels; c++)
                convert(raw.get() + r * rowBytes + c * 4, patternCell(pat, r, c));
    }
    return 0;
}

zp_sint32 LoaderMOD::readSampleData(ModuleStream& in, XModule& module, zp_uint32 slots, const zp_uint32* slotBytes,
                                    const zp_sint32* slotSample, bool adpcmMarks)
{
    for (zp_uint32 i = 0; i < slots; i++) {
        if (slotSample[i] < 0) {
            // A slot too short to keep a sample still has its bytes in the file.
            in.skip(slotBytes[i]);
            continue;
        }
        bool adpcm = false;
        if (adpcmMarks && in.remaining() >= 5) {
            const zp_uint32 at = in.pos();
            zp_ubyte tag[5];
            in.read(tag, 5);
            adpcm = std::memcmp(tag, "ADPCM", 5) == 0;
            if (!adpcm)
                in.seek(at);
        }
        const zp_sint32 rc = in.loadSample(module, (zp_uint32)slotSample[i],
                                           adpcm ? XModule::SampleDataADPCM : 0, XModule::SampleData16Bit,
                                           adpcm ? SampleStorage::ADPCM : SampleStorage::Plain);
        if (rc != 0)
            return Results::Corrupt;
    }
    return 0;
}

bool LoaderMOD::holdsSampleData(const XModule& module, zp_uint32 slots, const zp_sint32* slotSample)
{
    bool kept = false;
    for (zp_uint32 i = 0; i < slots; i++) {
        if (slotSample[i] < 0)
            continue;
        if (module.smp[slotSample[i]].sample)
            return true;
        kept = true;
    }
    return !kept;
}

void LoaderMOD::setAmigaPanning(XModule& module)
{
    for (zp_uint32 c = 0; c < module.header.channum; c++)
        module.header.pan[c] = (c % 4 == 0 || c % 4 == 3) ? 0 : 255;
}

zp_sint32 LoaderMOD::load(XMFileBase& f, XModule* module)
{
    if (!beginLoad(module))
        return Results::OutOfMemory;

    ModuleStream in(f);
    zp_ubyte head[HeadSize];
    in.seek(0);
    in.read(head, HeadSize);
    const char* id = identifyModule(head, in.size());
    if (!id)
        return Results::Unsupported;
    const bool old = id[1] == '1';
    const zp_uint32 numIns = old ? 15 : 31;
    const zp_uint32 channels = old ? 4 : (zp_uint32)getPTnumchannels(head + TagOffset);
    const ByteView h(head, HeadSize);
    TXMHeader& hdr = module->header;

    copyText(hdr.name, sizeof hdr.name, h, 0, 20);

    // Sample headers; kept samples are numbered consecutively.
    zp_uint32 slotBytes[31];
    zp_sint32 slotSample[31];
    for (zp_uint32 i = 0; i < numIns; i++) {
        const zp_uint32 base = 20 + 30 * i;
        TXMInstrument& ins = module->instr[i];
        copyText(ins.name, sizeof ins.name, h, base, 22);
        const zp_uint32 length = (zp_uint32)h.be16(base + 22) * 2;
        slotBytes[i] = length;
        slotSample[i] = -1;
        if (length < 3)
            continue;

        const zp_uint32 s = hdr.smpnum++;
        slotSample[i] = (zp_sint32)s;
        mapAllNotes(ins, (zp_sint32)s);
        TXMSample& smp = module->smp[s];
        copyText(smp.name, sizeof smp.name, h, base, 22);
        smp.finetune = XModule::modfinetunes[h.u8(base + 24) & 0x0F];
        smp.relnote = 0;
        smp.flags = TXMSample::TakesVolume;
        smp.pan = 128;
        smp.vol = XModule::vol64to255(h.u8(base + 25));
        smp.samplen = length;

        zp_uint32 loopStart = (zp_uint32)h.be16(base + 26) * 2;
        zp_uint32 loopLength = (zp_uint32)h.be16(base + 28) * 2;
        if (loopStart + loopLength > length)
            loopStart = loopLength < length ? length - loopLength : 0;
        smp.loopstart = loopStart;
        smp.looplen = loopLength;
        clampLoop(smp);
        if (smp.looplen < 3) {
            smp.looplen = 0;
            smp.type = 0;
        } else {
            smp.type = 1;
            if (smp.loopstart <= 1 && smp.looplen < length)
                smp.type |= 0x20;
        }
    }
    hdr.insnum = (zp_uword)numIns;

    const zp_uint32 song = 20 + 30 * numIns;
    const zp_uint32 songLength = h.u8(song);
    hdr.ordnum = (zp_uword)(songLength < 128 ? songLength : 128);
    hdr.whitespace = h.u8(song + 1);
    zp_uint32 highest = 0, highestPlayed = 0;
    for (zp_uint32 i = 0; i < 128; i++) {
        hdr.ord[i] = h.u8(song + 2 + i);
        if (hdr.ord[i] > highest)
            highest = hdr.ord[i];
        if (i < hdr.ordnum && hdr.ord[i] > highestPlayed)
            highestPlayed = hdr.ord[i];
    }
    const zp_uint32 patternsAt = song + 2 + 128 + (old ? 0 : 4);
    // Soundtrackers saved the whole order list, with what an older song left
    // behind the song's end, but often only the patterns the song plays. In a
    // file too short for every pattern the list names and the samples, the
    // bytes behind the song's own patterns tell which: another pattern, or
    // the first sample's data (or the file's end) where only those are stored.
    if (old && highest > highestPlayed) {
        uint64_t sampleBytes = 0;
        for (zp_uint32 i = 0; i < numIns; i++)
            sampleBytes += slotBytes[i];
        if (patternsAt + (uint64_t)(highest + 1) * PatternBytes + sampleBytes > in.size() &&
            !storesPattern(in, patternsAt + (highestPlayed + 1) * PatternBytes))
            highest = highestPlayed;
    }
    hdr.patnum = (zp_uword)(highest + 1);
    if (!old)
        std::memcpy(hdr.sig, head + TagOffset, 4);

    hdr.channum = (zp_uword)channels;
    hdr.flags = HeaderFlags::AutoModePT;
    if (!old) {
        const char* tag = (const char*)head + TagOffset;
        if (std::memcmp(tag + 2, "CH", 2) == 0 || std::memcmp(tag + 1, "CHN", 3) == 0)
            hdr.flags = 0;
    }

    in.seek(patternsAt);
    if (readPatterns(in, *module, channels, convertModCell) != 0)
        return Results::Corrupt;

    if (readSampleData(in, *module, numIns, slotBytes, slotSample, true) != 0)
        return Results::Corrupt;
    // The head of a song cut before its samples plays nothing; other players
    // refuse it (openmpt123 takes 31-sample ones, silent).
    if (!holdsSampleData(*module, numIns, slotSample))
        return Results::Corrupt;

    hdr.tempo = 6;
    hdr.bpm = 125;
    hdr.mainvol = 255;
    setAmigaPanning(*module);
    std::strcpy(hdr.tracker, old ? "Soundtracker" : "Protracker");
    module->postLoadAnalyser();
    module->postProcessSamples(false);
    return 0;
}
