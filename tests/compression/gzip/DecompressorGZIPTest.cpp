/*
 * Builds gzip data in memory with zlib, or takes it from the gzip program and the corpus, and
 * checks that DecompressorGZIP recognises and unpacks it. The usual path is gzipOf for the bytes,
 * input to put them in a file, identify on the kind itself, then unpack and a byte comparison with
 * the source. Damaged, cut and oversized data take the same path but must end in failure. Tests
 * that need the corpus or the gzip program skip themselves, or that part, when it is absent.
 */
#include "support/ArchiveTestSupport.h"
#include "support/Corpus.h"

#include "gzip/DecompressorGZIP.h"
#include "module/XMFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <zlib.h>

using namespace zt_test;

namespace {

// What a gzip header may carry besides the deflate method (RFC 1952 flags).
struct HeaderFields
{
    // With all five left false, zlib writes the bare ten-byte header with a flags byte of 0.
    bool name = false;
    bool comment = false;
    bool extra = false;
    bool headerCrc = false;
    bool text = false;
};

// gzip data of `bytes` with the header fields asked for.
Bytes gzipOf(const Bytes& bytes, const HeaderFields& fields)
{
    z_stream z = {};
    // Adding 16 to the window bits of 15 asks zlib for a gzip wrapper instead of a zlib one;
    // deflateSetHeader is refused without it.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // zlib keeps pointers to this struct and to the arrays below and reads them only while deflate
    // writes the header, so they must all live until that call returns.
    gz_header header = {};
    char name[] = "song.mod";
    char comment[] = "packed for a test";
    // One extra subfield: a two-byte id, the length 2 in little-endian order, then two bytes of
    // data.
    unsigned char extra[] = {'Z', 'T', 2, 0, 1, 2};
    if (fields.name)
        header.name = reinterpret_cast<Bytef*>(name);
    if (fields.comment)
        header.comment = reinterpret_cast<Bytef*>(comment);
    if (fields.extra) {
        header.extra = extra;
        header.extra_len = sizeof extra;
    }
    header.hcrc = fields.headerCrc;
    header.text = fields.text;
    header.os = 3;
    deflateSetHeader(&z, &header);
    // A single Z_FINISH call has to write the whole stream, so the buffer covers the worst case in
    // advance. The bound is asked for after the header is set, so that it can count the header
    // fields; total_out then trims the excess.
    Bytes out(deflateBound(&z, bytes.size()) + 64);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = (uInt)bytes.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes gzipOf(const Bytes& bytes, bool storeName)
{
    HeaderFields fields;
    fields.name = storeName;
    return gzipOf(bytes, fields);
}

class GzipKind : public ArchiveTest
{
};

} // namespace

// Every valid header is recognised, whatever its flags: with a stored name
// or without one (gzip -n, anything piped through gzip), with a comment, an
// extra field, a header CRC or the text flag.
TEST_F(GzipKind, EveryValidHeaderIsRecognised)
{
    const Bytes module = makeModule(30000);
    struct Case
    {
        const char* name;
        HeaderFields fields;
        // The expected fourth byte of the file. Text is 0x01, header CRC 0x02, extra 0x04, name
        // 0x08 and comment 0x10, so all five together give 0x1F.
        unsigned char flags;
    };
    HeaderFields named, comment, extra, headerCrc, text, all;
    named.name = true;
    comment.comment = true;
    extra.extra = true;
    headerCrc.headerCrc = true;
    text.text = true;
    all = {true, true, true, true, true};
    const Case cases[] = {{"named", named, 0x08}, {"unnamed", HeaderFields(), 0x00}, {"comment", comment, 0x10},
                          {"extra", extra, 0x04}, {"hcrc", headerCrc, 0x02},          {"text", text, 0x01},
                          {"all", all, 0x1F}};
    for (const Case& c : cases) {
        const Bytes packed = gzipOf(module, c.fields);
        // Checks the packer first, so that a later failure points to the decompressor and not to a
        // header lacking its field.
        ASSERT_EQ(packed[3], c.flags) << c.name;
        const std::string path = input(std::string(c.name) + ".gz", packed);
        DecompressorGZIP kind{KwString(path.c_str())};
        EXPECT_TRUE(kind.identify()) << c.name;
        Bytes out;
        ASSERT_TRUE(unpack(path, out)) << c.name;
        EXPECT_TRUE(out == module) << c.name;
    }

    // What gzip itself writes without a name.
    if (haveProgram("gzip")) {
        input("song.mod", module);
        ASSERT_EQ(std::system(("gzip -n -k " + shellQuoted(inputPath("song.mod"))).c_str()), 0);
        const Bytes written = readBytes(inputPath("song.mod.gz"));
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ(written[3], 0x00);
        Bytes out;
        ASSERT_TRUE(unpack(inputPath("song.mod.gz"), out));
        EXPECT_TRUE(out == module);
    }

    // Not gzip: a reserved flag bit, another method, another magic.
    Bytes reserved = gzipOf(module, named);
    // The name flag 0x08 becomes 0x28; everything else in the file stays valid, so only the
    // reserved bit can cause the refusal.
    reserved[3] |= 0x20;
    Bytes stored = gzipOf(module, named);
    stored[2] = 0x00;
    Bytes magic = gzipOf(module, named);
    magic[1] = 0x8C;
    for (const Bytes& bytes : {reserved, stored, magic, Bytes{0x1F, 0x8B, 0x08}}) {
        const std::string path = input("not.gz", bytes);
        DecompressorGZIP kind{KwString(path.c_str())};
        EXPECT_FALSE(kind.identify());
    }

    // An empty member unpacks to an empty file.
    Bytes out;
    EXPECT_TRUE(unpack(input("empty.gz", gzipOf(Bytes(), true)), out));
    EXPECT_TRUE(out.empty());
    // Any content, for any hint: a packed sample from the sample dialog.
    const Bytes sample = textBytes(5000);
    EXPECT_TRUE(unpack(input("s.wav.gz", gzipOf(sample, true)), out, DecompressorBase::HintSamples));
    EXPECT_TRUE(out == sample);
}

// The corpus's two gzip-packed songs store no name; they open as the XM
// songs gzip itself unpacks.
TEST_F(GzipKind, CorpusSongsWithoutAStoredName)
{
    const std::vector<std::string> files = corpusFiles("gz");
    if (files.empty())
        GTEST_SKIP() << "corpus unavailable";
    if (!haveProgram("gzip"))
        GTEST_SKIP() << "gzip not installed";
    // Counts the songs actually compared, so that a renamed or absent one fails the test instead
    // of passing unnoticed.
    int seen = 0;
    for (const std::string& path : files) {
        if (path.find("sludge-doc__inside_music.xm.gz") == std::string::npos &&
            path.find("sludge-doc__outside_music.xm.gz") == std::string::npos)
            continue;
        seen++;
        Bytes out, expected;
        ASSERT_TRUE(unpack(path, out)) << path;
        ASSERT_TRUE(runCapture("gzip -dc " + shellQuoted(path), expected));
        EXPECT_TRUE(out == expected) << path;
        const std::string plain = input("unpacked.xm", out);
        auto module = std::make_unique<XModule>();
        EXPECT_EQ(module->loadModule(plain.c_str()), 0) << path;
        EXPECT_EQ((int)module->type, XModule::ModuleTypeXM) << path;
    }
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(GzipKind, DamageIsAFailure)
{
    const Bytes module = makeModule(30000);
    Bytes packed = gzipOf(module, true);
    Bytes badCrc = packed;
    // The trailer is four CRC bytes and then four length bytes, so the sixth byte from the end
    // belongs to the CRC. The deflate data stay intact, and only the checksum comparison can
    // notice the change.
    badCrc[badCrc.size() - 6] ^= 0x40;
    Bytes out;
    EXPECT_FALSE(unpack(input("crc.gz", badCrc), out));
    Bytes cut(packed.begin(), packed.begin() + (long)packed.size() / 2);
    EXPECT_FALSE(unpack(input("cut.gz", cut), out));
    EXPECT_TRUE(tempFiles().empty());
}

// 128 MiB of zeros pack into a few hundred KiB; the unpacking stops at the
// output bound instead of filling the disk.
TEST_F(GzipKind, BombStopsAtTheBound)
{
    z_stream z = {};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header = {};
    char storedName[] = "zeros";
    header.name = reinterpret_cast<Bytef*>(storedName);
    deflateSetHeader(&z, &header);
    const Bytes zeros(1 << 20);
    Bytes packed(1 << 20);
    size_t used = 0;
    for (int mib = 0; mib < 128; mib++) {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = (uInt)zeros.size();
        // Runs until this round's input is used up and, in the last round, until deflate leaves
        // output room, which shows that the stream is finished. The output pointer is worked out
        // again from the used count on each pass because resize may move the buffer.
        do {
            z.next_out = packed.data() + used;
            z.avail_out = (uInt)(packed.size() - used);
            deflate(&z, mib == 127 ? Z_FINISH : Z_NO_FLUSH);
            used = packed.size() - z.avail_out;
            if (z.avail_out == 0)
                packed.resize(packed.size() * 2);
        } while (z.avail_in > 0 || (mib == 127 && z.avail_out == 0));
    }
    deflateEnd(&z);
    packed.resize(used);

    const std::string path = input("bomb.gz", packed);
    // The output name is chosen here, and the kind called directly, so that the size of whatever
    // was written can be measured before the file is removed.
    const KwString name = System::getTempFileName();
    const double start = cpuSeconds();
    DecompressorGZIP kind{KwString(path.c_str())};
    EXPECT_FALSE(kind.decompress(name, DecompressorBase::HintAll));
    const double seconds = cpuSeconds() - start;
    XMFile written(name.getStrBuffer(), false);
    EXPECT_LE(written.size(), UnpackLimits::MaxOutputBytes);
    // The limit is on CPU time, and it is dropped when ZT_SANITIZED is set, since instrumented
    // code runs much slower.
    if (!std::getenv("ZT_SANITIZED")) {
        EXPECT_LT(seconds, 1.0);
    }
    DecompressorBase::removeFile(name);
}
