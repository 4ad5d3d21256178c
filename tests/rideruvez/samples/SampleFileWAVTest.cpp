/*
 * Builds WAV files byte by byte in memory, writes them to temporary paths and checks what the
 * loaders put into an XModule's sample slots, then checks the files that the loaders save. The
 * small builders nest into a complete file, and loadWAV carries it through SampleLoaderWAV and
 * hands back the result code with the decoded values. Later tests turn to the generic loader,
 * which picks a reader by content and a writer by type, and to the size limit of raw data. A
 * module needs createEmptySong before a slot is used.
 */
#include "samples/SampleLoaderGeneric.h"
#include "samples/SampleLoaderWAV.h"

#include "support/NativeFormatsSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zt_formats;
using zt_test::FileSizeLimit;
using zt_test::TempFile;

namespace {

// The size field holds the content's own length, and the pad byte that makes an odd chunk even is
// not counted in it: 3 bytes of content give size 3 but take up 8 + 3 + 1 = 12 bytes.
void chunk(Bytes& b, const char* id, const Bytes& content, bool pad = true)
{
    b.insert(b.end(), id, id + 4);
    put32(b, (zp_uint32)content.size());
    b.insert(b.end(), content.begin(), content.end());
    if (pad && (content.size() & 1))
        b.push_back(0);
}
// Byte rate and frame size follow from the other arguments: 2 channels of 16 bits at 44100 Hz give
// 176400 bytes a second and 4 bytes a frame. The result is the 16-byte basic form, which the
// extensible case appends to.
Bytes fmt(int tag, int channels, int rate, int bits)
{
    Bytes f;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return f;
}
// The body is built first because the outer size must cover the form type and the padded chunks,
// but not the eight bytes of "RIFF" and the size itself. Chunks keep the order given, which the
// test with data ahead of fmt relies on.
Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes body = {'W', 'A', 'V', 'E'};
    for (auto& c : chunks)
        chunk(body, c.first, c.second);
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, (zp_uint32)body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// Nine words of header, with the loop count as the eighth, then one loop record of six words.
// Start and end therefore lie at bytes 44 and 48 of the content, the offsets that the writer test
// reads back. One record is written whatever count is passed.
Bytes smpl(zp_uint32 loops, zp_uint32 type, zp_uint32 start, zp_uint32 end)
{
    Bytes s;
    for (int i = 0; i < 7; i++)
        put32(s, 0);
    put32(s, loops);
    put32(s, 0);
    put32(s, 0);
    put32(s, type);
    put32(s, start);
    put32(s, end);
    put32(s, 0);
    put32(s, 0);
    return s;
}

struct Loaded
{
    zp_sint32 result;
    std::vector<int> values;
};

// Without a module to load into, a fresh one lives just for this call, so the values are copied
// out as plain ints before it goes away. Pass a module to see what a load does to a slot that
// already holds a sample. A channel of -1 mixes the channels down, 0 or 1 picks one.
Loaded loadWAV(const Bytes& file, int channel = -1, XModule* into = nullptr, int index = 0)
{
    TempFile f(".wav");
    EXPECT_TRUE(f.write(file));
    std::unique_ptr<XModule> own;
    if (!into) {
        own = std::make_unique<XModule>();
        own->createEmptySong();
        into = own.get();
    }
    SampleLoaderWAV loader(f.path(), *into);
    Loaded l;
    l.result = loader.loadSample(index, channel);
    l.values = valuesOf(into->smp[index]);
    return l;
}

Bytes words(std::vector<int> v)
{
    Bytes b;
    for (int x : v)
        put16(b, (unsigned)x);
    return b;
}

// The bit pattern is copied out with memcpy and written as an integer, so NaN and out-of-range
// values reach the file unchanged.
Bytes floats(std::vector<float> v)
{
    Bytes b;
    for (float x : v) {
        zp_uint32 u;
        memcpy(&u, &x, 4);
        put32(b, u);
    }
    return b;
}

} // namespace

TEST(SampleFileWAV, DecodesEveryWidthAndChannelChoice)
{
    typedef std::vector<int> V;
    const Bytes stereo16 = riff({{"fmt ", fmt(1, 2, 44100, 16)}, {"data", words({100, -101, 7, 9})}});
    // The mix is the sum shifted right by one, which rounds down: (100 - 101) >> 1 is -1, not 0,
    // and (7 + 9) >> 1 is 8.
    EXPECT_EQ(loadWAV(stereo16, -1).values, (V{-1, 8}));
    EXPECT_EQ(loadWAV(stereo16, 0).values, (V{100, 7}));
    EXPECT_EQ(loadWAV(stereo16, 1).values, (V{-101, 9}));

    const Bytes mono8 = riff({{"fmt ", fmt(1, 1, 8363, 8)}, {"data", {0x00, 0x80, 0xFF}}});
    EXPECT_EQ(loadWAV(mono8).values, (V{-128, 0, 127})) << "unsigned data: u - 128";
    const Bytes stereo8 = riff({{"fmt ", fmt(1, 2, 8363, 8)}, {"data", {0x00, 0x80, 0x7F, 0x7F}}});
    // Bytes become signed before they are mixed: 0x00 and 0x80 are -128 and 0, giving -64, while
    // 0x7F twice is -1 and -1, giving -1.
    EXPECT_EQ(loadWAV(stereo8, -1).values, (V{-64, -1}));

    // Of three bytes the upper two are kept: 12 34 56 gives 0x5634, and FF FF 80 gives 0x80FF,
    // which is -32513 as a signed word. The seventh byte starts a value that never completes.
    const Bytes mono24 = riff({{"fmt ", fmt(1, 1, 44100, 24)}, {"data", {0x12, 0x34, 0x56, 0xFF, 0xFF, 0x80, 1}}});
    EXPECT_EQ(loadWAV(mono24).values, (V{0x5634, -32513})) << "the incomplete last value is dropped";
    // Here too the upper 16 bits are kept, so the low bytes 1 and 2 vanish without rounding.
    const Bytes mono32 = riff({{"fmt ", fmt(1, 1, 44100, 32)}, {"data", {1, 2, 0x34, 0x12, 0, 0, 0, 0x80}}});
    EXPECT_EQ(loadWAV(mono32).values, (V{0x1234, -32768}));

    const float nan = std::nanf("");
    // Floats are scaled by 32767 and cut toward zero: 0.5 gives 16383.5 and so 16383. As -1.0 maps
    // to -32767, the value -32768 is reached only by clamping.
    const Bytes f32 = riff({{"fmt ", fmt(3, 1, 44100, 32)}, {"data", floats({1.0f, -1.0f, 0.5f, 2.0f, -3.0f, nan})}});
    EXPECT_EQ(loadWAV(f32).values, (V{32767, -32767, 16383, 32767, -32768, 0})) << "clamped, NaN silent";
    const Bytes f32s = riff({{"fmt ", fmt(3, 2, 44100, 32)}, {"data", floats({0.25f, -0.75f})}});
    EXPECT_EQ(loadWAV(f32s, -1).values, (V{(8191 - 24575) >> 1}));

    // The extensible form with a PCM sub-format.
    Bytes ext = fmt(0xFFFE, 1, 44100, 16);
    // The extension length of 22 covers what follows it: 2 bytes of valid bits, 4 of channel mask
    // and 16 of sub-format.
    put16(ext, 22);
    put16(ext, 16);
    put32(ext, 4);
    const unsigned char guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    ext.insert(ext.end(), guid, guid + 16);
    EXPECT_EQ(loadWAV(riff({{"fmt ", ext}, {"data", words({5, -5})}})).values, (V{5, -5}));
}

TEST(SampleFileWAV, RecordFieldsLoopsAndChunks)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    // Volume, panning and flags start at values other than the ones checked below, so those can
    // only come from the load.
    m->smp[3].vol = 10;
    m->smp[3].pan = 0;
    m->smp[3].flags = 0;
    Bytes data(80000, 0);
    // The rate is twice 8363, one octave up, hence relative note 12 and finetune 0. The three-byte
    // LIST chunk puts a pad byte ahead of smpl, and the loop end of 50000 lies past the 40000
    // samples that 80000 bytes hold.
    Bytes file = riff({{"fmt ", fmt(1, 1, 16726, 16)}, {"LIST", {1, 2, 3}}, {"smpl", smpl(1, 0, 100, 50000)},
                       {"data", data}});
    TempFile f(".wav");
    ASSERT_TRUE(f.write(file));
    SampleLoaderWAV loader(f.path(), *m);
    loader.preferredSampleName = "kick";
    ASSERT_EQ(loader.loadSample(3, -1), 0) << "chunks of odd size are padded";
    const TXMSample& s = m->smp[3];
    EXPECT_EQ(s.samplen, 40000u);
    // 0x10 marks 16-bit data and 1 a forward loop.
    EXPECT_EQ(s.type, 0x11);
    EXPECT_EQ(s.loopstart, 100u);
    // The loop end is cut to the sample length before the start is taken off: 40000 - 100 = 39900.
    EXPECT_EQ(s.looplen, 39900u);
    EXPECT_EQ(s.relnote, 12);
    EXPECT_EQ(s.finetune, 0);
    EXPECT_EQ(s.vol, 255);
    EXPECT_EQ(s.pan, 128);
    EXPECT_EQ(s.flags, 3);
    EXPECT_STREQ(s.name, "kick");

    // The file's end is exclusive, so 2 to 6 is a length of 4. Loop type 1 becomes ping-pong, bit
    // value 2. Type 2 sets no loop bit but keeps the length, while an end at or before the start
    // gives neither bit nor length.
    const struct
    {
        zp_uint32 type, start, end;
        int loopBits;
        zp_uint32 len;
    } loops[] = {{0, 500, 500, 0, 0}, {1, 2, 6, 2, 4}, {2, 2, 6, 0, 4}, {0, 7, 3, 0, 0}};
    for (auto& l : loops) {
        // The same loader reads the rewritten path again, so nothing from an earlier file may be
        // carried over between loads.
        ASSERT_TRUE(f.write(riff({{"fmt ", fmt(1, 1, 8363, 8)}, {"smpl", smpl(1, l.type, l.start, l.end)},
                                  {"data", Bytes(10, 0x80)}})));
        ASSERT_EQ(loader.loadSample(3, -1), 0);
        EXPECT_EQ(s.type & 3, l.loopBits) << l.type;
        EXPECT_EQ(s.looplen, l.len) << l.type;
    }

    // An empty data chunk holds no sound: the load is refused and the record stays as it was.
    const zp_ubyte* before = s.sample;
    ASSERT_TRUE(f.write(riff({{"fmt ", fmt(1, 1, 8363, 8)}, {"data", {}}})));
    EXPECT_EQ(loader.loadSample(3, -1), Results::Unsupported);
    EXPECT_EQ(s.sample, before);
    // Ten samples are what the last pass of the loop above left in the slot.
    EXPECT_EQ(s.samplen, 10u);
}

TEST(SampleFileWAV, RefusedFilesLeaveTheSampleAlone)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    setSampleData(*m, 0, {1, 2, 3});
    // An unchanged pointer shows that the block was not freed and replaced by one with equal
    // contents.
    const zp_ubyte* before = m->smp[0].sample;
    // In order: another format tag, three channels, 12 bits, a fmt chunk of 14 bytes instead of
    // 16, data ahead of fmt, no data chunk, and a RIFF file of another form type.
    const Bytes refused[] = {
        riff({{"fmt ", fmt(2, 1, 8000, 4)}, {"data", {1, 2}}}),
        riff({{"fmt ", fmt(1, 3, 8000, 16)}, {"data", {1, 2}}}),
        riff({{"fmt ", fmt(1, 1, 8000, 12)}, {"data", {1, 2}}}),
        riff({{"fmt ", Bytes(14, 1)}, {"data", {1, 2}}}),
        riff({{"data", {1, 2}}, {"fmt ", fmt(1, 1, 8000, 8)}}),
        riff({{"fmt ", fmt(1, 1, 8000, 8)}}),
        Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
    };
    for (const Bytes& file : refused) {
        EXPECT_EQ(loadWAV(file, -1, m.get()).result, Results::Unsupported);
        EXPECT_EQ(m->smp[0].sample, before);
        EXPECT_EQ(m->smp[0].samplen, 3u);
    }

    // Out of memory (the module's block table is full): -7, the old data stay.
    std::vector<zp_ubyte*> filler;
    // Takes blocks until the module has none left to give. They are kept in a list because they
    // must be returned before the module is used further.
    while (zp_ubyte* p = m->allocSampleMem(0))
        filler.push_back(p);
    const Loaded l = loadWAV(riff({{"fmt ", fmt(1, 1, 8000, 8)}, {"data", {1, 2}}}), -1, m.get());
    EXPECT_EQ(l.result, Results::Corrupt);
    EXPECT_EQ(l.values, (std::vector<int>{1, 2, 3}));
    for (zp_ubyte* p : filler)
        m->freeSampleMem(p);

    // The constructor reports nothing about a file that cannot be opened; that shows in the load
    // result and in the channel count of 0.
    SampleLoaderWAV missing("/nonexistent.wav", *m);
    EXPECT_EQ(missing.loadSample(0, -1), Results::Unsupported);
    EXPECT_EQ(missing.getNumChannels(), 0);
}

TEST(SampleFileWAV, WriterLayoutAndRoundTrip)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    std::vector<int> v(1000);
    // Steps of 7 modulo 256 run through all 256 byte values before they repeat, so a wrong sign or
    // offset shows up in the comparison.
    for (int i = 0; i < 1000; i++)
        v[i] = (i * 7) % 256 - 128;
    setSampleData(*m, 1, v);
    m->smp[1].type |= 1;
    // The loop is set before postProcessSamples, since the guard belongs at its end: 100 + 300 =
    // 400, the first sample behind the loop. The saved file must hold the original value there.
    m->smp[1].loopstart = 100;
    m->smp[1].looplen = 300;
    m->smp[1].relnote = -12;
    m->smp[1].finetune = 32;
    m->smp[1].postProcessSamples();

    TempFile out(".wav");
    // saveSample takes its own target path, so the one given to the constructor is not needed for
    // writing.
    SampleLoaderWAV w("unused", *m);
    ASSERT_EQ(w.saveSample(out.path(), 1), 0);
    const Bytes b = out.read();
    // 12 bytes of RIFF header, 24 of fmt, 68 of smpl and 8 of data header make 112, then come 1000
    // samples. The RIFF size is 8 less.
    ASSERT_EQ(b.size(), 1112u);
    EXPECT_EQ(le32(b, 4), 1104u);
    EXPECT_EQ(text(b, 36, 4), "smpl");
    EXPECT_EQ(le32(b, 36 + 8 + 44), 100u);
    EXPECT_EQ(le32(b, 36 + 8 + 48), 400u);
    EXPECT_EQ(b[112 + 400], v[400] + 128) << "the sample's own value behind the loop guard";

    TempFile back(".wav");
    ASSERT_TRUE(back.write(b));
    SampleLoaderWAV r(back.path(), *m);
    ASSERT_EQ(r.loadSample(2, -1), 0);
    const TXMSample& s = m->smp[2];
    EXPECT_EQ(valuesOf(s), v);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.loopstart, 100u);
    EXPECT_EQ(s.looplen, 300u);
    EXPECT_EQ(s.relnote, -12);
    EXPECT_EQ(s.finetune, 32);

    // 16-bit ping-pong, and an odd 8-bit length gets a pad byte.
    setSampleData(*m, 4, {1000, -1000, 32767}, true);
    // Together with 0x10 for 16-bit data this makes the 0x12 expected in slot 5 after the round
    // trip.
    m->smp[4].type |= 2;
    m->smp[4].looplen = 2;
    ASSERT_EQ(w.saveSample(out.path(), 4), 0);
    ASSERT_EQ(loadWAV(out.read(), -1, m.get(), 5).values, (std::vector<int>{1000, -1000, 32767}));
    EXPECT_EQ(m->smp[5].type, 0x12);
    setSampleData(*m, 6, {1, 2, 3});
    ASSERT_EQ(w.saveSample(out.path(), 6), 0);
    const Bytes odd = out.read();
    // No loop, so no smpl chunk: 44 bytes of headers, three samples and the pad byte. The RIFF
    // size counts the pad byte as well: 48 - 8 = 40.
    EXPECT_EQ(odd.size(), 44u + 4);
    EXPECT_EQ(le32(odd, 4), 40u);
    EXPECT_EQ(w.saveSample("/nonexistent/x.wav", 6), -1);
    TempFile full(".wav");
    // The path can be opened but takes no bytes, so the failure comes from writing, unlike the
    // missing directory above. The limit stays on until the test ends, so nothing after it here
    // may write a file.
    FileSizeLimit fullDisk(0);
    EXPECT_EQ(w.saveSample(full.path(), 6), -1);
}

TEST(SampleFileGeneric, PicksTheReaderAndTheWriter)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    TempFile wav(".wav");
    ASSERT_TRUE(wav.write(riff({{"fmt ", fmt(1, 2, 8000, 16)}, {"data", words({1, 2})}})));
    SampleLoaderGeneric g(wav.path(), *m);
    EXPECT_TRUE(g.identifySample());
    EXPECT_EQ(g.getNumChannels(), 2);
    EXPECT_STREQ(g.getChannelName(0), "Left");
    EXPECT_STREQ(g.getChannelName(1), "Right");
    EXPECT_STREQ(g.getChannelName(2), "");
    const char* longName = "a preferred name of forty characters....";
    g.preferredSampleName = longName;
    // Channel 1 picks the right side, the second word of the single frame.
    ASSERT_EQ(g.loadSample(7, 1), 0);
    EXPECT_EQ(m->smp[7].getSampleValue(0), 2);
    EXPECT_EQ(0, memcmp(m->smp[7].name, longName, 32)) << "the first 32 characters, no terminator";

    // Any other file is raw 8-bit data.
    TempFile txt(".txt");
    ASSERT_TRUE(txt.write({'h', 'e', 'l', 'l', 'o'}));
    SampleLoaderGeneric t(txt.path(), *m);
    EXPECT_TRUE(t.identifySample());
    EXPECT_EQ(t.getNumChannels(), 1);
    EXPECT_STREQ(t.getChannelName(1), "");
    ASSERT_EQ(t.loadSample(8, -1), 0);
    EXPECT_EQ(valuesOf(m->smp[8]), (std::vector<int>{'h', 'e', 'l', 'l', 'o'}));
    // Raw data gets the same flags as a WAV file, and its bytes are taken as signed, without the
    // shift by 128.
    EXPECT_EQ(m->smp[8].flags, 3);
    EXPECT_EQ(m->smp[8].type, 0);
    // Identifying a file needs no module; loading does.
    SampleLoaderGeneric identifyOnly(txt.path());
    EXPECT_TRUE(identifyOnly.identifySample());

    // Writers by type: WAV, IFF and raw write; AIFF and unknown types are not offered.
    setSampleData(*m, 9, {-2, 300}, true);
    TempFile out(".out");
    // With the file gone, the empty read below proves that a refused type wrote nothing.
    std::remove(out.path());
    EXPECT_EQ(g.saveSample(out.path(), 9, SampleLoaderGeneric::OutputFiletypeAIFF), -9999);
    EXPECT_TRUE(out.read().empty());
    EXPECT_EQ(g.saveSample(out.path(), 9, (SampleLoaderGeneric::OutputFiletypes)4), -9999);
    EXPECT_EQ(g.saveSample(out.path(), 9, SampleLoaderGeneric::OutputFiletypeRAW), 0);
    // Raw output is the bare sample words, low byte first: -2 is FE FF and 300 is 2C 01.
    EXPECT_EQ(out.read(), (Bytes{0xFE, 0xFF, 0x2C, 0x01}));
    EXPECT_EQ(g.saveSample(out.path(), 9, SampleLoaderGeneric::OutputFiletypeWAV), 0);
    EXPECT_EQ(text(out.read(), 0, 4), "RIFF");
    EXPECT_EQ(g.saveSample(out.path(), 9, SampleLoaderGeneric::OutputFiletypeIFF), 0);
    EXPECT_EQ(text(out.read(), 8, 4), "16SV");
}

TEST(SampleFileRaw, CutsAtOneHundredMebibytes)
{
    TempFile big(".raw");
    FILE* f = fopen(big.path(), "wb");
    ASSERT_NE(f, nullptr);
    // Seeking to 100 * 1024 * 1024 and writing one byte makes the file one byte too long without
    // writing the rest.
    ASSERT_EQ(fseek(f, 104857600, SEEK_SET), 0);
    fputc(7, f);
    fclose(f);
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    SampleLoaderGeneric g(big.path(), *m);
    ASSERT_EQ(g.loadSample(0, -1), 0);
    // The surplus byte is dropped and the load still succeeds, so a long raw file is cut rather
    // than refused.
    EXPECT_EQ(m->smp[0].samplen, 104857600u);
}
