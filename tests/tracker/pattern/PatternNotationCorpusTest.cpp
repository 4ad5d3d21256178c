// The FT2 notation the editor shows for real songs agrees with an outside
// reader: for the first pattern of every corpus XM, each cell's note,
// instrument, volume column, effect and operand as PatternTools converts
// them match libopenmpt's reading of the file (through tools/xmref).
#include "pattern/PatternTools.h"

#include "PatternNotationSupport.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace pattern_test;

TEST(PatternNotationCorpus, FirstPatternsShowAsAnOutsideReaderReadsThem)
{
    const std::string xmref = xmrefPath();
    if (xmref.empty())
        GTEST_SKIP() << "xmref (libopenmpt) not built";
    const std::vector<std::string> paths = zt_test::corpusFiles("xm");
    if (paths.empty())
        GTEST_SKIP() << "the real-module corpus could not be fetched";

    size_t cells = 0, commands = 0;
    for (const std::string& path : paths) {
        auto m = std::make_unique<XModule>();
        ASSERT_EQ(m->loadModule(path.c_str()), 0) << path;
        const std::map<long, ReferenceCell> reference = readReference(xmref, path, 0);
        const TXMPattern& p = m->phead[0];
        ASSERT_NE(p.patdata, nullptr) << path;
        ASSERT_EQ(p.effnum, 2) << path;
        for (int r = 0; r < p.rows; r++)
            for (int c = 0; c < p.channum; c++) {
                const std::string where = path + " row " + std::to_string(r) + " channel " + std::to_string(c);
                const auto it = reference.find(cellKey(r, c));
                const ReferenceCell ref = it == reference.end() ? ReferenceCell() : it->second;
                const ShownCell shown = showCell(p, c, r);
                EXPECT_EQ(shown.note, ref.note) << where;
                EXPECT_EQ(shown.instrument, ref.instrument) << where;
                // Our reader drops volume-column slides of 0, which do nothing.
                const bool droppedSlide = shown.volumeLetter == '.' && ref.volumeValue == 0 &&
                                          std::string("dcbaulr").find(ref.volumeLetter) != std::string::npos;
                if (!droppedSlide) {
                    EXPECT_EQ(shown.volumeLetter, ref.volumeLetter) << where;
                    EXPECT_EQ(shown.volumeValue, ref.volumeValue) << where;
                }
                EXPECT_EQ(shown.effectLetter, ref.effectLetter) << where;
                EXPECT_EQ(shown.operand, ref.parameter) << where;
                cells++;
                commands += shown.volumeLetter != '.' || shown.effectLetter != '.';
            }
    }
    EXPECT_GT(commands, 100u) << "the first patterns of the corpus hold commands";
    RecordProperty("cells", (int)cells);
}

} // namespace
