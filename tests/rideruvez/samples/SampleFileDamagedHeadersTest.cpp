// Files whose header names WAV, AIFF or IFF but whose chunks are missing,
// refused or empty: the front refuses them with the reader's -8 and the slot
// keeps its sample; the raw reader never takes their header bytes as sound.
// Files that hold no sound, whatever their header declares, sox's own among
// them, are refused the same way by every reader, for every channel choice.
#include "samples/SampleLoaderALL.h"
#include "samples/SampleLoaderGeneric.h"

#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zt_formats;
using zt_test::TempFile;

namespace {

// A list of pairs rather than a map, since the order of chunks and repeated ids matter here: some
// cases put "data" before "fmt " or give two "data" chunks.
typedef std::vector<std::pair<const char*, Bytes>> Chunks;

// Takes exactly four characters and no terminator, so shorter ids must be padded in the literal,
// as in "fmt ".
Bytes id(const char* text)
{
    return Bytes(text, text + 4);
}

// The left side is taken by value and grown, so the caller's bytes stay as they were and calls can
// be chained.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// RIFF chunks are little-endian, IFF ones big-endian; both pad to even sizes.
Bytes container(const char* magic, const char* form, const Chunks& chunks, bool bigEndian)
{
    // The form type belongs to the body, so the outer size counts it. A 16-byte "fmt " and a
    // 4-byte "data" chunk give 4 + 24 + 12 = 40.
    Bytes body = id(form);
    for (const auto& c : chunks) {
        body = body + id(c.first);
        // The size written is the payload's own, without the pad byte. Three data bytes declare 3
        // but take up 8 + 4 = 12 in the file, and only the outer size includes the pad.
        bigEndian ? putBE32(body, (zp_uint32)c.second.size()) : put32(body, (zp_uint32)c.second.size());
        body = body + c.second;
        if (c.second.size() & 1)
            body.push_back(0);
    }
    // The outer header is built last because its size is known only once the body is complete. It
    // leaves out its own eight bytes, so a file is body size + 8 long.
    Bytes b = id(magic);
    bigEndian ? putBE32(b, (zp_uint32)body.size()) : put32(b, (zp_uint32)body.size());
    return b + body;
}

Bytes riff(const Chunks& chunks)
{
    return container("RIFF", "WAVE", chunks, false);
}
Bytes form(const char* type, const Chunks& chunks)
{
    return container("FORM", type, chunks, true);
}

// The 16-byte payload of a "fmt " chunk, with byte rate and frame size derived from the arguments:
// fmt(1, 2, 16) gives 32000 and 4. Division drops fractions, so 4-bit mono has a frame size of 0
// and 12-bit mono one of 1. Nothing is checked, which lets the cases ask for 0 channels or odd
// widths.
Bytes fmt(int tag, int channels, int bits)
{
    Bytes f;
    put16(f, tag);
    put16(f, channels);
    put32(f, 8000);
    put32(f, 8000 * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return f;
}

// A chunk header at the very end of the file: it declares `size` bytes of
// which none follow.
Bytes declaredOnly(Bytes file, const char* chunk, zp_uint32 size, bool bigEndian)
{
    // The container's size was written before this header is added, so it does not cover it. With
    // one 16-byte "fmt " chunk the RIFF size says 28, while the file is 44 bytes long.
    file = file + id(chunk);
    bigEndian ? putBE32(file, size) : put32(file, size);
    return file;
}

// A COMM payload: 18 bytes for AIFF, or 24 with a compression id, which AIFC needs. The two zeros
// after the id are an empty name and its pad byte. The frame count is free of what SSND holds, so
// cases can make the two disagree.
Bytes comm(int channels, zp_uint32 frames, int bits, const char* compression = nullptr)
{
    Bytes c;
    putBE16(c, channels);
    putBE32(c, frames);
    putBE16(c, bits);
    // 8000 Hz as an 80-bit extended number.
    putBE16(c, 16383 + 12);
    // The mantissa has its leading 1 in the top bit. The highest bit of 8000 is bit 12, hence the
    // exponent of 12 above and the shift by 19 to reach bit 31. The result, 4194304000, fits only
    // an unsigned 32-bit value.
    putBE32(c, 8000u << 19);
    putBE32(c, 0);
    if (compression)
        c = c + id(compression) + Bytes{0, 0};
    return c;
}

// The eight zeros are the offset and block size fields that precede the sound. So ssnd({}) is a
// chunk of eight bytes, not an empty one, and a reader must subtract them to see that no frame is
// there.
Bytes ssnd(const Bytes& frames)
{
    return Bytes(8, 0) + frames;
}

// A VHDR payload whose fields add up to 20 bytes: three counts, the rate, one octave, the
// compression and a volume of 1.0 in 16.16 fixed point. oneShot is the only count set, so it alone
// is the declared length.
Bytes vhdr(zp_uint32 oneShot, int compression, size_t size = 20)
{
    Bytes v;
    putBE32(v, oneShot);
    putBE32(v, 0);
    putBE32(v, 0);
    putBE16(v, 8363);
    v.push_back(1);
    v.push_back((zp_ubyte)compression);
    putBE32(v, 0x10000);
    // A size below 20 cuts the end off: 18 loses the last two bytes of the volume and leaves the
    // compression byte in place.
    v.resize(size);
    return v;
}

// The cases pass 6, which stands for a stereo file; the BODY then holds one whole side after the
// other.
Bytes chan(zp_uint32 value)
{
    Bytes c;
    putBE32(c, value);
    return c;
}

// A file sox writes without a frame: "-n ... trim 0 0".
Bytes soxWithoutFrames(const std::string& ext, int channels, int bits)
{
    // sox picks the format from the extension, so ext decides what is written. The bytes are
    // returned by value because the file belongs to f, which ends with this function.
    TempFile f(ext);
    run("sox -V1 -n -r 8000 -c " + std::to_string(channels) + " -b " + std::to_string(bits) + " '" + f.path() +
        "' trim 0 0 2>&1");
    return f.read();
}

} // namespace

// Each case gets a fresh module whose slot 3 has values and settings of its own, then a load that
// must fail without touching them. All files are named ".smp", so the extension gives no hint of
// the format and only the contents can.
TEST(SampleFileDamagedHeaders, RefusedWithTheReadersErrorAndTheSlotKept)
{
    const Bytes pcm = {1, 2, 3, 4};
    // Spelled out by hand because fmt() writes its fields little-endian; here 8000 Hz is
    // 0x00001F40 with the high byte first.
    const Bytes riffx = {'R', 'I', 'F', 'X', 0, 0, 0, 36, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 16,
                         0, 1, 0, 1, 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 0, 1, 0, 8,
                         'd', 'a', 't', 'a', 0, 0, 0, 4, 1, 2, 3, 4};
    // Most cases break one thing and keep the rest plausible, so that the refusal has one cause.
    // The data chunk shorter than a frame has 3 bytes where stereo 16-bit needs 4; container()
    // adds a pad byte, so a reader counting the pad as sound would find a whole frame.
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"RIFF WAVE, then junk without a fmt chunk",
         Bytes{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 0x13, 0x37, 0xC0, 0xDE, 0xFF, 0xEE, 0xDD, 0xCC}},
        {"RIFF WAVE and nothing more", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"WAV: a fmt chunk of 14 bytes", riff({{"fmt ", Bytes(14, 1)}, {"data", pcm}})},
        {"WAV: ADPCM", riff({{"fmt ", fmt(2, 1, 4)}, {"data", pcm}})},
        {"WAV: 3 channels", riff({{"fmt ", fmt(1, 3, 16)}, {"data", pcm}})},
        {"WAV: 0 channels", riff({{"fmt ", fmt(1, 0, 16)}, {"data", pcm}})},
        {"WAV: 12 bits", riff({{"fmt ", fmt(1, 1, 12)}, {"data", pcm}})},
        {"WAV: no data chunk", riff({{"fmt ", fmt(1, 1, 8)}})},
        {"WAV: the data chunk before the fmt chunk", riff({{"data", pcm}, {"fmt ", fmt(1, 1, 8)}})},
        {"WAV: a data chunk the file holds none of", declaredOnly(riff({{"fmt ", fmt(1, 1, 16)}}), "data", 1000, false)},
        {"WAV: a data chunk shorter than one frame", riff({{"fmt ", fmt(1, 2, 16)}, {"data", {1, 2, 3}}})},
        {"RIFX: big-endian WAV", riffx},
        {"FORM AIFF and nothing inside", form("AIFF", {})},
        {"AIFF: no SSND chunk", form("AIFF", {{"COMM", comm(1, 4, 8)}})},
        {"AIFF: no COMM chunk", form("AIFF", {{"SSND", ssnd(pcm)}})},
        {"AIFF: 0 channels", form("AIFF", {{"COMM", comm(0, 4, 8)}, {"SSND", ssnd(pcm)}})},
        {"AIFF: 6 channels", form("AIFF", {{"COMM", comm(6, 1, 8)}, {"SSND", ssnd(Bytes(6, 1))}})},
        {"AIFF: 24 bits", form("AIFF", {{"COMM", comm(1, 1, 24)}, {"SSND", ssnd({1, 2, 3})}})},
        {"AIFF: a COMM chunk cut after the channels", form("AIFF", {{"COMM", {0, 1}}, {"SSND", ssnd(pcm)}})},
        {"AIFF: frames announced, none in SSND", form("AIFF", {{"COMM", comm(1, 4, 8)}, {"SSND", ssnd({})}})},
        {"AIFC without FVER", form("AIFC", {{"COMM", comm(1, 4, 8, "NONE")}, {"SSND", ssnd(pcm)}})},
        {"FORM 8SVX and nothing inside", form("8SVX", {})},
        {"8SVX: no BODY chunk", form("8SVX", {{"VHDR", vhdr(4, 0)}})},
        {"8SVX: no VHDR chunk", form("8SVX", {{"BODY", pcm}})},
        {"8SVX: the BODY before the VHDR", form("8SVX", {{"BODY", pcm}, {"VHDR", vhdr(4, 0)}})},
        {"8SVX: a VHDR of 18 bytes", form("8SVX", {{"VHDR", vhdr(4, 0, 18)}, {"BODY", pcm}})},
        {"8SVX: compression 3", form("8SVX", {{"VHDR", vhdr(4, 3)}, {"BODY", pcm}})},
        {"8SVX: a BODY the file holds none of", declaredOnly(form("8SVX", {{"VHDR", vhdr(1000, 0)}}), "BODY", 1000, true)},
        {"16SV: delta compressed", form("16SV", {{"VHDR", vhdr(4, 1)}, {"BODY", pcm}})},
    };

    for (const auto& c : cases) {
        auto m = std::make_unique<XModule>();
        m->createEmptySong();
        setSampleData(*m, 3, {5, 6, 7, 8, 9});
        TXMSample& s = m->smp[3];
        std::memcpy(s.name, "old", 4);
        s.vol = 40;
        s.pan = 30;
        s.relnote = 5;
        // Taken after the last setup line, so any difference found below was made by the load.
        const TXMSample before = s;

        TempFile file(".smp");
        // A failed ASSERT ends the whole test, while the EXPECTs below let the remaining cases
        // run; the label tells which case it was.
        ASSERT_TRUE(file.write(c.file)) << c.what;
        SampleLoaderGeneric g(file.path(), *m);
        // A name that differs from "old" reveals a loader that renames the slot before it finds
        // out that the file is no good.
        g.preferredSampleName = "new";
        EXPECT_EQ(g.loadSample(3, -1), Results::Unsupported) << c.what;
        EXPECT_EQ(s.sample, before.sample) << c.what;
        // Reads the sound back as well, since a load could overwrite it in place and leave the
        // record unchanged.
        EXPECT_EQ(valuesOf(s), (std::vector<int>{5, 6, 7, 8, 9})) << c.what;
        // The name is compared over its full field, so bytes changed behind the terminator count
        // too.
        EXPECT_TRUE(s.samplen == before.samplen && s.loopstart == before.loopstart && s.looplen == before.looplen &&
                    s.type == before.type && s.flags == before.flags && s.vol == before.vol && s.pan == before.pan &&
                    s.relnote == before.relnote && s.finetune == before.finetune &&
                    std::memcmp(s.name, before.name, sizeof s.name) == 0)
            << c.what << ": the record as it was";
        // Asks the raw reader directly, because the generic loader's refusal alone would not show
        // that the raw reader turned the file down.
        EXPECT_FALSE(SampleLoaderALL(file.path(), *m).identifySample()) << c.what << ": no raw data";
        // Still a sample file: a drop of it goes the way of a sample load,
        // which says why it fails.
        EXPECT_TRUE(SampleLoaderGeneric(file.path()).identifySample()) << c.what;
    }
}

// The other side of the rule: contents without a recognised header load whole as signed 8-bit
// values, header bytes included. The last case marks the border: at 11 bytes the form type is
// incomplete and the file is raw, while the 12 bytes of "RIFF WAVE and nothing more" above are
// refused.
TEST(SampleFileDamagedHeaders, OtherFilesAreStillRawData)
{
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
        {"RIFF of another form", Bytes{'R', 'I', 'F', 'F', 8, 0, 0, 0, 'A', 'V', 'I', ' ', 1, 2, 3, 4, 5, 6, 7, 8}},
        {"FORM of a picture", form("ILBM", {{"BMHD", Bytes(20, 1)}})},
        {"RIFF WAVE cut inside its form type", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}},
    };
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    for (const auto& c : cases) {
        TempFile file(".smp");
        ASSERT_TRUE(file.write(c.file)) << c.what;
        SampleLoaderGeneric g(file.path(), *m);
        ASSERT_EQ(g.loadSample(2, -1), 0) << c.what;
        std::vector<int> bytes;
        // The cast gives the signed reading of a byte, so 0xFF would be wanted as -1, not 255.
        for (zp_ubyte b : c.file)
            bytes.push_back((signed char)b);
        EXPECT_EQ(valuesOf(m->smp[2]), bytes) << c.what;
    }
    // A file that cannot be opened stays the raw reader's refusal.
    SampleLoaderGeneric missing("/nonexistent/x.wav", *m);
    // The .wav extension makes no difference to the error when there is no file to read.
    EXPECT_EQ(missing.loadSample(2, -1), Results::Unsupported);
}

// Here the headers can be read and the channel count is reported, but no complete frame follows.
// Every channel choice must therefore fail, not just the default one.
TEST(SampleFileWithoutSound, RefusedByEveryReaderAndTheSlotKept)
{
    const bool sox = haveTool("sox");
    struct Case
    {
        std::string what;
        Bytes file;
        // What getNumChannels() must report, and also the upper bound of the channel loop.
        int channels;
    };
    // A vector, so that the sox cases can be appended. A delta-packed BODY opens with two bytes a
    // side that end in the start value, so {0, 5} holds no deltas and {0, 5, 0, 7} none on either
    // side. A 16SV value takes two bytes; the lone 7 is followed by a pad byte that must not
    // complete it.
    std::vector<Case> cases = {
        {"WAV: an empty data chunk", riff({{"fmt ", fmt(1, 1, 16)}, {"data", {}}}), 1},
        {"WAV: two empty data chunks", riff({{"fmt ", fmt(1, 1, 8)}, {"data", {}}, {"data", {}}}), 1},
        {"WAV stereo: an empty data chunk", riff({{"fmt ", fmt(1, 2, 16)}, {"data", {}}}), 2},
        {"AIFF: COMM says 0 frames", form("AIFF", {{"COMM", comm(1, 0, 8)}, {"SSND", ssnd({})}}), 1},
        {"AIFF: 0 frames, and sound bytes after all",
         form("AIFF", {{"COMM", comm(1, 0, 16)}, {"SSND", ssnd({1, 2, 3, 4})}}), 1},
        {"AIFF stereo: 0 frames", form("AIFF", {{"COMM", comm(2, 0, 16)}, {"SSND", ssnd({})}}), 2},
        {"8SVX: frames declared, the BODY empty", form("8SVX", {{"VHDR", vhdr(1000, 0)}, {"BODY", {}}}), 1},
        {"8SVX: 0 frames", form("8SVX", {{"VHDR", vhdr(0, 0)}, {"BODY", {}}}), 1},
        {"8SVX stereo: frames declared, the BODY empty",
         form("8SVX", {{"VHDR", vhdr(500, 0)}, {"CHAN", chan(6)}, {"BODY", {}}}), 2},
        {"8SVX Fibonacci delta: an empty BODY", form("8SVX", {{"VHDR", vhdr(100, 1)}, {"BODY", {}}}), 1},
        {"8SVX Fibonacci delta: only the start value", form("8SVX", {{"VHDR", vhdr(100, 1)}, {"BODY", {0, 5}}}),
         1},
        {"8SVX exponential delta, stereo: each side only its start value",
         form("8SVX", {{"VHDR", vhdr(0, 2)}, {"CHAN", chan(6)}, {"BODY", {0, 5, 0, 7}}}), 2},
        {"16SV: frames declared, the BODY empty", form("16SV", {{"VHDR", vhdr(2000, 0)}, {"BODY", {}}}), 1},
        {"16SV: a BODY of one byte", form("16SV", {{"VHDR", vhdr(0, 0)}, {"BODY", {7}}}), 1},
        {"16SV: a BODY of one byte, 2000 declared", form("16SV", {{"VHDR", vhdr(2000, 0)}, {"BODY", {7}}}), 1},
        {"16SV stereo: one byte a side", form("16SV", {{"VHDR", vhdr(0, 0)}, {"CHAN", chan(6)}, {"BODY", {7, 8}}}),
         2},
        {"raw: an empty file", {}, 1},
    };
    // Without sox the test still runs on the handmade files above instead of being skipped.
    if (sox) {
        cases.push_back({"sox: WAV of 16 bits", soxWithoutFrames(".wav", 1, 16), 1});
        cases.push_back({"sox: stereo WAV of 8 bits", soxWithoutFrames(".wav", 2, 8), 2});
        cases.push_back({"sox: AIFF", soxWithoutFrames(".aiff", 1, 8), 1});
        cases.push_back({"sox: stereo AIFC", soxWithoutFrames(".aifc", 2, 16), 2});
        cases.push_back({"sox: 8SVX", soxWithoutFrames(".8svx", 1, 8), 1});
        cases.push_back({"sox: stereo 8SVX", soxWithoutFrames(".8svx", 2, 8), 2});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.what.compare(0, 4, "sox:") == 0) {
            // More than the 12 bytes of container header must be there. If sox had failed, an
            // empty file would be refused as well and a mono case would pass without testing
            // anything.
            ASSERT_GT(c.file.size(), 12u) << "sox wrote the file";
        }
        TempFile file(".smp");
        ASSERT_TRUE(file.write(c.file));
        auto m = std::make_unique<XModule>();
        m->createEmptySong();
        ASSERT_EQ(SampleLoaderGeneric(file.path(), *m).getNumChannels(), c.channels);
        setSampleData(*m, 3, {5, 6, 7, 8, 9});
        TXMSample& s = m->smp[3];
        s.type |= 1;
        // The loop covers values 1 and 2 of the five, so a loader that resets or clamps it is
        // noticed.
        s.loopstart = 1;
        s.looplen = 2;
        std::memcpy(s.name, "old", 4);
        s.vol = 40;
        s.pan = 30;
        s.flags = 0;
        s.relnote = 5;
        s.finetune = -3;
        const TXMSample before = s;

        // Mono files are tried with -1 and 0, stereo ones with -1, 0 and 1. The slot is not set up
        // again in between, as each refusal must leave it as it was.
        for (int channel = -1; channel < c.channels; channel++) {
            SampleLoaderGeneric g(file.path(), *m);
            g.preferredSampleName = "new";
            EXPECT_EQ(g.loadSample(3, channel), Results::Unsupported) << "channel " << channel;
            EXPECT_EQ(s.sample, before.sample);
            EXPECT_EQ(valuesOf(s), (std::vector<int>{5, 6, 7, 8, 9}));
            EXPECT_TRUE(s.samplen == before.samplen && s.loopstart == before.loopstart &&
                        s.looplen == before.looplen && s.type == before.type && s.flags == before.flags &&
                        s.vol == before.vol && s.pan == before.pan && s.relnote == before.relnote &&
                        s.finetune == before.finetune && std::memcmp(s.name, before.name, sizeof s.name) == 0)
                << "the record as it was, channel " << channel;
        }
    }
}
