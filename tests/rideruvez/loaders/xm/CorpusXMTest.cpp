// Real songs: every XM of the corpus loads with its header's counts through
// modtool, and damaged copies of them load or fail cleanly.
#include "module/XModule.h"

#include "support/CorpusPeer.h"
#include "support/Corpus.h"
#include "support/MemoryFile.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using zt_test::MemoryFile;
using zt_test::TempFile;
typedef std::vector<unsigned char> Bytes;

namespace {

// exitCode stays -1 unless the tool ran and exited by itself, so a failed start or a crash matches
// neither the 0 nor the 1 that the tests expect.
struct ToolRun
{
    int exitCode = -1;
    std::map<std::string, std::string> values;
};

std::string modtool()
{
    // ZT_BIN, when set, takes precedence over the binary directory compiled in.
    const char* bin = std::getenv("ZT_BIN");
    return std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/modtool";
}

ToolRun runInfo(const std::string& path)
{
    ToolRun run;
    // The quotes keep paths with spaces in one piece for the shell. The tool's stderr is dropped,
    // so values holds nothing but what it prints on stdout.
    const std::string cmd = "'" + modtool() + "' info '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return run;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // The first ": " splits the line, so a title that contains ": " itself stays whole in the
        // value. A line that ends in a bare colon is a key with an empty value, as opposed to a
        // missing key.
        const size_t colon = s.find(": ");
        if (colon != std::string::npos)
            run.values[s.substr(0, colon)] = s.substr(colon + 2);
        else if (!s.empty() && s.back() == ':')
            run.values[s.substr(0, s.size() - 1)] = "";
    }
    // pclose gives a wait status, not an exit code. A tool ended by a signal has no exit code and
    // counts as -1.
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads a 16-bit little-endian value: the bytes 04 01 give 0x0104. There is no bounds check, so
// the caller must make sure that at + 1 lies inside b.
unsigned word(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

// The counts as the file's own header gives them.
std::map<std::string, std::string> headerOf(const Bytes& b)
{
    std::map<std::string, std::string> h;
    char title[33];
    // The 20-byte title follows the 17-byte signature.
    XModule::convertStr(title, reinterpret_cast<const char*>(b.data()) + 17, 20, true);
    const unsigned orders = word(b, 64), patterns = word(b, 70), instruments = word(b, 72);
    // The expected pattern count is the header's count or the highest order entry plus one,
    // whichever is larger: with 3 patterns and an order naming 7 it is 8. The order table has 256
    // bytes, which bounds the scan when the header claims more.
    unsigned highest = patterns;
    for (unsigned i = 0; i < orders && i < 256; i++)
        if (b[80 + i] >= highest)
            highest = b[80 + i] + 1u;
    h["result"] = "0";
    h["type"] = "29";
    h["title"] = title;
    h["channels"] = std::to_string(word(b, 68));
    h["orders"] = std::to_string(orders);
    h["patterns"] = std::to_string(highest);   // orders naming missing patterns add empty ones
    h["instruments"] = std::to_string(instruments);
    // Each instrument takes 16 sample slots however many it uses, so 2 instruments count as 32
    // samples.
    h["samples"] = std::to_string(16 * instruments);
    h["restart"] = std::to_string(word(b, 66));
    h["bpm"] = std::to_string(word(b, 78));
    h["speed"] = std::to_string(word(b, 76));
    h["linear"] = std::to_string(word(b, 74) & 1);
    return h;
}

// The XMs of the corpus, the gzip-packed ones unpacked into temporary files.
struct CorpusXMs
{
    std::vector<std::string> paths;
    // Holds the temporary files for as long as paths names them.
    std::vector<std::unique_ptr<TempFile>> unpacked;

    CorpusXMs()
    {
        paths = zt_test::corpusFiles("xm");
        for (const std::string& gz : zt_test::corpusFiles("gz")) {
            auto tmp = std::make_unique<TempFile>(".xm");
            const std::string cmd = "gzip -dc '" + gz + "' > '" + tmp->path() + "' 2>/dev/null";
            // An archive that gzip cannot unpack is left out. The path has to be copied before the
            // move, because tmp is null afterwards.
            if (std::system(cmd.c_str()) == 0) {
                paths.push_back(tmp->path());
                unpacked.push_back(std::move(tmp));
            }
        }
    }
};

} // namespace

TEST(CorpusXM, EveryXMLoadsWithItsHeadersCounts)
{
    CorpusXMs corpus;
    if (corpus.paths.empty())
        GTEST_SKIP() << "the real-module corpus could not be fetched";
    for (const std::string& path : corpus.paths) {
        const Bytes bytes = TempFile::readFile(path);
        // headerOf reads up to byte 335, the end of the order table (80 + 256 = 336), without
        // checking. This assertion has to come before it.
        ASSERT_GT(bytes.size(), 336u) << path;
        const ToolRun run = runInfo(path);
        EXPECT_EQ(run.exitCode, 0) << path;
        // Just the keys that headerOf derives are compared; whatever else modtool prints is
        // ignored.
        for (const auto& kv : headerOf(bytes)) {
            auto it = run.values.find(kv.first);
            ASSERT_NE(it, run.values.end()) << path << " lacks " << kv.first;
            EXPECT_EQ(it->second, kv.second) << path << " " << kv.first;
        }
    }
}

TEST(CorpusXM, ModtoolReportsFailure)
{
    TempFile junk(".xm");
    // A hundred bytes without the XM signature: the tool must exit with 1 and still print a result
    // line.
    ASSERT_TRUE(junk.write(Bytes(100, 'x')));
    ToolRun run = runInfo(junk.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.values["result"], std::to_string(Results::UnknownFormat));
    EXPECT_EQ(runInfo("/nonexistent/x.xm").values["result"], std::to_string(Results::Unsupported));
}

namespace {

// An XM load also keeps every pattern's cells and at most 12 volume envelope points.
void checkInvariants(const XModule& m, const std::string& what)
{
    // A failed ASSERT in here leaves this function alone; the calling test goes on with its next
    // copy.
    zt_test::checkLoadedModule(m, what);
    for (int p = 0; p < m.header.patnum; p++)
        ASSERT_NE(m.phead[p].patdata, nullptr) << what << " pattern " << p;
    for (zp_uint32 e = 0; e < m.numVEnvs; e++)
        ASSERT_LE(m.venvs[e].num, 12) << what;
}

} // namespace

// Runs under the sanitizer build too: no read or write outside its memory.
TEST(CorpusXM, TruncatedAndByteFlippedCopiesFailCleanly)
{
    CorpusXMs corpus;
    if (corpus.paths.empty())
        GTEST_SKIP() << "the real-module corpus could not be fetched";
    // The fixed seed repeats the same damage on each run, as long as the corpus files and their
    // order stay the same.
    std::mt19937 rng(20240611);
    for (const std::string& path : corpus.paths) {
        const Bytes original = TempFile::readFile(path);
        const std::string name = path.substr(path.rfind('/') + 1);
        const size_t n = original.size();
        // Into the file header, the first pattern, the instruments, and the samples.
        for (size_t cut : {size_t(17), size_t(60), size_t(64), size_t(80), size_t(300), size_t(337), size_t(345),
                           size_t(1000), size_t(5000), n / 4, n / 2, 3 * n / 4, n - 100, n - 1}) {
            // Drops the fixed cuts beyond a small file. It also catches n - 100 for files under
            // 100 bytes, where the unsigned subtraction wraps to a huge number.
            if (cut >= n)
                continue;
            const Bytes truncated(original.begin(), original.begin() + (long)cut);
            zt_test::loadDamagedCopy(truncated, name + " cut at " + std::to_string(cut), checkInvariants);
        }
        // Mostly in the structured part before the sample data.
        const size_t structured = n < 24000 ? n : 24000;
        for (int k = 0; k < 32; k++) {
            Bytes flipped = original;
            const int flips = 1 + (int)(rng() % 4);
            std::string what = name + " flipped at";
            for (int j = 0; j < flips; j++) {
                // Every fourth round picks from the whole file, sample data included; the other 24
                // of the 32 stay within the structured part.
                const size_t at = (k % 4 == 3) ? rng() % n : rng() % structured;
                // The mask runs from 1 to 255 and is never 0, so each flip really changes its
                // byte.
                flipped[at] ^= (unsigned char)(1 + rng() % 255);
                // The offsets go into the failure message, which tells which bytes were hit.
                what += " " + std::to_string(at);
            }
            zt_test::loadDamagedCopy(flipped, what, checkInvariants);
        }
    }
}

// libopenmpt, an outside reader, sees the same order list and the same notes
// and instruments in every pattern cell.
TEST(CorpusXM, PatternCellsMatchAnOutsideReader)
{
    const char* bin = std::getenv("ZT_BIN");
    const std::string xmref = std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/xmref";
    if (access(xmref.c_str(), X_OK) != 0)
        GTEST_SKIP() << "xmref (libopenmpt) not built";
    CorpusXMs corpus;
    if (corpus.paths.empty())
        GTEST_SKIP() << "the real-module corpus could not be fetched";
    for (const std::string& path : corpus.paths) {
        const Bytes bytes = TempFile::readFile(path);
        auto m = std::make_unique<XModule>();
        MemoryFile f(bytes);
        ASSERT_EQ(m->loadModule(f), 0) << path;
        // The file's own count, not header.patnum, which may include empty patterns added for
        // orders that name missing ones.
        const unsigned filePatterns = word(bytes, 70);

        // The key packs the three numbers with a factor of 256: pattern 2, row 5, channel 3 gives
        // (2 * 256 + 5) * 256 + 3 = 132355. Keys stay unique while row and channel are below 256.
        std::map<long, std::pair<int, int>> reference;   // (pattern, row, channel) -> (note, instrument)
        std::map<int, int> rows;
        const std::string cmd = "'" + xmref + "' '" + path + "' 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[256];
        int orders = 0;
        while (std::fgets(line, sizeof line, p)) {
            int a, b, c, d, e;
            // The line kinds start with different words, so at most one of these patterns converts
            // all its numbers.
            if (std::sscanf(line, "cell %d %d %d %d %d", &a, &b, &c, &d, &e) == 5)
                reference[((long)a * 256 + b) * 256 + c] = {d, e};
            else if (std::sscanf(line, "pattern %d rows %d", &a, &b) == 2)
                rows[a] = b;
            else if (std::sscanf(line, "order %d %d", &a, &b) == 2) {
                // Entries past the loaded order list, or naming a pattern the file does not store,
                // are not compared but still count as seen.
                if (a < m->header.ordnum && b < (int)filePatterns) {
                    EXPECT_EQ(m->header.ord[a], b) << path << " order " << a;
                }
                orders++;
            }
        }
        pclose(p);
        // popen succeeds even if the command then fails, so the order count is what shows that the
        // reader understood the file.
        ASSERT_GT(orders, 0) << path;
        size_t matched = 0;
        for (unsigned pat = 0; pat < filePatterns; pat++) {
            const TXMPattern& pt = m->phead[pat];
            // A pattern the reader did not report gets 0 rows from the map and fails here.
            ASSERT_EQ(pt.rows, rows[(int)pat]) << path << " pattern " << pat;
            for (int r = 0; r < pt.rows; r++)
                for (int c = 0; c < pt.channum; c++) {
                    const zp_ubyte* cell = pt.patdata + (r * pt.channum + c) * pt.getCellSize();
                    const auto it = reference.find(((long)pat * 256 + r) * 256 + c);
                    // A cell the reader did not list counts as empty, so the loaded note and
                    // instrument must both be 0.
                    const int refNote = it == reference.end() ? 0 : it->second.first;
                    const int refIns = it == reference.end() ? 0 : it->second.second;
                    // The reference counts octaves from one lower and keeps key-off as 255.
                    const int note = cell[0] == Notes::KeyOff ? 255 : cell[0] ? cell[0] + 12 : 0;
                    // A loaded note 49, for example, must be 61 in the reference.
                    EXPECT_EQ(note, refNote) << path << " " << pat << ":" << r << ":" << c;
                    EXPECT_EQ(cell[1], refIns) << path << " " << pat << ":" << r << ":" << c;
                    matched += it != reference.end();
                }
        }
        // matched counts the listed cells that the loops reached. If it falls short of the
        // reference, some cells lie outside the loaded rows or channels.
        EXPECT_EQ(matched, reference.size()) << path << ": cells only the reference has";
    }
}
