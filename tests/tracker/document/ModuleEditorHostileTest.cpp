// Damaged songs through openSong: nothing crashes, and a file that does not
// open leaves the document exactly as it was.
#include "document/ModuleEditor.h"

#include "DocumentTestSupport.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using doc_test::ScratchDir;

TEST(ModuleEditorHostile, TruncatedAndFlippedCorpusSongs)
{
    std::vector<std::string> files;
    for (const char* format : {"xm", "mod", "s3m", "it"}) {
        const std::vector<std::string> some = zt_test::corpusFiles(format);
        // Every third song keeps the run short; the formats all take part.
        for (size_t i = 0; i < some.size(); i += 3)
            files.push_back(some[i]);
    }
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    ScratchDir dir;
    // The fixed seed makes each run flip the same bits, so a failure can be repeated.
    std::mt19937 rng(8111);
    ModuleEditor doc;
    doc.setTitle("keep me", 20);
    // With the flag set beforehand, a failed open that clears it is noticed.
    doc.setChanged(true);
    const std::string probe = dir.file("probe.xm");
    ASSERT_EQ(doc.saveBackup(probe.c_str()), 0);
    std::vector<unsigned char> expected = doc_test::readFile(probe);
    int opened = 0;
    for (const std::string& path : files) {
        const std::vector<unsigned char> original = doc_test::readFile(path);
        for (int variant = 0; variant < 6; variant++) {
            std::vector<unsigned char> bytes = original;
            if (variant < 3) {
                // The song is cut to a seventh, to half, and by just its last byte: 7000 bytes
                // become 1000, 3500 and 6999.
                const size_t cuts[] = {bytes.size() / 7, bytes.size() / 2, bytes.size() - 1};
                bytes.resize(cuts[variant]);
            } else {
                // Variants 3, 4 and 5 make 60, 80 and 100 single-bit flips. The same bit may be
                // hit twice.
                for (int k = 0; k < 20 * variant; k++)
                    bytes[rng() % bytes.size()] ^= (unsigned char)(1u << (rng() % 8));
            }
            // The original extension is kept, and each variant overwrites the one before.
            const std::string damaged = dir.file("damaged" + path.substr(path.rfind('.')));
            ASSERT_TRUE(doc_test::writeFile(damaged, bytes));
            if (doc.openSong(damaged.c_str())) {
                opened++;
                // A damaged song that opened is the new baseline.
                doc.setChanged(true);
                ASSERT_EQ(doc.saveBackup(probe.c_str()), 0) << path << " " << variant;
                expected = doc_test::readFile(probe);
                continue;
            }
            EXPECT_TRUE(doc.hasChanged()) << path << " " << variant;
            ASSERT_EQ(doc.saveBackup(probe.c_str()), 0);
            EXPECT_EQ(doc_test::readFile(probe), expected) << path << " " << variant;
        }
    }
    // Without one successful open, the document would only ever have been tested with its starting
    // content.
    EXPECT_GT(opened, 0);
}

} // namespace
