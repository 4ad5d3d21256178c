/*
 * Drives XIInstrument through save and load, with XI files written by its own writer and then
 * patched byte by byte, and with GF1 patches put together here from patchHeader and addWave. The
 * same load call takes both formats; the helper of that name feeds it raw bytes through a
 * temporary file. The cases cover what survives a round trip, how lengths, loops, volumes and note
 * ranges are converted, and where short or malformed input is cut, clamped or refused. The last
 * case makes the same trip with instruments of real modules.
 */
#include "formats/XIInstrument.h"

#include "support/NativeFormatsSupport.h"
#include "support/Corpus.h"
#include "support/FileSizeLimit.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;
using zt_test::FileSizeLimit;
using zt_test::TempFile;

namespace {

// samplen counts values, not bytes, so a 16-bit sample allocates twice its samplen. setSampleValue
// gets no width argument, which is why the type bit is set before the values are stored; the other
// type bits, such as the loop mode, are kept.
void giveData(TXMSample& s, const std::vector<int>& values, bool is16)
{
    s.type = (zp_ubyte)((s.type & ~0x10) | (is16 ? 0x10 : 0));
    s.samplen = (zp_uint32)values.size();
    s.sample = TXMSample::allocPaddedMem((unsigned)values.size() * (is16 ? 2 : 1));
    for (size_t i = 0; i < values.size(); i++)
        s.setSampleValue(s.sample, (unsigned)i, values[i]);
}

// A GF1 patch header for n waves.
Bytes patchHeader(int waves, int masterVolume = 127)
{
    Bytes b(239, 0);
    // The length is given by hand because the identification holds zero bytes, at which a string
    // copy would stop.
    memcpy(&b[0], "GF1PATCH110\0ID#000002\0", 22);
    b[85] = (unsigned char)waves;
    b[87] = (unsigned char)masterVolume;
    b[88] = (unsigned char)(masterVolume >> 8);
    memcpy(&b[131], "Patch name here!", 16);
    b[198] = (unsigned char)waves;
    return b;
}

// size is what the header declares and is independent of data, so a test can announce more bytes
// than it supplies. Frequencies are in 1/1000 Hz, and size, loopStart and loopEnd count bytes even
// for 16-bit waves.
struct Wave
{
    zp_uint32 size = 4, loopStart = 0, loopEnd = 0;
    int rate = 8363;
    zp_uint32 low = 0, high = 0, root = 261625;
    int balance = 7, modes = 0;
    Bytes data;
};

void addWave(Bytes& b, const Wave& w)
{
    Bytes h(96, 0);
    memcpy(&h[0], "wave!!!", 7);
    Bytes t;
    put32(t, w.size);
    put32(t, w.loopStart);
    put32(t, w.loopEnd);
    put16(t, w.rate);
    put32(t, w.low);
    put32(t, w.high);
    put32(t, w.root);
    // The packed fields take 26 bytes and fill 8 to 33 of the 96-byte header; their order in t is
    // the file order, so a field added or moved there shifts all that follow.
    std::copy(t.begin(), t.end(), h.begin() + 8);
    h[36] = (unsigned char)w.balance;
    h[55] = (unsigned char)w.modes;
    b.insert(b.end(), h.begin(), h.end());
    b.insert(b.end(), w.data.begin(), w.data.end());
}

zp_sint32 load(XIInstrument& ins, const Bytes& file)
{
    TempFile f(".ins");
    // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
    // function that has a result.
    EXPECT_TRUE(f.write(file));
    return ins.load(f.path());
}

// Frequencies of the GF1 table used below (1/1000 Hz).
const zp_uint32 C4 = 261625, A4 = 440000;

} // namespace

TEST(XIInstrumentFile, SaveLoadRoundTrip)
{
    XIInstrument ins;
    memcpy(ins.name, "Round trip instrument!", 22);
    // Sends the notes to all three samples in turn, so a shifted or truncated note map shows up in
    // the comparison.
    for (int n = 0; n < 96; n++)
        ins.notemap[n] = (zp_ubyte)(n % 3);
    ins.venv.num = 3;
    ins.venv.env[1][0] = 10;
    // 256 does not fit a byte, so this point also proves that envelope values are stored as words.
    ins.venv.env[1][1] = 256;
    ins.venv.env[2][0] = 30;
    ins.venv.env[2][1] = 100;
    ins.venv.sustain = 1;
    ins.venv.type = 3;
    ins.penv.num = 2;
    ins.penv.env[0][1] = 128;
    ins.penv.env[1][0] = 5;
    ins.penv.loops = 0;
    ins.penv.loope = 1;
    ins.penv.type = 5;
    ins.vibtype = 2;
    ins.vibsweep = 3;
    ins.vibdepth = 8;
    ins.vibrate = 9;
    ins.volfade = 0x200;
    ins.numsamples = 3;
    giveData(ins.samples[0], {1, -2, 3, 127, -128}, false);
    giveData(ins.samples[1], {1000, -32768, 32767}, true);
    ins.samples[1].type |= 2;
    ins.samples[1].loopstart = 1;
    ins.samples[1].looplen = 2;
    memcpy(ins.samples[2].name, "named, no data", 14);
    // 4 and 255 are exact steps of the file's 0..64 scale (1 and 64) and come back unchanged; 130
    // lies between two steps.
    const int volumes[] = {4, 130, 255};
    for (int s = 0; s < 3; s++) {
        ins.samples[s].vol = (zp_ubyte)volumes[s];
        ins.samples[s].finetune = (zp_sbyte)(-10 * s);
        ins.samples[s].pan = (zp_ubyte)(40 * s);
        ins.samples[s].relnote = (zp_sbyte)(s - 1);
    }
    // Declares the blocks from giveData to be the instrument's own. The corpus case at the end
    // leaves this flag alone, since its blocks belong to the module.
    ins.owner = true;
    // A prepared loop guard must not reach the file.
    ins.samples[1].postProcessSamples();

    TempFile f(".xi");
    ASSERT_EQ(ins.save(f.path()), 0);
    const Bytes b = f.read();
    EXPECT_EQ(text(b, 0, 21), "Extended Instrument: ");
    EXPECT_EQ(b[43], 0x1A);
    EXPECT_EQ(text(b, 44, 20), "FastTracker v2.00   ");
    EXPECT_EQ(le16(b, 64), 0x0102u);
    EXPECT_EQ(le16(b, 296), 3u);
    // Header, three sample headers of 40 bytes, five 8-bit values and three 16-bit values; the
    // sample without data adds only its header.
    EXPECT_EQ(b.size(), 298u + 3 * 40 + 5 + 6);

    XIInstrument back;
    ASSERT_EQ(back.load(f.path()), 0);
    EXPECT_EQ(0, memcmp(back.name, ins.name, 22));
    EXPECT_EQ(0, memcmp(back.notemap, ins.notemap, 96));
    EXPECT_EQ(back.venv.num, 3);
    EXPECT_EQ(back.venv.env[1][1], 256);
    EXPECT_EQ(back.venv.env[2][1], 100);
    EXPECT_EQ(back.venv.sustain, 1);
    EXPECT_EQ(back.venv.type, 3);
    EXPECT_EQ(back.penv.env[0][1], 128);
    EXPECT_EQ(back.penv.loope, 1);
    EXPECT_EQ(back.penv.type, 5);
    EXPECT_EQ(back.vibdepth, 8);
    EXPECT_EQ(back.volfade, 0x200);
    EXPECT_EQ(back.numsamples, 3);
    EXPECT_TRUE(back.owner);
    for (int s = 0; s < 3; s++) {
        EXPECT_EQ(valuesOf(back.samples[s]), valuesOf(ins.samples[s])) << s;
        EXPECT_EQ(back.samples[s].type, ins.samples[s].type) << s;
        EXPECT_EQ(back.samples[s].finetune, ins.samples[s].finetune);
        EXPECT_EQ(back.samples[s].pan, ins.samples[s].pan);
        EXPECT_EQ(back.samples[s].relnote, ins.samples[s].relnote);
        EXPECT_EQ(back.samples[s].vibdepth, 8) << "every sample gets the instrument's vibrato";
        EXPECT_EQ(back.samples[s].volfade, 0x200);
    }
    EXPECT_EQ(back.samples[0].vol, 4);
    EXPECT_EQ(back.samples[1].vol, 128) << "130 is no 0..64 volume: 130 * 64 / 255 = 32 comes back as 128";
    EXPECT_EQ(back.samples[2].vol, 255);
    EXPECT_EQ(back.samples[1].loopstart, 1u);
    EXPECT_EQ(back.samples[1].looplen, 2u);
    EXPECT_EQ(back.samples[2].sample, nullptr);
    EXPECT_STREQ(back.samples[2].name, "named, no data");

    // The copy owns copies of the blocks, guards included.
    XIInstrument copy(ins);
    EXPECT_TRUE(copy.owner);
    EXPECT_NE(copy.samples[1].sample, ins.samples[1].sample);
    // Starts 28 bytes before the sample pointer and runs over that guard, the six bytes of data
    // and 16 bytes behind them. Both blocks must therefore be padded ones.
    EXPECT_EQ(0, memcmp(copy.samples[1].sample - 28, ins.samples[1].sample - 28, 28 + 6 + 16));
    EXPECT_EQ(valuesOf(copy.samples[0]), valuesOf(ins.samples[0]));
    XIInstrument assigned;
    assigned = back;
    EXPECT_EQ(valuesOf(assigned.samples[1]), valuesOf(ins.samples[1]));
}

TEST(XIInstrumentFile, TrimsUnusedSamplesAndReportsFailures)
{
    XIInstrument ins;
    ins.numsamples = 16;
    ins.owner = true;
    for (int s = 0; s < 12; s++)
        giveData(ins.samples[s], {s}, false);
    memcpy(ins.samples[6].name, "x", 1);
    TempFile f(".xi");
    ASSERT_EQ(ins.save(f.path()), 0);
    // Saving changes the instrument itself: the slots 12 to 15, with neither data nor name, are
    // taken off its own count and not just left out of the file.
    EXPECT_EQ(ins.numsamples, 12);
    EXPECT_EQ(le16(f.read(), 296), 12u);
    EXPECT_EQ(ins.save("/nonexistent/x.xi"), -1);
    TempFile full(".xi");
    FileSizeLimit fullDisk(0);
    EXPECT_EQ(ins.save(full.path()), -1);
}

TEST(XIInstrumentFile, ReaderChecks)
{
    XIInstrument good;
    // Without samples the file is the bare 298-byte header, to which the cases below append their
    // own sample headers and data.
    good.numsamples = 0;
    TempFile f(".xi");
    ASSERT_EQ(good.save(f.path()), 0);
    const Bytes b = f.read();

    Bytes map = b;
    // The note map starts at byte 66, so this is note 5; 200 is no sample slot and gets limited to
    // 15, the last one.
    map[66 + 5] = 200;
    XIInstrument a;
    ASSERT_EQ(load(a, map), 0);
    EXPECT_EQ(a.notemap[5], 15);

    // Each variant spoils one part of the good header, the version word, the 0x1A mark or the
    // signature, so a refusal can be put down to that part. The empty file is the fourth.
    Bytes version = b;
    version[64] = 0x01;
    Bytes eof = b;
    eof[43] = 0;
    Bytes sig = b;
    sig[0] = 'e';
    for (const Bytes& bad : {version, eof, sig, Bytes()}) {
        XIInstrument x;
        EXPECT_EQ(load(x, bad), Results::Unsupported);
        EXPECT_EQ(x.numsamples, 0);
    }
    XIInstrument missing;
    EXPECT_EQ(missing.load("/nonexistent.xi"), Results::Unsupported);

    // More than 16 sample headers: the first 16 are read, the data follow them.
    Bytes many = b;
    // Announces 20 headers but only 16 follow. A reader that skipped four more would run past the
    // 16 data bytes and find no samples.
    many[296] = 20;
    for (int s = 0; s < 16; s++) {
        Bytes h(40, 0);
        h[0] = 1;
        many.insert(many.end(), h.begin(), h.end());
    }
    for (int s = 0; s < 16; s++)
        many.push_back((unsigned char)s);
    XIInstrument m;
    ASSERT_EQ(load(m, many), 0);
    EXPECT_EQ(m.numsamples, 16);
    EXPECT_EQ(valuesOf(m.samples[15]), (std::vector<int>{15}));

    // A sample longer than the file holds is cut to what is there.
    Bytes cut = b;
    cut[296] = 1;
    Bytes h(40, 0);
    h[2] = 0x10; // 4096 bytes declared
    cut.insert(cut.end(), h.begin(), h.end());
    cut.push_back(5);
    cut.push_back(1);
    XIInstrument c;
    ASSERT_EQ(load(c, cut), 0);
    // XI data are stored as differences: the bytes 5 and 1 add up to the values 5 and 6.
    EXPECT_EQ(valuesOf(c.samples[0]), (std::vector<int>{5, 6}));
}

TEST(GF1Patch, NoteRangesAndSampleFields)
{
    Bytes p = patchHeader(3, 64);
    Wave a; // 16-bit unsigned ping-pong wave, notes 36..43
    a.size = 8;
    a.loopStart = 2;
    a.loopEnd = 6;
    // 16-bit, unsigned, looped and ping-pong. The result is type 0x12, and the byte positions are
    // halved: size 8 gives 4 values, the loop from 2 to 6 starts at 1 and is 2 long.
    a.modes = 1 | 2 | 4 | 8;
    a.low = C4 + 1;
    a.high = A4 - 100;
    a.root = 300000;
    a.balance = 3;
    a.data = {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x34, 0x12};
    addWave(p, a);
    Wave b; // 8-bit, a loop end before its start, notes 44..46 (44 ends a's range: the later wave has it)
    b.size = 3;
    b.loopStart = 2;
    b.loopEnd = 1;
    b.modes = 4;
    b.low = A4 - 100;
    b.high = 523251 - 1;
    b.root = A4;
    b.balance = 15;
    b.data = {1, 2, 3};
    addWave(p, b);
    Wave c; // low and high in one semitone: assigns nothing
    c.low = c.high = 100000;
    c.data = {9, 9, 9, 9};
    addWave(p, c);

    XIInstrument ins;
    ASSERT_EQ(load(ins, p), 0);
    EXPECT_EQ(ins.numsamples, 3);
    EXPECT_EQ(0, memcmp(ins.name, "Patch name here!\0\0\0\0\0\0", 22));
    for (int n = 0; n < 96; n++) {
        // A range runs from the note of its low frequency up to but not including that of its high
        // one: the second wave has 44 and 47 as its ends and so gets 44, 45 and 46.
        const int want = n >= 44 && n < 47 ? 1 : 0;
        ASSERT_EQ(ins.notemap[n], want) << n;
    }
    const TXMSample& s0 = ins.samples[0];
    EXPECT_EQ(s0.type, 0x12);
    EXPECT_EQ(s0.samplen, 4u);
    EXPECT_EQ(s0.loopstart, 1u);
    EXPECT_EQ(s0.looplen, 2u);
    // The words are low byte first and unsigned; taking off 32768 makes them signed, so 0x8000
    // becomes silence.
    EXPECT_EQ(valuesOf(s0), (std::vector<int>{0x8000 - 32768, 0xFFFF - 32768, -32768, 0x1234 - 32768}));
    // Master volume 64 of 127 scales to 64 * 255 / 127 = 128.5, rounded up.
    EXPECT_EQ(s0.vol, 129);
    // Balance 3 gives 3 * 16 = 48, while the top value 15, checked below, gives 255 and not 240.
    EXPECT_EQ(s0.pan, 48);
    // 300000 lies between D-4 and D#4, which is note 38 with C-4 at 36, and 48 - 38 = 10.
    EXPECT_EQ(s0.relnote, 10) << "8363 Hz at the root 300000";
    EXPECT_EQ(0, memcmp(s0.name, "wave!!!", 7));
    const TXMSample& s1 = ins.samples[1];
    EXPECT_EQ(s1.type, 0) << "the loop is switched off";
    EXPECT_EQ(s1.looplen, 0u);
    EXPECT_EQ(s1.pan, 255);
    // A frequency that hits a table entry exactly counts to the semitone below: A-4 is taken as
    // note 44, so 48 - 44 = 4. This is also why the first wave's low end is C4 + 1.
    EXPECT_EQ(s1.relnote, 4) << "the root is exactly A-4";
    EXPECT_EQ(valuesOf(s1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(valuesOf(ins.samples[2]), (std::vector<int>{9, 9, 9, 9}));
}

TEST(GF1Patch, FrequencyEdgesAndTruncation)
{
    // One wave whose range lies in one semitone maps every note to it; a
    // frequency below the table gives note 48, one beyond it note 95.
    Bytes p = patchHeader(2, 300);
    Wave a;
    a.low = a.high = 16000;
    a.root = 16000;
    a.data = {1, 1, 1, 1};
    addWave(p, a);
    Wave b;
    b.low = 16000;
    b.high = 9000000;
    b.root = 9000000;
    b.size = 100; // more than the file holds
    b.data = {7};
    addWave(p, b);
    XIInstrument ins;
    ASSERT_EQ(load(ins, p), 0);
    for (int n = 0; n < 48; n++)
        ASSERT_EQ(ins.notemap[n], 0) << n;
    for (int n = 48; n < 95; n++)
        ASSERT_EQ(ins.notemap[n], 1) << n;
    // Note 95 is the open end of the second wave's range and stays with the first wave.
    EXPECT_EQ(ins.notemap[95], 0);
    EXPECT_EQ(ins.samples[0].vol, 255) << "master volume clamped to 127";
    EXPECT_EQ(ins.samples[0].relnote, 0);
    EXPECT_EQ(ins.samples[1].relnote, 48 - 95);
    EXPECT_EQ(valuesOf(ins.samples[1]), (std::vector<int>{7}));
}

TEST(XIInstrumentFile, ASampleDeclaredAndNotInTheFileIsRefused)
{
    XIInstrument empty;
    TempFile f(".xi");
    ASSERT_EQ(empty.save(f.path()), 0);
    // The common start of all XI cases; only the sample count at byte 296 is changed before
    // headers and data are added.
    const Bytes head = f.read();
    // An XI file of these sample headers (length in bytes, type), then the data.
    auto xi = [&](const std::vector<std::pair<zp_uint32, int>>& samples, const Bytes& data) {
        Bytes b = head;
        b[296] = (unsigned char)samples.size();
        for (const auto& smp : samples) {
            Bytes h(40, 0);
            // Two length bytes are enough for these cases: 300 becomes 0x2C, 0x01.
            h[0] = (unsigned char)smp.first;
            h[1] = (unsigned char)(smp.first >> 8);
            h[14] = (unsigned char)smp.second;
            memcpy(&h[18], "named", 5);
            b.insert(b.end(), h.begin(), h.end());
        }
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    auto patch = [](const std::vector<Wave>& waves) {
        Bytes p = patchHeader((int)waves.size());
        for (const Wave& w : waves)
            addWave(p, w);
        return p;
    };
    Wave declared;
    declared.size = 100;
    Wave none;
    none.size = 0;
    Wave some;
    some.data = {1, 2, 3, 4};
    Wave oneByte16;
    oneByte16.size = 2;
    oneByte16.modes = 1;
    oneByte16.data = {7};

    // The rule behind the results: a sample that declares data but gets not even one whole value
    // makes the load fail, while one cut short keeps what it got. Samples of no length are
    // accepted in XI files, but a GF1 patch needs at least one wave with data. In the second case
    // the first sample takes both data bytes, so nothing is left for the next.
    const struct
    {
        const char* what;
        Bytes file;
        zp_sint32 result;
    } cases[] = {
        {"XI: 100 bytes declared, the file ends after the header", xi({{100, 0}}, {}), Results::Unsupported},
        {"XI: the second sample declared and not there", xi({{2, 0}, {300, 0}}, {1, 1}), Results::Unsupported},
        {"XI: a 16-bit sample of which the file holds one byte", xi({{2, 0x10}}, {9}), Results::Unsupported},
        {"XI: samples of no length, named: an instrument without sound", xi({{0, 0}, {0, 0x10}}, {}), 0},
        {"XI: a sample cut short keeps what is there", xi({{300, 0}}, {1, 1}), 0},
        {"GF1: a wave declared and not there", patch({some, declared}), Results::Unsupported},
        {"GF1: a 16-bit wave of which the file holds one byte", patch({oneByte16}), Results::Unsupported},
        {"GF1: no wave", patch({}), Results::Unsupported},
        {"GF1: waves of no length only", patch({none, none}), Results::Unsupported},
        {"GF1: a wave of no length, then one with data", patch({none, some}), 0},
    };
    for (const auto& c : cases) {
        XIInstrument ins;
        EXPECT_EQ(load(ins, c.file), c.result) << c.what;
    }
}

TEST(XIInstrumentFile, CorpusInstrumentsRoundTrip)
{
    const std::vector<std::string> files = zt_test::corpusFiles("xm");
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    int written = 0;
    for (const std::string& path : files) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        for (int i = 0; i < m->header.insnum && i < 128; i++) {
            const TXMInstrument& src = m->instr[i];
            if (!src.samp)
                continue;
            // What the module document hands over: the samples stay the module's.
            XIInstrument ins;
            memcpy(ins.name, src.name, 22);
            // The module numbers samples across all instruments, 16 to each, while XI counts from
            // 0 inside the instrument: for i = 1 the module's sample 18 becomes 2.
            for (int n = 0; n < 96; n++)
                ins.notemap[n] = (zp_ubyte)(src.snum[n] - 16 * i);
            const TXMSample& first = m->smp[16 * i];
            // The module keeps envelopes, vibrato and fade per sample, so the first sample speaks
            // for the instrument. Envelope numbers count from 1, and 0 means none, which leaves
            // the default envelope in place.
            if (first.venvnum)
                ins.venv = m->venvs[first.venvnum - 1];
            if (first.penvnum)
                ins.penv = m->penvs[first.penvnum - 1];
            ins.vibtype = first.vibtype;
            ins.vibdepth = first.vibdepth;
            ins.volfade = first.volfade;
            ins.numsamples = src.samp < 16 ? src.samp : 16;
            for (int s = 0; s < ins.numsamples; s++)
                ins.samples[s] = m->smp[16 * i + s];
            TempFile f(".xi");
            ASSERT_EQ(ins.save(f.path()), 0);
            XIInstrument back;
            ASSERT_EQ(back.load(f.path()), 0) << path << " instrument " << i + 1;
            SCOPED_TRACE(path + " instrument " + std::to_string(i + 1));
            EXPECT_EQ(back.numsamples, ins.numsamples);
            EXPECT_EQ(0, memcmp(back.notemap, ins.notemap, 96));
            EXPECT_EQ(back.venv.num, ins.venv.num);
            EXPECT_EQ(0, memcmp(back.venv.env, ins.venv.env, 12 * 4));
            // The lowest bit of the fade does not survive the file: 0x201 would come back as
            // 0x200.
            EXPECT_EQ(back.volfade, ins.volfade & ~1);
            for (int s = 0; s < ins.numsamples; s++) {
                EXPECT_EQ(valuesOf(back.samples[s]), valuesOf(ins.samples[s])) << s;
                EXPECT_EQ(back.samples[s].loopstart, ins.samples[s].loopstart);
                EXPECT_EQ(back.samples[s].looplen, ins.samples[s].looplen);
                EXPECT_EQ(back.samples[s].vol, ins.samples[s].vol);
                EXPECT_EQ(back.samples[s].relnote, ins.samples[s].relnote);
                EXPECT_EQ(back.samples[s].finetune, ins.samples[s].finetune);
            }
            written++;
        }
    }
    // Keeps the test from passing when the modules hold no instrument with samples and nothing was
    // compared.
    EXPECT_GT(written, 0);
}
