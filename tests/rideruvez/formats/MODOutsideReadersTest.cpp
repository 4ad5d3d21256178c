// MOD files of our writer as two other players read them: the corpus XMs
// that fit a MOD, written as MOD, keep their orders, patterns and samples.
#include "module/XModule.h"

#include "support/NativeFormatsSupport.h"
#include "support/Corpus.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

using namespace zt_formats;
using zt_test::TempFile;

namespace {

// "Key....: value" lines of openmpt123 --info, or "Key : value" of xmp.
std::string field(const std::string& out, const std::string& key)
{
    // The first match anywhere in the output counts, so a key that also occurs earlier inside
    // other text would be read from there.
    const size_t at = out.find(key);
    if (at == std::string::npos)
        return "";
    size_t v = out.find(':', at);
    const size_t end = out.find('\n', at);
    // A colon beyond the line end belongs to a later line, so the key counts as having no value.
    // Without a closing newline end is npos, and the value runs to the end of the output.
    if (v == std::string::npos || v > end)
        return "";
    v++;
    while (v < end && out[v] == ' ')
        v++;
    return out.substr(v, end - v);
}

struct Expected
{
    int orders, patterns, channels, samples;
};

// Works out from the module in memory what a reader should report for the written MOD, so the
// limits here have to match those of the writer.
Expected expectedOf(const XModule& m)
{
    // Odd channel counts are rounded up to even: 3 gives (3 + 1) & ~1 = 4, while 4 stays 4.
    Expected e{0, 0, (m.header.channum + 1) & ~1, 0};
    const int n = m.header.ordnum < 128 ? m.header.ordnum : 128;
    // 0xFF ends the order list early and 0xFE entries are dropped. The orders 0, 2, 0xFE, 1, 2
    // therefore count as four orders.
    for (int i = 0; i < n && m.header.ord[i] != 0xFF; i++) {
        if (m.header.ord[i] == 0xFE)
            continue;
        e.orders++;
        // The pattern count is the highest number used plus one, so unused patterns below it are
        // counted too.
        e.patterns = std::max(e.patterns, m.header.ord[i] + 1);
    }
    for (int i = 0; i < 31 && i < m.header.insnum; i++) {
        const TXMInstrument& ins = m.instr[i];
        // The first note mapped to a sample decides for the whole instrument, which adds at most
        // one. A sample without data or with length 0 adds nothing.
        for (int k = 0; ins.samp && k < 120; k++)
            if (ins.snum[k] >= 0) {
                e.samples += m.smp[ins.snum[k]].sample && m.smp[ins.snum[k]].samplen ? 1 : 0;
                break;
            }
    }
    return e;
}

// The assertions return from this function only, so a caller looping over files goes on to the
// next one after a failure. With an empty original, the checks against the source file are left
// out.
void checkWithOutsideReaders(XModule& m, const std::string& what, const std::string& original = "")
{
    TempFile out(".mod");
    ASSERT_EQ(m.saveProtrackerModule(out.path()), 0) << what;
    const Expected e = expectedOf(m);
    if (haveTool("openmpt123")) {
        const std::string info = run("openmpt123 --info '" + std::string(out.path()) + "' 2>/dev/null");
        if (!original.empty()) {
            const std::string before = run("openmpt123 --info '" + original + "' 2>/dev/null");
            EXPECT_EQ(field(info, "Duration"), field(before, "Duration")) << what;
            EXPECT_EQ(field(info, "Samples"), field(before, "Samples")) << what;
        }
        EXPECT_NE(field(info, "Type").find("mod"), std::string::npos) << what << "\n" << info;
        EXPECT_EQ(field(info, "Orders"), std::to_string(e.orders)) << what;
        EXPECT_EQ(field(info, "Patterns"), std::to_string(e.patterns)) << what;
        EXPECT_EQ(field(info, "Channels"), std::to_string(e.channels)) << what;
    }
    if (haveTool("xmp")) {
        const std::string info = run("xmp --load-only '" + std::string(out.path()) + "' 2>&1");
        EXPECT_EQ(field(info, "Module length"), std::to_string(e.orders) + " patterns") << what << "\n" << info;
        EXPECT_EQ(field(info, "Patterns"), std::to_string(e.patterns)) << what;
        // Just the leading digits are compared, because the value may go on with more text after
        // the number.
        EXPECT_EQ(field(info, "Channels").substr(0, std::to_string(e.channels).size()), std::to_string(e.channels))
            << what;
    }
    if (haveTool("xmp")) {
        // The instrument list of the verbose load: the "Ns" column counts each
        // instrument's samples.
        const std::string info = run("xmp --load-only -vv '" + std::string(out.path()) + "' 2>&1");
        int withSample = 0;
        size_t at = info.find("Instruments:");
        ASSERT_NE(at, std::string::npos) << what;
        // Two newline searches step over the rest of the "Instruments:" line and the heading line
        // below it, leaving at on the newline before the first row.
        at = info.find('\n', info.find('\n', at) + 1);
        while (at != std::string::npos && at + 40 < info.size()) {
            const size_t end = info.find('\n', at + 1);
            const std::string line = info.substr(at + 1, end - at - 1);
            // A row starts with a hex digit; anything else ends the table. The minimum of 48
            // characters also keeps the compare at position 48 below from throwing.
            if (line.size() < 48 || !isxdigit((unsigned char)line[0]))
                break;
            withSample += line.compare(36 + 12, 2, "01") == 0;
            at = end;
        }
        EXPECT_EQ(withSample, e.samples) << what << "\n" << info;
    }
}

} // namespace

TEST(MODOutsideReaders, BuiltSong)
{
    if (!haveTool("openmpt123") && !haveTool("xmp"))
        GTEST_SKIP() << "neither openmpt123 nor xmp is installed";
    auto m = makeSong(4);
    for (int p = 1; p < 3; p++)
        makePattern(m->phead[p], 64, 4);
    m->header.patnum = 3;
    // The 0xFE entry must vanish from the file: the readers should see four orders and three
    // patterns.
    const zp_ubyte orders[] = {0, 2, 0xFE, 1, 2};
    memcpy(m->header.ord, orders, sizeof orders);
    m->header.ordnum = 5;
    for (int i = 0; i < 3; i++) {
        assignSample(*m, i, i);
        // The lengths 100, 101 and 102 and the values 0, 10 and 20 make the three samples differ
        // from each other.
        setSampleData(*m, i, std::vector<int>(100 + i, 10 * i));
    }
    setCell(m->phead[2], 0, 3, 49, 3, {{0x0C, 255}, {0x0F, 3}});
    checkWithOutsideReaders(*m, "built song");
}

// The parameter is the shard number, so each instance handles its own part of the corpus files.
class MODOutsideReadersCorpus : public ::testing::TestWithParam<int>
{
};

TEST_P(MODOutsideReadersCorpus, XMsAsMOD)
{
    if (!haveTool("openmpt123") && !haveTool("xmp"))
        GTEST_SKIP() << "neither openmpt123 nor xmp is installed";
    const std::vector<std::string> files = shardOf(zt_test::corpusFiles("xm"), GetParam());
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    for (const std::string& path : files) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        checkWithOutsideReaders(*m, path);
    }
}

TEST_P(MODOutsideReadersCorpus, MODs)
{
    if (!haveTool("openmpt123") && !haveTool("xmp"))
        GTEST_SKIP() << "neither openmpt123 nor xmp is installed";
    const std::vector<std::string> files = shardOf(zt_test::corpusFiles("mod"), GetParam());
    if (files.empty())
        GTEST_SKIP() << "the real-module corpus cannot be fetched";
    for (const std::string& path : files) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        // The path is passed a second time as the original, so duration and sample count are also
        // compared with the source file. Files of another type are passed over.
        if (m->type == XModule::ModuleTypeMOD)
            checkWithOutsideReaders(*m, path, path);
    }
}

// Range leaves out its upper bound, so the shards run from 0 to corpusShards - 1.
INSTANTIATE_TEST_SUITE_P(Shard, MODOutsideReadersCorpus, ::testing::Range(0, corpusShards));
