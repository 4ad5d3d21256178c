/*
 * Checks XMFile against real temporary files: bytes go in through the write calls, and the file is
 * then read back apart from XMFile and compared. Writes collect in a 16384-byte buffer that
 * reaches the file when it fills up, before a seek or a size query, before a larger direct write,
 * and at close or destruction, so many expectations hang on which of these has happened. In-memory
 * streams stand in where a test needs an exact length or a base offset. The last XMFile tests open
 * FIFOs and leased files, where a watcher or lease holder must be set up before the open and asked
 * for its verdict afterwards.
 */
#include "module/XMFile.h"

#include "module/LeasedOpen.h"

#include "support/MemoryFile.h"
#include "support/FifoWatch.h"
#include "support/FileSizeLimit.h"
#include "support/LeaseHolder.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using zt_test::FifoWatch;
using zt_test::FileSizeLimit;
using zt_test::LeaseHolder;
using zt_test::TempFile;

namespace {

// Turns expected text into the type that the file readers return, so whole files compare with one
// equality and a mismatch prints both sides.
std::vector<unsigned char> bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

} // namespace

// Seven bytes leave every wider read a place to run short. A value that lacks even one of its
// bytes must come back as 0, not as the bytes that were there.
TEST(XMFile, TypedReadsAreLittleEndianAndNeverPartial)
{
    TempFile tmp;
    ASSERT_TRUE(tmp.write({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
    XMFile f(tmp.path());
    ASSERT_TRUE(f.isOpen());
    EXPECT_FALSE(f.isOpenForWriting());
    EXPECT_EQ(f.size(), 7u);
    EXPECT_EQ(f.readByte(), 0x01);
    EXPECT_EQ(f.readWord(), 0x0302);
    f.seek(5);
    EXPECT_EQ(f.readDword(), 0u) << "two bytes before the end give no half value";
    // Going back to a known offset keeps the next check independent of where the short read left
    // the position.
    f.seek(0);
    EXPECT_EQ(f.readDword(), 0x04030201u);
    // Filled with 9 so that the zeros below must have been stored by readWords. The dword took
    // offsets 0 to 3, so the words start at 05 06, giving 0x0605, and the lone 07 gives 0.
    zp_uword words[3] = {9, 9, 9};
    f.readWords(words, 3);   // 05 06, then one byte left
    EXPECT_EQ(words[0], 0x0605);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0);
    EXPECT_TRUE(f.isEOF());
}

// The folder is missing, so the open cannot succeed. Reads and the size then answer 0, and a
// caller that skipped isOpen gets zeros and no crash.
TEST(XMFile, FailedOpenReadsNothing)
{
    XMFile f("/nonexistent/dir/file.xm");
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.readDword(), 0u);
    EXPECT_EQ(f.size(), 0u);
    EXPECT_FALSE(XMFile::exists("/nonexistent/dir/file.xm"));
}

// Walks the buffer through its edges: 100 bytes wait, 16284 more fill it exactly, another 16384
// fill it in one go, then 3 wait and 16385 are one too many to buffer.
TEST(XMFile, BufferedWritesReachTheFileInOrder)
{
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        ASSERT_TRUE(f.isOpenForWriting());
        std::vector<unsigned char> hundred(100, 'a');
        EXPECT_EQ(f.write(hundred.data(), 1, 100), 100);
        EXPECT_EQ(f.pos(), 0u) << "buffered bytes are not counted in pos()";
        // 100 + 16284 = 16384, exactly the buffer's size. pos() jumps from 0 to 16384, as it
        // counts only what has been handed to the file.
        std::vector<unsigned char> full(16384 - 100, 'b');
        EXPECT_EQ(f.write(full.data(), 1, (int)full.size()), (int)full.size());
        EXPECT_EQ(f.pos(), 16384u) << "a full buffer is written out at once";
        std::vector<unsigned char> exact(16384, 'c');
        EXPECT_EQ(f.write(exact.data(), 1, 16384), 16384);
        EXPECT_EQ(f.pos(), 32768u);
        // These three bytes must reach the file before the large block that follows, or "xyz"
        // would land behind the 'd' bytes. The final position is 32768 + 3 + 16385 = 49156.
        f.writeString("xyz");
        std::vector<unsigned char> big(16385, 'd');
        EXPECT_EQ(f.write(big.data(), 1, 16385), 16385);
        EXPECT_EQ(f.pos(), 32768u + 3 + 16385) << "a large write goes out directly, after the buffer";
        // close reports whether the last buffered bytes could be written, which a destructor has
        // no way to tell its caller.
        EXPECT_TRUE(f.close());
        EXPECT_FALSE(f.hasError());
    }
    const auto data = tmp.read();
    ASSERT_EQ(data.size(), 32768u + 3 + 16385);
    // Indexes 99 and 100 lie on either side of the first seam between two writes, and 16384 is the
    // first byte after the first full buffer.
    EXPECT_EQ(data[99], 'a');
    EXPECT_EQ(data[100], 'b');
    EXPECT_EQ(data[16384], 'c');
    EXPECT_EQ(std::string(data.begin() + 32768, data.begin() + 32771), "xyz");
    EXPECT_EQ(data.back(), 'd');
}

// Buffered bytes belong at the position where they were written, so seek and size have to write
// them out before they move the file position.
TEST(XMFile, SeekAndSizeWriteOutTheBufferWhereItBelongs)
{
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        f.writeString("0123456789");
        // The ten digits go out at offset 0 before the move. Done the other way round, they would
        // land at offset 2.
        EXPECT_EQ(f.seek(2), 0);
        f.writeString("ab");
        // Measuring must not move the buffered "ab" to the end of the file.
        EXPECT_EQ(f.size(), 10u);
        // "ab" took offsets 2 and 3, so size must also return to offset 4 after measuring. No
        // close follows: the end of the block has to write out the "c".
        f.writeString("c");
    }
    EXPECT_EQ(tmp.read(), bytes("01abc56789"));
}

// Mixes single values and block forms in one stream, 15 bytes in all, so a wrong width in one call
// shifts all that follows it.
TEST(XMFile, TypedWritesAreLittleEndian)
{
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        f.writeByte(0x11);
        f.writeWord(0x2233);
        f.writeDword(0x44556677);
        const zp_uword w[2] = {0x0102, 0x0304};
        f.writeWords(w, 2);
        const zp_dword d[1] = {0xA0B0C0D0};
        f.writeDwords(d, 1);
    }
    EXPECT_EQ(tmp.read(), (std::vector<unsigned char>{0x11, 0x33, 0x22, 0x77, 0x66, 0x55, 0x44, 0x02, 0x01, 0x04,
                                                       0x03, 0xD0, 0xC0, 0xB0, 0xA0}));
}

// Blocks larger than the chunk the block forms go through: order, byte order
// and the zero values after a short read survive the chunk edges.
TEST(XMFile, BlockWritesAndReadsCrossChunkEdges)
{
    // 10000 bytes of words and 12000 of dwords together exceed the 16384-byte buffer, so the data
    // crosses a buffer edge as well. Both multipliers are odd, which makes each element differ
    // from the others in its list, and a lost, repeated or swapped one shows up.
    std::vector<zp_uword> words(5000);
    std::vector<zp_dword> dwords(3000);
    for (size_t i = 0; i < words.size(); i++)
        words[i] = (zp_uword)(i * 7919u);
    for (size_t i = 0; i < dwords.size(); i++)
        dwords[i] = (zp_dword)(i * 2654435761u);
    TempFile tmp;
    {
        XMFile f(tmp.path(), true);
        f.writeWords(words.data(), (int)words.size());
        f.writeDwords(dwords.data(), (int)dwords.size());
        EXPECT_TRUE(f.close());
    }
    const auto data = tmp.read();
    ASSERT_EQ(data.size(), words.size() * 2 + dwords.size() * 4);
    // Word 2049 sits at byte 4098 and dword 1025 at byte 4100 of its own list, both just past
    // 4096. They are checked in the raw file because a mistake shared by writer and reader would
    // cancel out in the round trip below.
    EXPECT_EQ(data[2 * 2049], (zp_ubyte)words[2049]);
    EXPECT_EQ(data[2 * 2049 + 1], (zp_ubyte)(words[2049] >> 8));
    const size_t d = words.size() * 2 + 4 * 1025;
    EXPECT_EQ(LittleEndian::GET_DWORD(&data[d]), dwords[1025]);

    XMFile in(tmp.path());
    std::vector<zp_uword> w(words.size());
    std::vector<zp_dword> dw(dwords.size());
    in.readWords(w.data(), (int)w.size());
    in.readDwords(dw.data(), (int)dw.size());
    EXPECT_EQ(w, words);
    EXPECT_EQ(dw, dwords);

    // From a stream 2049 words and one byte long, 3000 words: the rest are 0.
    std::vector<unsigned char> odd(data.begin(), data.begin() + 2 * 2049 + 1);
    // The stream holds 2 * 2049 + 1 = 4099 bytes, so it runs out in the middle of a word and well
    // inside the block asked for.
    zt_test::MemoryFile m(odd);
    // Starting from 0xFFFF proves that readWords itself stores the zeros after the short read.
    std::vector<zp_uword> r(3000, 0xFFFF);
    m.readWords(r.data(), (int)r.size());
    EXPECT_EQ(std::vector<zp_uword>(r.begin(), r.begin() + 2049),
              std::vector<zp_uword>(words.begin(), words.begin() + 2049));
    EXPECT_EQ(std::vector<zp_uword>(r.begin() + 2049, r.end()), std::vector<zp_uword>(3000 - 2049, 0));
    // The odd last byte is consumed although it yields no word, so the stream ends up at its end.
    EXPECT_EQ(m.pos(), odd.size());
    zt_test::MemoryFile m4(odd);
    std::vector<zp_dword> r4(1100, 0xFFFFFFFF);
    // 4099 bytes hold 1024 whole dwords and 3 bytes more. Dword 1023 covers bytes 4092 to 4095,
    // which are words 2046 and 2047 with the lower one first; dword 1024 would need a fourth byte
    // and becomes 0.
    m4.readDwords(r4.data(), (int)r4.size());
    EXPECT_EQ(r4[1023], (zp_dword)words[2046] | (zp_dword)words[2047] << 16);
    EXPECT_EQ(r4[1024], 0u) << "one word and a byte are no whole value";
    EXPECT_EQ(r4.back(), 0u);
}

// A full disk: every failure path sets the sticky error instead of aborting
// or passing silently.
TEST(XMFile, WriteFailuresSetAStickyError)
{
    TempFile target(".bin");
    const char* full = target.path();
    // Stays in force to the end of the test. Opening for writing still succeeds under it, so each
    // failure below comes from the moment bytes are really written.
    FileSizeLimit fullDisk(0);
    {
        XMFile f(full, true);
        ASSERT_TRUE(f.isOpen());
        f.writeDword(1);             // buffered: no error yet
        EXPECT_FALSE(f.hasError());
        EXPECT_FALSE(f.close());     // the flush fails
        EXPECT_TRUE(f.hasError());
        // The earlier failure must outlast close, and a write to a closed file must not clear it.
        f.writeByte(1);              // after close: still failing, no crash
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f(full, true);
        std::vector<unsigned char> big(20000, 1);
        // 20000 bytes are more than the buffer holds and go out directly, so this call can report
        // the failure itself through a short count.
        EXPECT_LT(f.write(big.data(), 1, (int)big.size()), 20000);
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f(full, true);
        std::vector<unsigned char> block(16384, 1);
        // All 16384 bytes fit the buffer, but filling it triggers the write inside this same call.
        // The error therefore shows without a close.
        f.write(block.data(), 1, 16384);   // fills the buffer, written out at once
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f(full, true);
        f.writeString("abc");
        // A seek has to write out "abc" first. That failure must be remembered even by callers who
        // ignore what seek returns.
        f.seek(0);                         // its flush fails
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f(full, true);
        std::vector<zp_uword> block(20000, 1);
        // 40000 bytes pass through the buffer more than once. The block form gives no count to
        // check, so hasError is how the caller learns of the failure.
        f.writeWords(block.data(), (int)block.size()); // more than the buffer holds
        EXPECT_TRUE(f.hasError());
    }
    {
        XMFile f("/nonexistent/dir/out.xm", true);
        EXPECT_FALSE(f.isOpen());
        // A file that did not open takes writes without crashing but records the error, so a
        // single hasError check at the end of a save also covers a failed open.
        f.writeWord(7);
        EXPECT_TRUE(f.hasError());
    }
}

// For a module embedded in a larger file, positions count from baseOffset: absolute 1100 is 100,
// and 1200 bytes in total leave a size of 200. Plain seek and pos stay absolute.
TEST(XMFile, BaseOffsetCountsFromTheEmbeddedStart)
{
    std::vector<unsigned char> data(1200);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)i;
    zt_test::MemoryFile f(data);
    f.baseOffset = 1000;
    f.seek(1100);
    EXPECT_EQ(f.posWithBaseOffset(), 100u);
    EXPECT_EQ(f.sizeWithBaseOffset(), 200u);
    EXPECT_EQ(f.seekWithBaseOffset(0), 0);
    EXPECT_EQ(f.pos(), 1000u);
    // The pattern repeats every 256 bytes, so offset 1000 holds 232. A seek that ignored the base
    // would read the 0 at offset 0.
    EXPECT_EQ(f.readByte(), (zp_ubyte)1000);
}

// Both names derive from the path as given, with or without a folder in it, so neither demo file
// has to exist.
TEST(XMFile, FileNamesExistsAndRemove)
{
    XMFile a("songs/demo.xm");
    EXPECT_STREQ(a.getFileNameASCII(), "demo.xm");
    EXPECT_STREQ(a.getFileName(), "songs/demo.xm");
    XMFile b("demo.xm");
    EXPECT_STREQ(b.getFileNameASCII(), "demo.xm");

    std::string path;
    {
        TempFile tmp;
        path = tmp.path();
        EXPECT_TRUE(XMFile::exists(tmp.path()));
        EXPECT_TRUE(XMFile::remove(tmp.path()));
        EXPECT_FALSE(XMFile::exists(tmp.path()));
        // With nothing left at the path, a second remove reports failure instead of counting an
        // absent file as removed.
        EXPECT_FALSE(XMFile::remove(tmp.path()));
    }
}

// Nothing waits for a FIFO's other end: reading one (or a folder) is refused
// at once, a stream of unknown length being no file to read, and a FIFO that
// nobody reads cannot be written.
TEST(XMFile, AFifoIsNeverWaitedFor)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/zt-xmfile-XXXXXX";
    // mkdtemp replaces the six X characters in place, so dir holds the real folder name
    // afterwards. The FIFO's path can only be built after this call.
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    const std::string fifo = dir + "/pipe.xm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Opening a FIFO normally blocks until its other end is opened. The watch must be running
    // before the first open, since it is what tells whether one of them waited.
    FifoWatch watch(fifo);
    const bool exists = XMFile::exists(fifo.c_str());
    XMFile reading(fifo.c_str());
    XMFile writing(fifo.c_str(), true);
    // On POSIX systems a folder can be opened for reading, so XMFile itself has to turn it down.
    XMFile folder(dir.c_str());

    // The checks from here on are EXPECT, not ASSERT, so that a failure still reaches the removal
    // of the FIFO and the folder.
    EXPECT_FALSE(watch.finish()) << "an open waited for the FIFO";
    EXPECT_TRUE(exists) << "something is there";
    EXPECT_FALSE(reading.isOpen());
    EXPECT_EQ(reading.size(), 0u);
    EXPECT_FALSE(writing.isOpen()) << "no one reads the FIFO";
    EXPECT_FALSE(folder.isOpen());
    // The FIFO goes first because rmdir removes only an empty folder.
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

// A file another program holds a write lease on (as file servers take) is
// read and written once the holder lets go, as a plain open waits for it;
// exists says at once that it is there.
TEST(XMFile, AFileUnderAnotherProgramsLeaseIsWaitedFor)
{
    const struct
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each way of using
        // the file fits one table and returns a single verdict.
        bool (*use)(const char* path);
    } cases[] = {
        {"exists", [](const char* path) { return XMFile::exists(path); }},
        {"reading",
         [](const char* path) {
             XMFile f(path);
             zp_ubyte text[6] = {};
             return f.isOpen() && f.size() == 6 && f.read(text, 1, 6) == 6 &&
                    std::string(text, text + 6) == "leased";
         }},
        {"writing",
         [](const char* path) {
             XMFile f(path, true);
             f.writeString("leased");
             // The file is read only after close, as the six bytes may still sit in the buffer
             // until then.
             return f.close() && TempFile::readFile(path) == bytes("leased");
         }},
    };
    for (const auto& c : cases) {
        // Each case gets its own file and holder, so none finds a lease that the case before it
        // has already ended.
        TempFile tmp(".xm");
        ASSERT_TRUE(tmp.write(bytes("leased")));
        LeaseHolder holder(tmp.path());
        // A skip returns from the whole test, leaving out the remaining cases too. That fits, as
        // they need the same kind of lease.
        if (!holder.failure().empty())
            GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): "
                         << holder.failure();
        EXPECT_TRUE(c.use(tmp.path())) << c.what;
        // Without this check a case could pass on a file whose lease was never touched, which
        // would prove nothing about waiting.
        EXPECT_TRUE(holder.finish()) << c.what << ": the open did not meet the lease";
    }
}

// A holder that never lets go (a file server whose client is gone) is
// waited for a few seconds, not until the kernel breaks the lease: the open
// fails, the file as it was. The ceiling is far below the kernel's 45 s.
TEST(XMFile, ALeaseNeverLetGoIsWaitedForOnlyAFewSeconds)
{
    const struct
    {
        const char* what;
        bool (*use)(const char* path);
    } cases[] = {
        {"reading", [](const char* path) { return XMFile(path).isOpen(); }},
        {"writing", [](const char* path) { return XMFile(path, true).isOpen(); }},
    };
    for (const auto& c : cases) {
        TempFile tmp(".xm");
        ASSERT_TRUE(tmp.write(bytes("leased")));
        LeaseHolder holder(tmp.path(), LeaseHolder::LetsGo::Never);
        if (!holder.failure().empty())
            GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): "
                         << holder.failure();
        // The steady clock does not jump when the system time is set, so the measured wait stays
        // true.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.use(tmp.path())) << c.what;
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited.count(), 20.0) << c.what << ": the open waited for the kernel to break the lease";
        // Asked before finish, while the holder still keeps its lease: exists must answer even
        // then.
        EXPECT_TRUE(XMFile::exists(tmp.path())) << c.what;
        EXPECT_TRUE(holder.finish()) << c.what << ": the open did not meet the lease";
        // An open for writing that gives up must not have emptied the file on the way.
        EXPECT_EQ(TempFile::readFile(tmp.path()), bytes("leased")) << c.what;
    }
}

// Another program puts a FIFO in the leased file's place while the open
// waits for the lease: nothing then waits for the FIFO's other end.
TEST(XMFile, AFifoPutInALeasedFilesPlaceIsNeverWaitedFor)
{
    // Carries the paths into the retry hook and takes the watch out of it. An empty watch means
    // that the swap has not happened.
    struct Swap
    {
        std::string file, fifo;
        std::unique_ptr<FifoWatch> watch;
        static void put(const char*, int, void* context)
        {
            Swap* swap = static_cast<Swap*>(context);
            // The hook can run at several retries but must swap once, and a set watch marks that
            // as done. A failed rename leaves the watch empty, so the next retry tries again.
            // rename replaces the target in one step, so the path is never missing in between.
            if (swap->watch || rename(swap->fifo.c_str(), swap->file.c_str()) != 0)
                return;
            // The watch can start only now, because until the rename this path still named the
            // regular file.
            swap->watch.reset(new FifoWatch(swap->file));
        }
    };
    for (bool writing : {false, true}) {
        const char* what = writing ? "writing" : "reading";
        TempFile tmp(".xm");
        ASSERT_TRUE(tmp.write(bytes("leased")));
        Swap swap;
        swap.file = tmp.path();
        swap.fifo = swap.file + ".fifo";
        ASSERT_EQ(mkfifo(swap.fifo.c_str(), 0600), 0);
        // With a holder that never lets go, the open cannot succeed on the regular file before the
        // hook has replaced it.
        LeaseHolder holder(tmp.path(), LeaseHolder::LetsGo::Never);
        if (!holder.failure().empty()) {
            unlink(swap.fifo.c_str());
            GTEST_SKIP() << "no lease can be taken here (TMPDIR on a local file system takes one): "
                         << holder.failure();
        }
        LeasedOpen::setRetryHook(Swap::put, &swap);
        const bool opened = XMFile(tmp.path(), writing).isOpen();
        // The hook holds the address of a local variable, so it is cleared before any check that
        // could leave this scope.
        LeasedOpen::setRetryHook(nullptr, nullptr);
        ASSERT_TRUE(swap.watch) << what << ": the open never met the lease";
        EXPECT_FALSE(swap.watch->finish()) << what << ": the open waited for the FIFO";
        EXPECT_FALSE(opened) << what;
        holder.finish();
        unlink(swap.fifo.c_str());
    }
}

TEST(Endian, WordsAndDwords)
{
    // Reading from b + 1 puts the values at an odd distance from the array's start, so the getters
    // must assemble them without relying on alignment.
    const unsigned char b[5] = {0x00, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(BigEndian::GET_DWORD(b + 1), 0x12345678u) << "any alignment";
    EXPECT_EQ(LittleEndian::GET_DWORD(b + 1), 0x78563412u);
    EXPECT_EQ(BigEndian::GET_WORD(b + 1), 0x1234);
    EXPECT_EQ(LittleEndian::GET_WORD(b + 1), 0x3412);
}
