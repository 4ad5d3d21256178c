#include "support/ArchiveTestSupport.h"

#include "gzip/DecompressorGZIP.h"
#include "module/XMFile.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace zt_test;

namespace {

// gzip data of `bytes`, with the file name stored (flag 08) or not (00).
Bytes gzipOf(const Bytes& bytes, bool storeName)
{
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    gz_header header = {};
    char name[] = "song.mod";
    if (storeName)
        header.name = reinterpret_cast<Bytef*>(name);
    header.os = 3;
    deflateSetHeader(&z, &header);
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

class GzipKind : public ArchiveTest
{
};

} // namespace

TEST_F(GzipKind, OnlyTheStoredNameFlagIsRecognised)
{
    const Bytes module = makeModule(30000);
    Bytes out;
    EXPECT_TRUE(unpack(input("named.gz", gzipOf(module, true)), out));
    EXPECT_TRUE(out == module);
    const std::string unnamed = input("unnamed.gz", gzipOf(module, false));
    DecompressorGZIP kind{KwString(unnamed.c_str())};
    EXPECT_FALSE(kind.identify());
    EXPECT_FALSE(unpack(unnamed, out));

    // An empty member unpacks to an empty file.
    EXPECT_TRUE(unpack(input("empty.gz", gzipOf(Bytes(), true)), out));
    EXPECT_TRUE(out.empty());
    // Any content, for any hint: a packed sample from the sample dialog.
    const Bytes sample = textBytes(5000);
    EXPECT_TRUE(unpack(input("s.wav.gz", gzipOf(sample, true)), out, DecompressorBase::HintSamples));
    EXPECT_TRUE(out == sample);
}

TEST_F(GzipKind, DamageIsAFailure)
{
    const Bytes module = makeModule(30000);
    Bytes packed = gzipOf(module, true);
    Bytes badCrc = packed;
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
    const KwString name = System::getTempFileName();
    const double start = cpuSeconds();
    DecompressorGZIP kind{KwString(path.c_str())};
    EXPECT_FALSE(kind.decompress(name, DecompressorBase::HintAll));
    const double seconds = cpuSeconds() - start;
    XMFile written(name.getStrBuffer(), false);
    EXPECT_LE(written.size(), UnpackLimits::MaxOutputBytes);
    if (!std::getenv("ZT_SANITIZED")) {
        EXPECT_LT(seconds, 1.0);
    }
    DecompressorBase::removeFile(name);
}
