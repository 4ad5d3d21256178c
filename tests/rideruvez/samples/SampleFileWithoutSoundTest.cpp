// Sample files that hold no sound, whatever their header declares: every
// reader refuses them with -8, for every channel choice, and the slot keeps
// its sample as it was. Files sox writes without a frame, and made ones.
#include "samples/SampleLoaderGeneric.h"

#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zt_formats;
using zt_test::TempFile;

namespace {

typedef std::vector<std::pair<const char*, Bytes>> Chunks;

// Takes exactly four characters and leaves out the terminator, so a shorter text must not be
// passed.
Bytes id(const char* text)
{
    return Bytes(text, text + 4);
}

// The left side is taken by value and extended, which lets a case build a chunk's content in one
// expression, such as a header followed by sound bytes.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The byte order applies to the size fields alone; chunk contents must arrive in the right order
// already. The body comes first because the outer size is its length.
Bytes container(const char* magic, const char* form, const Chunks& chunks, bool bigEndian)
{
    Bytes body = id(form);
    for (const auto& c : chunks) {
        body = body + id(c.first);
        bigEndian ? putBE32(body, (zp_uint32)c.second.size()) : put32(body, (zp_uint32)c.second.size());
        body = body + c.second;
        // The pad byte counts in the container's size but not in the chunk's own.
        if (c.second.size() & 1)
            body.push_back(0);
    }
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

// PCM at a fixed 8000 Hz: 2 channels of 16 bits give 32000 bytes a second and 4 bytes a frame.
Bytes fmt(int channels, int bits)
{
    Bytes f;
    put16(f, 1);
    put16(f, channels);
    put32(f, 8000);
    put32(f, 8000 * channels * bits / 8);
    put16(f, channels * bits / 8);
    put16(f, bits);
    return f;
}

// The frame count is whatever the caller declares and need not match the SSND chunk, so a case can
// declare 0 frames and still carry sound bytes.
Bytes comm(int channels, zp_uint32 frames, int bits)
{
    Bytes c;
    putBE16(c, channels);
    putBE32(c, frames);
    putBE16(c, bits);
    // 8000 Hz as an 80-bit extended number.
    putBE16(c, 16383 + 12);
    // The exponent is 12 because 8000 lies between 4096 and 8192. This format stores the leading
    // one bit, so the 13-bit number is shifted by 19 to bring that bit to the top of the upper
    // word; the lower word is zero.
    putBE32(c, 8000u << 19);
    putBE32(c, 0);
    return c;
}

// The declared length is independent of the BODY, which is how a header can promise 1000 frames
// over nothing. Compression 0 is plain, 1 Fibonacci delta and 2 exponential delta.
Bytes vhdr(zp_uint32 oneShot, int compression)
{
    Bytes v;
    putBE32(v, oneShot);
    putBE32(v, 0);
    putBE32(v, 0);
    putBE16(v, 8363);
    v.push_back(1);
    v.push_back((zp_ubyte)compression);
    putBE32(v, 0x10000);
    return v;
}

Bytes chan(zp_uint32 value)
{
    Bytes c;
    putBE32(c, value);
    return c;
}

// A file sox writes without a frame: "-n ... trim 0 0".
Bytes soxWithoutFrames(const std::string& ext, int channels, int bits)
{
    TempFile f(ext);
    // sox picks the format by the extension of the path. A failed run is not noticed here but by
    // the size check in the test.
    run("sox -V1 -n -r 8000 -c " + std::to_string(channels) + " -b " + std::to_string(bits) + " '" + f.path() +
        "' trim 0 0 2>&1");
    return f.read();
}

} // namespace

TEST(SampleFileWithoutSound, RefusedByEveryReaderAndTheSlotKept)
{
    const bool sox = haveTool("sox");
    struct Case
    {
        std::string what;
        Bytes file;
        // Channels the header declares. It is both the expected count and the bound of the loop
        // over channel choices.
        int channels;
    };
    // The delta cases hold two bytes a side, the second being the start value, and no packed
    // differences follow, so no sample comes out. The 16SV cases with one byte a side hold half a
    // sample, which counts as none.
    std::vector<Case> cases = {
        {"WAV: an empty data chunk", riff({{"fmt ", fmt(1, 16)}, {"data", {}}}), 1},
        {"WAV: two empty data chunks", riff({{"fmt ", fmt(1, 8)}, {"data", {}}, {"data", {}}}), 1},
        {"WAV stereo: an empty data chunk", riff({{"fmt ", fmt(2, 16)}, {"data", {}}}), 2},
        {"AIFF: COMM says 0 frames", form("AIFF", {{"COMM", comm(1, 0, 8)}, {"SSND", Bytes(8, 0)}}), 1},
        {"AIFF: 0 frames, and sound bytes after all",
         form("AIFF", {{"COMM", comm(1, 0, 16)}, {"SSND", Bytes(8, 0) + Bytes{1, 2, 3, 4}}}), 1},
        {"AIFF stereo: 0 frames", form("AIFF", {{"COMM", comm(2, 0, 16)}, {"SSND", Bytes(8, 0)}}), 2},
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
        {"16SV stereo: one byte a side", form("16SV", {{"VHDR", vhdr(0, 0)}, {"CHAN", chan(6)}, {"BODY", {7, 8}}}),
         2},
        {"raw: an empty file", {}, 1},
    };
    // Without the tool the made files above are still tested.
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
        // A tool that failed would leave an empty file, which is refused too and would pass for
        // the wrong reason. More than 12 bytes means there is something behind the container
        // header. Made cases are exempt, as one of them is empty on purpose.
        if (c.what.compare(0, 4, "sox:") == 0) {
            ASSERT_GT(c.file.size(), 12u) << "sox wrote the file";
        }
        // One extension for all formats, so the reader has to be chosen by content.
        TempFile file(".smp");
        ASSERT_TRUE(file.write(c.file));
        auto m = std::make_unique<XModule>();
        m->createEmptySong();
        ASSERT_EQ(SampleLoaderGeneric(file.path(), *m).getNumChannels(), c.channels);
        // The sample goes in first and its record fields are set afterwards, to values that a
        // successful load would replace.
        setSampleData(*m, 3, {5, 6, 7, 8, 9});
        TXMSample& s = m->smp[3];
        s.type |= 1;
        s.loopstart = 1;
        s.looplen = 2;
        std::memcpy(s.name, "old", 4);
        s.vol = 40;
        s.pan = 30;
        s.flags = 0;
        s.relnote = 5;
        s.finetune = -3;
        // The copy shares the data pointer with the slot, so it cannot reveal changed sound data;
        // the values are compared separately below.
        const TXMSample before = s;

        // Starts at -1 for the mix, then takes the sides one by one. The slot is not restored
        // between passes, so damage done by one choice also fails the next.
        for (int channel = -1; channel < c.channels; channel++) {
            SampleLoaderGeneric g(file.path(), *m);
            // A name written before the refusal would show up in the record comparison.
            g.preferredSampleName = "new";
            EXPECT_EQ(g.loadSample(3, channel), Results::Unsupported) << "channel " << channel;
            EXPECT_EQ(s.sample, before.sample);
            EXPECT_EQ(valuesOf(s), (std::vector<int>{5, 6, 7, 8, 9}));
            // The name is compared over its whole array, including what lies behind the
            // terminator.
            EXPECT_TRUE(s.samplen == before.samplen && s.loopstart == before.loopstart &&
                        s.looplen == before.looplen && s.type == before.type && s.flags == before.flags &&
                        s.vol == before.vol && s.pan == before.pan && s.relnote == before.relnote &&
                        s.finetune == before.finetune && std::memcmp(s.name, before.name, sizeof s.name) == 0)
                << "the record as it was, channel " << channel;
        }
    }
}
