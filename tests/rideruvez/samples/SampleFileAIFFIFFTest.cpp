/*
 * Small AIFF, AIFC, 8SVX and 16SV files are put together in memory, written to a temporary file
 * and loaded into the sample slots of a module, where values, loops, volume and tuning are
 * compared. The builders nest: some make the content of a chunk, one frames it, and one wraps the
 * chunks into a file. Song holds the module and one file that each load overwrites. Slots keep
 * their contents between loads, so checks after a refused file rely on what the last successful
 * load left. The IFF writer is tested by fixed byte offsets and by loading its output again.
 */
#include "samples/SampleLoaderAIFF.h"
#include "samples/SampleLoaderGeneric.h"
#include "samples/SampleLoaderIFF.h"

#include "support/NativeFormatsSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempFile.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;
using zt_test::FileSizeLimit;
using zt_test::TempFile;

namespace {

// The size field counts the content without the pad byte that follows an odd length. Three bytes
// of content are stored with size 3 but take 12 bytes in all.
void chunk(Bytes& b, const char* id, const Bytes& content)
{
    b.insert(b.end(), id, id + 4);
    putBE32(b, (zp_uint32)content.size());
    b.insert(b.end(), content.begin(), content.end());
    if (content.size() & 1)
        b.push_back(0);
}
// The four letters of the type belong to the body, so the FORM size is 4 plus all the chunks.
Bytes form(const char* type, const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes body(type, type + 4);
    for (auto& c : chunks)
        chunk(body, c.first, c.second);
    Bytes b = {'F', 'O', 'R', 'M'};
    putBE32(b, (zp_uint32)body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// 80-bit extended of a whole number of hertz.
Bytes extended(zp_uint32 hz)
{
    // The value is shifted left until its top bit is set, and the exponent drops by one for each
    // shift. For 8000 that takes 19 shifts, which gives the mantissa 0xFA000000 and the exponent
    // 16383 + 12. The rate must not be 0, as the loop would then never end.
    int e = 31;
    while (!(hz & 0x80000000u)) {
        hz <<= 1;
        e--;
    }
    Bytes b;
    putBE16(b, 16383 + e);
    putBE32(b, hz);
    // A 32-bit whole number fits in the upper half of the mantissa, so the lower half is zero.
    putBE32(b, 0);
    return b;
}

Bytes comm(int channels, zp_uint32 frames, int bits, zp_uint32 rate, const char* compression = nullptr)
{
    Bytes c;
    putBE16(c, channels);
    putBE32(c, frames);
    putBE16(c, bits);
    Bytes r = extended(rate);
    c.insert(c.end(), r.begin(), r.end());
    if (compression) {
        c.insert(c.end(), compression, compression + 4);
        // The compression name is an empty counted string: a zero length byte and one more to make
        // it even.
        c.push_back(0);
        c.push_back(0);
    }
    return c;
}

Bytes ssnd(const Bytes& data)
{
    // The eight zero bytes are the offset and the block size, so the sound starts right after
    // them.
    Bytes s(8 + data.size(), 0);
    std::copy(data.begin(), data.end(), s.begin() + 8);
    return s;
}

// The header is 20 bytes long. The loader takes repeat as the loop start and cycle as the loop
// length, both counted in bytes for 16SV. A volume of 0x10000 is full.
Bytes vhdr(zp_uint32 oneShot, zp_uint32 repeat, zp_uint32 cycle, int rate, int compression, zp_uint32 volume)
{
    Bytes v;
    putBE32(v, oneShot);
    putBE32(v, repeat);
    putBE32(v, cycle);
    putBE16(v, rate);
    v.push_back(1);
    v.push_back((unsigned char)compression);
    putBE32(v, volume);
    return v;
}

// Members are built in order of declaration, so the module exists before the constructor fills it
// with an empty song.
struct Song
{
    std::unique_ptr<XModule> m = std::make_unique<XModule>();
    TempFile file{".smp"};
    Song() { m->createEmptySong(); }

    template <typename Loader>
    zp_sint32 load(const Bytes& bytes, int channel = -1, int index = 0)
    {
        // The file has to be written before the loader is built on its path. This is EXPECT
        // because the function returns a value.
        EXPECT_TRUE(file.write(bytes));
        Loader l(file.path(), *m);
        l.preferredSampleName = "preferred";
        return l.loadSample(index, channel);
    }
    std::vector<int> values(int index = 0) const { return valuesOf(m->smp[index]); }
};

typedef std::vector<int> V;

} // namespace

TEST(SampleFileAIFF, ReadsPlainAndCompressionTypes)
{
    Song s;
    s.m->smp[0].vol = 77;
    s.m->smp[0].pan = 9;
    // The frames are (-3, 0) and (4, 6). Channel -1 mixes them and rounds down, so -3 / 2 becomes
    // -2 and 10 / 2 is 5. Channel 1 takes the right side alone, 0 and 6.
    const Bytes stereo8 = form("AIFF", {{"COMM", comm(2, 2, 8, 22050)}, {"SSND", ssnd({0xFD, 0, 4, 6})}});
    ASSERT_EQ(s.load<SampleLoaderAIFF>(stereo8, -1), 0);
    EXPECT_EQ(s.values(), (V{-2, 5}));
    EXPECT_EQ(s.m->smp[0].vol, 77) << "volume and panning are left alone";
    EXPECT_EQ(s.m->smp[0].pan, 9);
    signed char ft, rn;
    // The expected tuning comes from the module's own conversion of the rate, so this checks that
    // the rate was read correctly, not the conversion itself.
    XModule::convertc4spd(22050, &ft, &rn);
    EXPECT_EQ(s.m->smp[0].finetune, ft);
    EXPECT_EQ(s.m->smp[0].relnote, rn);
    EXPECT_STREQ(s.m->smp[0].name, "preferred");
    ASSERT_EQ(s.load<SampleLoaderAIFF>(stereo8, 1), 0);
    EXPECT_EQ(s.values(), (V{0, 6}));

    // Read with the high byte first these are 0x1234 and -2. The type sowt swaps the bytes, which
    // gives 0x3412 and 0xFEFF, or -257.
    const Bytes be16 = {0x12, 0x34, 0xFF, 0xFE};
    const struct
    {
        const char* type;
        const char* compression;
        bool fver;
        zp_sint32 result;
        V values;
    } cases[] = {
        {"AIFF", nullptr, false, 0, {0x1234, -2}},   {"AIFC", "NONE", true, 0, {0x1234, -2}},
        {"AIFC", "twos", true, 0, {0x1234, -2}},     {"AIFC", "sowt", true, 0, {0x3412, -257}},
        {"AIFC", "fl32", true, Results::Unsupported, {}},
        {"AIFC", "ima4", true, Results::Unsupported, {}},
        {"AIFC", "NONE", false, Results::Unsupported, {}},
        {"AIFX", nullptr, false, Results::Unsupported, {}},
    };
    for (auto& c : cases) {
        std::vector<std::pair<const char*, Bytes>> chunks;
        if (c.fver)
            chunks.push_back({"FVER", {0xA2, 0x80, 0x51, 0x40}});
        // A chunk of odd length before COMM makes the reader step over the pad byte. If it did
        // not, it would miss each chunk that follows.
        chunks.push_back({"ANNO", {'o', 'd', 'd'}});
        chunks.push_back({"COMM", comm(1, 2, 16, 44100, c.compression)});
        chunks.push_back({"SSND", ssnd(be16)});
        Song t;
        // The 9 marks the slot, so that a refused load can be told from one that cleared or
        // replaced the sample.
        setSampleData(*t.m, 0, {9});
        EXPECT_EQ(t.load<SampleLoaderAIFF>(form(c.type, chunks)), c.result) << c.type << " " << c.compression;
        if (c.result == 0) {
            EXPECT_EQ(t.values(), c.values) << c.compression;
            EXPECT_EQ(t.m->smp[0].type, 0x10);
        } else {
            EXPECT_EQ(t.values(), (V{9})) << "refused before the record is touched";
        }
    }
}

TEST(SampleFileAIFF, ChannelsBoundsAndNoWriter)
{
    Song s;
    // Sound that is not read has no channels to choose from, as a WAV file of
    // it has none: the load is refused without a question.
    const struct
    {
        const char* what;
        Bytes file;
    } unread[] = {
        {"3 channels", form("AIFF", {{"COMM", comm(3, 1, 8, 8000)}, {"SSND", ssnd(Bytes(3, 1))}})},
        {"4 channels", form("AIFF", {{"COMM", comm(4, 1, 16, 8000)}, {"SSND", ssnd(Bytes(8, 1))}})},
        {"6 channels", form("AIFF", {{"COMM", comm(6, 1, 8, 8000)}, {"SSND", ssnd(Bytes(6, 1))}})},
        {"24-bit stereo", form("AIFF", {{"COMM", comm(2, 2, 24, 8000)}, {"SSND", ssnd(Bytes(12))}})},
        {"24-bit mono", form("AIFF", {{"COMM", comm(1, 4, 24, 8000)}, {"SSND", ssnd(Bytes(12))}})},
        {"AIFC, ima4 stereo", form("AIFC", {{"FVER", Bytes(4)}, {"COMM", comm(2, 2, 16, 8000, "ima4")},
                                            {"SSND", ssnd(Bytes(8))}})},
    };
    for (const auto& u : unread) {
        // The three answers have to agree: no channels, not identified, not loaded. The generic
        // loader must say the same of the file as the AIFF loader.
        ASSERT_TRUE(s.file.write(u.file)) << u.what;
        SampleLoaderAIFF a(s.file.path(), *s.m);
        EXPECT_EQ(a.getNumChannels(), 0) << u.what;
        EXPECT_FALSE(a.identifySample()) << u.what;
        EXPECT_EQ(a.loadSample(0, -1), Results::Unsupported) << u.what;
        SampleLoaderGeneric g(s.file.path(), *s.m);
        EXPECT_EQ(g.getNumChannels(), 0) << u.what;
        EXPECT_EQ(g.loadSample(0, -1), Results::Unsupported) << u.what;
    }
    SampleLoaderAIFF a(s.file.path(), *s.m);
    // A COMM chunk without any sound chunk is refused, even though it announces four frames.
    EXPECT_EQ(s.load<SampleLoaderAIFF>(form("AIFF", {{"COMM", comm(1, 4, 8, 8000)}})), Results::Unsupported);

    // More frames announced than the sound chunk holds: only those that are there.
    ASSERT_EQ(s.load<SampleLoaderAIFF>(form("AIFF", {{"COMM", comm(1, 1000000, 8, 8000)}, {"SSND", ssnd({1, 2, 3})}})),
              0);
    EXPECT_EQ(s.values(), (V{1, 2, 3}));
    EXPECT_STREQ(a.getChannelName(1), "Right");
    // Frames announced, and a sound chunk without one (empty, or its offset
    // past its end): damaged, and the sample stays.
    Bytes farOffset = ssnd({1, 2, 3});
    // This sets the top byte of the offset, which becomes 0x7F000000, far past the three bytes of
    // sound.
    farOffset[0] = 0x7F;
    for (const Bytes& sound : {Bytes(), farOffset}) {
        const int result = s.load<SampleLoaderAIFF>(form("AIFF", {{"COMM", comm(1, 3, 8, 8000)}, {"SSND", sound}}));
        EXPECT_EQ(result, Results::Unsupported) << sound.size();
        EXPECT_EQ(s.values(), (V{1, 2, 3})) << sound.size();
    }
    // No frames announced: no sound, refused the same way.
    EXPECT_EQ(s.load<SampleLoaderAIFF>(form("AIFF", {{"COMM", comm(1, 0, 8, 8000)}, {"SSND", ssnd({})}})),
              Results::Unsupported);
    EXPECT_EQ(s.values(), (V{1, 2, 3}));

    TempFile out(".aiff");
    // The temporary file is removed first, so an empty read afterwards shows that saveSample made
    // no file.
    std::remove(out.path());
    EXPECT_EQ(a.saveSample(out.path(), 0), -9999);
    EXPECT_TRUE(out.read().empty());
}

TEST(SampleFileIFF, DecodesBodies)
{
    Song s;
    // Fibonacci delta: 10 bytes give 16 values.
    ASSERT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"VHDR", vhdr(0, 0, 0, 8363, 1, 0x10000)},
                                                    {"BODY", {0, 0, 0x88, 0x9F, 0, 0, 0, 0, 0, 0}}})),
              0);
    const V fib = s.values();
    ASSERT_EQ(fib.size(), 16u);
    // Each half byte picks a step. 0x88 adds 0 twice, then 0x9F adds 1 and 21, which leads from
    // the starting value 0 to 0, 0, 1 and 22.
    EXPECT_EQ(V(fib.begin(), fib.begin() + 4), (V{0, 0, 1, 22}));
    // Exponential delta wraps from 64 + 64 to -128.
    ASSERT_EQ(s.load<SampleLoaderIFF>(
                  form("8SVX", {{"VHDR", vhdr(0, 0, 0, 8363, 2, 0x10000)}, {"BODY", {0, 64, 0xF8}}})),
              0);
    // The second code, 8, adds 0 and so repeats the wrapped value.
    EXPECT_EQ(s.values(), (V{-128, -128}));
    // A packed body too short for a code holds no sound: refused, the sample kept.
    EXPECT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"VHDR", vhdr(0, 0, 0, 8363, 1, 0)}, {"BODY", {5}}})),
              Results::Unsupported);
    EXPECT_EQ(s.values(), (V{-128, -128}));
    // A plain body shorter than the one-shot part is padded with silence.
    ASSERT_EQ(s.load<SampleLoaderIFF>(
                  form("8SVX", {{"VHDR", vhdr(150, 0, 0, 8363, 0, 0x8000)}, {"BODY", Bytes(100, 5)}})),
              0);
    EXPECT_EQ(s.values().size(), 150u);
    EXPECT_EQ(s.values()[99], 5);
    EXPECT_EQ(s.values()[149], 0);
    // The header's 0x8000 is half of full volume. Half of 255 is 127.5, cut to 127.
    EXPECT_EQ(s.m->smp[0].vol, 127);
    EXPECT_EQ(s.m->smp[0].pan, 128);
    EXPECT_EQ(s.m->smp[0].flags, 3);
    // 16SV: little-endian words, loops halved; packed 16SV is refused.
    ASSERT_EQ(s.load<SampleLoaderIFF>(form("16SV", {{"VHDR", vhdr(4, 2, 2, 16726, 0, 0x20000)},
                                                    {"BODY", {0x34, 0x12, 0xFE, 0xFF}}})),
              0);
    EXPECT_EQ(s.values(), (V{0x1234, -2}));
    EXPECT_EQ(s.m->smp[0].type, 0x11);
    // The header counts bytes, so a start of 2 and a length of 2 become one 16-bit value each.
    EXPECT_EQ(s.m->smp[0].loopstart, 1u);
    EXPECT_EQ(s.m->smp[0].looplen, 1u);
    // Twice full volume is held at 255.
    EXPECT_EQ(s.m->smp[0].vol, 255);
    // 16726 Hz is twice 8363 Hz, one octave, so the relative note is 12.
    EXPECT_EQ(s.m->smp[0].relnote, 12);
    EXPECT_EQ(s.load<SampleLoaderIFF>(form("16SV", {{"VHDR", vhdr(4, 0, 0, 8363, 1, 0)}, {"BODY", {1, 2, 3, 4}}})),
              Results::Unsupported);
    EXPECT_EQ(s.values(), (V{0x1234, -2})) << "untouched";
    // A VHDR chunk of 18 bytes is two short of a full header. The next two files are refused
    // because BODY comes before VHDR and because the FORM is of another type.
    EXPECT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"VHDR", Bytes(18, 0)}, {"BODY", {1}}})), Results::Unsupported);
    EXPECT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"BODY", {1}}, {"VHDR", vhdr(0, 0, 0, 8363, 0, 0)}})),
              Results::Unsupported);
    EXPECT_EQ(s.load<SampleLoaderIFF>(form("ILBM", {{"VHDR", vhdr(0, 0, 0, 8363, 0, 0)}, {"BODY", {1}}})),
              Results::Unsupported);
}

TEST(SampleFileIFF, NamesAndWriter)
{
    Song s;
    const Bytes v = vhdr(0, 0, 0, 8363, 0, 0x10000);
    ASSERT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"ANNO", {'n', 'o', 't', 'e'}}, {"NAME", {'b', 'e', 'l', 'l'}},
                                                    {"VHDR", v}, {"BODY", {1}}})),
              0);
    // NAME wins although ANNO comes first in the file. The two loads below show the order after
    // that: the annotation, then the name the caller prefers.
    EXPECT_STREQ(s.m->smp[0].name, "bell");
    ASSERT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"ANNO", {'n', 'o', 't', 'e'}}, {"VHDR", v}, {"BODY", {1}}})), 0);
    EXPECT_STREQ(s.m->smp[0].name, "note");
    ASSERT_EQ(s.load<SampleLoaderIFF>(form("8SVX", {{"VHDR", v}, {"BODY", {1}}})), 0);
    EXPECT_STREQ(s.m->smp[0].name, "preferred");

    // Writer: 8-bit odd length with its pad byte, volume 128 comes back as 127.
    std::vector<int> values(1001);
    // The values run from -100 to 99, so they fit in 8 bits and come back unchanged.
    for (int i = 0; i < 1001; i++)
        values[i] = i % 200 - 100;
    setSampleData(*s.m, 1, values);
    memcpy(s.m->smp[1].name, "iff", 3);
    s.m->smp[1].vol = 128;
    s.m->smp[1].type |= 1;
    s.m->smp[1].loopstart = 10;
    s.m->smp[1].looplen = 500;
    SampleLoaderIFF w("unused", *s.m);
    TempFile out(".iff");
    ASSERT_EQ(w.saveSample(out.path(), 1), 0);
    const Bytes b = out.read();
    // The sound starts at byte 78. With 1001 bytes and one for padding the file has 1080, and the
    // FORM size leaves out the first 8.
    ASSERT_EQ(b.size(), 8u + 1072);
    EXPECT_EQ(be32(b, 4), 1072u);
    EXPECT_EQ(text(b, 8, 4), "8SVX");
    EXPECT_EQ(text(b, 20, 3), "iff");
    EXPECT_EQ(be32(b, 74), 1001u);
    EXPECT_EQ(b.back(), 0);
    // The file is read into slot 2, so slot 1 still holds the source to compare with.
    ASSERT_EQ(s.load<SampleLoaderIFF>(b, -1, 2), 0);
    EXPECT_EQ(s.values(2), values);
    EXPECT_EQ(s.m->smp[2].vol, 127);
    EXPECT_EQ(s.m->smp[2].loopstart, 10u);
    EXPECT_EQ(s.m->smp[2].looplen, 500u);
    EXPECT_EQ(s.m->smp[2].type, 1);

    // 16-bit: BODY of 2000 bytes; a rate beyond 16 bits is clamped.
    setSampleData(*s.m, 3, std::vector<int>(1000, -300), true);
    // Forty semitones above 8363 Hz is roughly 84300 Hz, more than the 16-bit rate field can hold.
    s.m->smp[3].relnote = 40;
    ASSERT_EQ(w.saveSample(out.path(), 3), 0);
    const Bytes c = out.read();
    EXPECT_EQ(text(c, 8, 4), "16SV");
    EXPECT_EQ(be32(c, 74), 2000u);
    EXPECT_EQ(be16(c, 62), 65535u);
    // -300 is 0xFED4, stored with the low byte first.
    EXPECT_EQ(Bytes(c.begin() + 78, c.begin() + 80), (Bytes{0xD4, 0xFE}));
    TempFile full(".iff");
    // The limit is set only now, since the earlier saves in this test need room to write. With no
    // byte allowed, the save has to report -1.
    FileSizeLimit fullDisk(0);
    EXPECT_EQ(w.saveSample(full.path(), 3), -1);
}

// What valuesLost names is what the writer changes, and nothing else: a
// ping-pong loop comes back a forward loop, a C-4 rate beyond the header's
// 16 bits comes back as 65535 (relative note 35 and finetune 82 give 65527 Hz,
// finetune 83 gives 65557 Hz).
TEST(SampleFileIFF, ValuesLostAreWhatTheWriterChanges)
{
    const struct
    {
        const char* what;
        bool sixteen;
        int loopType;
        int relnote;
        int finetune;
        zp_sint32 lost;
    } cases[] = {
        {"no loop", false, 0, 0, 0, 0},
        {"forward loop", true, 1, 0, 0, 0},
        {"ping-pong loop, 8-bit", false, 2, 0, 0, SampleLoaderIFF::PingPongLoopLost},
        {"ping-pong loop, 16-bit", true, 2, 0, 0, SampleLoaderIFF::PingPongLoopLost},
        {"65527 Hz", false, 1, 35, 82, 0},
        {"65557 Hz", false, 1, 35, 83, SampleLoaderIFF::RateCut},
        {"relative note +36", true, 0, 36, 0, SampleLoaderIFF::RateCut},
        {"a low rate", false, 0, -48, -128, 0},
        {"both", false, 2, 36, 0, SampleLoaderIFF::PingPongLoopLost | SampleLoaderIFF::RateCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Song s;
        std::vector<int> values(600);
        // The 16-bit values reach from -15000 to 14700, so a writer that kept just 8 bits would be
        // noticed.
        for (int i = 0; i < 600; i++)
            values[i] = (i % 100 - 50) * (c.sixteen ? 300 : 1);
        setSampleData(*s.m, 1, values, c.sixteen);
        TXMSample& smp = s.m->smp[1];
        // The low two bits hold the loop type. The other bits have to stay, as they say whether
        // the sample is 16-bit.
        smp.type = (zp_ubyte)((smp.type & ~3) | c.loopType);
        smp.loopstart = 100;
        smp.looplen = 300;
        smp.relnote = (zp_sbyte)c.relnote;
        smp.finetune = (zp_sbyte)c.finetune;
        // The forecast is taken before saving, and the rest of the loop checks it against the
        // bytes written and the sample read back.
        EXPECT_EQ(SampleLoaderIFF::valuesLost(smp), c.lost);

        SampleLoaderIFF w("unused", *s.m);
        TempFile out(".iff");
        ASSERT_EQ(w.saveSample(out.path(), 1), 0);
        const Bytes b = out.read();
        const int rate = XModule::getc4spd(c.relnote, c.finetune);
        EXPECT_EQ((int)be16(b, 62), (c.lost & SampleLoaderIFF::RateCut) ? 65535 : rate);
        ASSERT_EQ(s.load<SampleLoaderIFF>(b, -1, 2), 0);
        const TXMSample& back = s.m->smp[2];
        EXPECT_EQ(back.type & 3, c.loopType == 0 ? 0 : 1);
        // Loop points are set in each case, but without a loop they are not kept and come back as
        // 0.
        EXPECT_EQ(back.loopstart, c.loopType == 0 ? 0u : 100u);
        EXPECT_EQ(back.looplen, c.loopType == 0 ? 0u : 300u);
        EXPECT_EQ(back.is16Bit(), c.sixteen);
        EXPECT_EQ(valuesOf(back), valuesOf(smp));
        // Saving loses nothing a second time: the loop is already a forward one and the rate
        // already fits the header.
        EXPECT_EQ(SampleLoaderIFF::valuesLost(back), 0) << "what came back keeps";
    }
}

TEST(SampleFileIFF, StereoBodiesHoldTheLeftSideThenTheRight)
{
    auto chan = [](zp_uint32 value) {
        Bytes c;
        putBE32(c, value);
        return c;
    };
    // The words have their low byte first, as the loader expects in a 16SV body, unlike the sizes
    // in the chunk headers.
    auto words = [](const V& values) {
        Bytes b;
        for (int v : values)
            put16(b, v);
        return b;
    };
    // A BODY chunk that declares `size` bytes, of which the file holds these.
    auto cutBody = [](Bytes file, zp_uint32 size, const Bytes& held) {
        // An empty chunk is added and its four size bytes are cut off again, so that a larger size
        // can be declared than the bytes that follow.
        chunk(file, "BODY", {});
        file.resize(file.size() - 4);
        putBE32(file, size);
        file.insert(file.end(), held.begin(), held.end());
        return file;
    };
    const Bytes plain = vhdr(3, 1, 2, 8363, 0, 0x10000);
    // The mix is half the sum, rounded down: -2 and -101 give -52. In the packed case each side
    // has its own two leading bytes, so the left starts at 10 and goes to 11 and 13, while the
    // right starts at -10. In the cut file the declared 8 bytes fix each side at 4 values, and the
    // right side ends in zeros.
    const struct
    {
        const char* what;
        Bytes file;
        int channels;
        V left, right, mix;
    } cases[] = {
        {"8SVX, CHAN 6", form("8SVX", {{"VHDR", plain}, {"CHAN", chan(6)}, {"BODY", {1, 2, 3, 0xFF, 0xFE, 0xFC}}}), 2,
         {1, 2, 3}, {-1, -2, -4}, {0, 0, -1}},
        {"16SV, CHAN 6", form("16SV", {{"VHDR", vhdr(0, 0, 0, 8363, 0, 0)}, {"CHAN", chan(6)},
                                       {"BODY", words({0x1234, -2, 100, -101})}}),
         2, {0x1234, -2}, {100, -101}, {(0x1234 + 100) >> 1, -52}},
        {"Fibonacci delta: each side packed on its own",
         form("8SVX", {{"VHDR", vhdr(0, 0, 0, 8363, 1, 0)}, {"CHAN", chan(6)}, {"BODY", {0, 10, 0x9A, 0, 0xF6, 0x76}}}),
         2, {11, 13}, {-11, -13}, {0, 0}},
        {"a one-shot part longer than each side pads both",
         form("8SVX", {{"VHDR", vhdr(4, 0, 0, 8363, 0, 0)}, {"CHAN", chan(6)}, {"BODY", {1, 2, 3, 4, 5, 6}}}), 2,
         {1, 2, 3, 0}, {4, 5, 6, 0}, {2, 3, 4, 0}},
        {"a file that ends inside the right side",
         cutBody(form("8SVX", {{"VHDR", vhdr(0, 0, 0, 8363, 0, 0)}, {"CHAN", chan(6)}}), 8, {1, 2, 3, 4, 5, 6}), 2,
         {1, 2, 3, 4}, {5, 6, 0, 0}, {3, 4, 1, 2}},
        {"CHAN 2: the left side alone, mono",
         form("8SVX", {{"VHDR", plain}, {"CHAN", chan(2)}, {"BODY", {1, 2, 3, 4}}}), 1, {1, 2, 3, 4}, {}, {}},
        {"CHAN 4: the right side alone, mono",
         form("8SVX", {{"VHDR", plain}, {"CHAN", chan(4)}, {"BODY", {1, 2, 3, 4}}}), 1, {1, 2, 3, 4}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Song s;
        ASSERT_TRUE(s.file.write(c.file));
        SampleLoaderGeneric g(s.file.path(), *s.m);
        ASSERT_EQ(g.getNumChannels(), c.channels);
        if (c.channels == 1) {
            // With one side there is nothing to choose from, so each channel number gives the same
            // sound.
            for (int channel : {-1, 0, 1}) {
                ASSERT_EQ(s.load<SampleLoaderIFF>(c.file, channel), 0);
                EXPECT_EQ(s.values(), c.left) << "channel " << channel << " of a mono file";
            }
            continue;
        }
        EXPECT_STREQ(g.getChannelName(0), "Left");
        EXPECT_STREQ(g.getChannelName(1), "Right");
        EXPECT_STREQ(g.getChannelName(2), "");
        const struct
        {
            int channel;
            const V& values;
        } sides[] = {{0, c.left}, {1, c.right}, {-1, c.mix}};
        for (const auto& side : sides) {
            g.preferredSampleName = "both";
            // The slot is the channel plus one, so the mix goes to slot 0, the left side to 1 and
            // the right side to 2.
            ASSERT_EQ(g.loadSample(side.channel + 1, side.channel), 0);
            const TXMSample& smp = s.m->smp[side.channel + 1];
            EXPECT_EQ(s.values(side.channel + 1), side.values) << "channel " << side.channel;
            EXPECT_STREQ(smp.name, "both");
        }
    }
    // Loop points and volume are each side's.
    Song s;
    // The right side is loaded because it starts in the middle of the body, yet its loop still has
    // to count from its own first value.
    ASSERT_EQ(s.load<SampleLoaderIFF>(cases[0].file, 1), 0);
    EXPECT_EQ(s.m->smp[0].samplen, 3u);
    EXPECT_EQ(s.m->smp[0].loopstart, 1u);
    EXPECT_EQ(s.m->smp[0].looplen, 2u);
    EXPECT_EQ(s.m->smp[0].type, 1);
    EXPECT_EQ(s.m->smp[0].vol, 255);
    // The body of a stereo file the file holds nothing of the right side of is damaged.
    setSampleData(*s.m, 0, {7, 8});
    // Of the declared 8 bytes the 4 held are all of the left side. With two more, as in the cut
    // file above, the load succeeds and pads.
    EXPECT_EQ(s.load<SampleLoaderIFF>(
                  cutBody(form("8SVX", {{"VHDR", plain}, {"CHAN", chan(6)}}), 8, {1, 2, 3, 4})),
              Results::Unsupported);
    EXPECT_EQ(s.values(), (V{7, 8}));
}

// The CHAN chunk's bits name the sides the body holds one after another; sox
// counts them so (and writes 15 for four). A body of more sides than two is
// refused as a WAV file of as many is, not read as one long mono sound.
TEST(SampleFileIFF, ChanChunkCountsTheSides)
{
    auto chan = [](zp_uint32 value) {
        Bytes c;
        putBE32(c, value);
        return c;
    };
    // Only the low four bits count, and at least one side is assumed. So 0 and 16 give 1, 30 is
    // taken as 14 and gives 3, and 255 gives 4.
    const struct
    {
        zp_uint32 value;
        int sides;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}, {3, 2}, {6, 2}, {12, 2},
                 {7, 3}, {14, 3}, {30, 3}, {15, 4}, {255, 4}};
    const Bytes body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const char* type : {"8SVX", "16SV"}) {
        for (const auto& c : cases) {
            const std::string what = std::string(type) + ", CHAN " + std::to_string(c.value);
            Song s;
            const Bytes file = form(type, {{"VHDR", vhdr(0, 0, 0, 8363, 0, 0x10000)}, {"CHAN", chan(c.value)},
                                           {"BODY", body}});
            ASSERT_TRUE(s.file.write(file)) << what;
            SampleLoaderGeneric g(s.file.path(), *s.m);
            setSampleData(*s.m, 0, {7, 8});
            const bool taken = c.sides <= 2;
            EXPECT_EQ(g.getNumChannels(), taken ? c.sides : 0) << what;
            EXPECT_EQ(g.loadSample(0, 0), taken ? 0 : Results::Unsupported) << what;
            // The 16 bytes of body give 16 values for mono 8SVX, 8 for stereo 8SVX or mono 16SV,
            // and 4 for stereo 16SV. A refused file leaves the two values set above.
            const size_t bytesPerFrame = (strcmp(type, "16SV") == 0 ? 2 : 1) * (taken ? c.sides : 1);
            EXPECT_EQ(s.values().size(), taken ? body.size() / bytesPerFrame : 2u) << what;
            if (!taken) {
                EXPECT_EQ(s.values(), (V{7, 8})) << what << ": the slot keeps its sample";
            }
        }
    }
}

TEST(SampleFileAll, FailedLoadsKeepTheOldSample)
{
    const Bytes files[] = {
        form("AIFF", {{"COMM", comm(1, 2, 8, 8000)}, {"SSND", ssnd({1, 2})}}),
        form("8SVX", {{"VHDR", vhdr(0, 0, 0, 8363, 0, 0)}, {"BODY", {1, 2}}}),
        Bytes{1, 2, 3},
    };
    for (const Bytes& file : files) {
        Song s;
        setSampleData(*s.m, 0, {7, 8});
        std::vector<zp_ubyte*> filler;
        // Blocks are taken until the module gives no more, so even the two well-formed files must
        // fail for want of sample memory.
        while (zp_ubyte* p = s.m->allocSampleMem(0))
            filler.push_back(p);
        ASSERT_TRUE(s.file.write(file));
        SampleLoaderGeneric g(s.file.path(), *s.m);
        EXPECT_EQ(g.loadSample(0, -1), Results::Corrupt);
        // The old values survive only if the loader gets its new memory before it lets go of the
        // old sample.
        EXPECT_EQ(s.values(), (V{7, 8}));
        // The blocks are given back while the module that handed them out still exists.
        for (zp_ubyte* p : filler)
            s.m->freeSampleMem(p);
    }
}
