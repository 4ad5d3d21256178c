/*
 * Checks the tables of file extensions and captions that the file panels use, and the lists built
 * from them. A list is a flat array of extension and description pairs that ends in two nulls, and
 * pairsOf turns one into strings that can be compared. The list getters of one provider replace
 * each other's result, so a test copies a list or finishes with it before asking for the next. The
 * last two tests cover the numbered file types: their captions, their archive hints and the load
 * type that belongs to each file kind.
 */
#include "document/FileExtProvider.h"
#include "document/FileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Walks a list the way a panel does: two entries at a time up to the first
// null extension.
Pairs pairsOf(const char* const* list)
{
    // The texts are copied into strings, so the pairs stay valid after the provider builds another
    // list. Nothing bounds the walk except a null at an even index.
    Pairs pairs;
    for (int i = 0; list[i]; i += 2)
        pairs.emplace_back(list[i], list[i + 1] ? list[i + 1] : "<null>");
    return pairs;
}

TEST(FileExtProvider, SingleRowsServeTheSavePanels)
{
    EXPECT_STREQ(FileExtProvider::getModuleExtension(FileExtProvider::ModuleExtensionMOD), "mod");
    EXPECT_STREQ(FileExtProvider::getModuleDescription(FileExtProvider::ModuleExtensionMOD), "Protracker");
    EXPECT_STREQ(FileExtProvider::getModuleExtension(FileExtProvider::ModuleExtensionXM), "xm");
    EXPECT_STREQ(FileExtProvider::getModuleDescription(FileExtProvider::ModuleExtensionXM), "Fasttracker 2");
    // These numbers are also the places of the rows in the module table, which the next test pins:
    // "mod" at 14 and "xm" at 25.
    EXPECT_EQ((int)FileExtProvider::ModuleExtensionMOD, 14);
    EXPECT_EQ((int)FileExtProvider::ModuleExtensionXM, 25);
    EXPECT_STREQ(FileExtProvider::getInstrumentExtension(FileExtProvider::InstrumentExtensionXI), "xi");
    EXPECT_STREQ(FileExtProvider::getSampleExtension(FileExtProvider::SampleExtensionWAV), "wav");
    EXPECT_STREQ(FileExtProvider::getSampleExtension(FileExtProvider::SampleExtensionIFF), "iff");
    EXPECT_STREQ(FileExtProvider::getPatternExtension(FileExtProvider::PatternExtensionXP), "xp");
    EXPECT_STREQ(FileExtProvider::getTrackDescription(FileExtProvider::TrackExtensionXT), "FT2 Track");
    EXPECT_STREQ(FileExtProvider::getColorExtension(FileExtProvider::ColorExtensionZCT), "zct");
}

TEST(FileExtProvider, TablesHoldTheirRowsInOrder)
{
    const Pairs modules = pairsOf(FileExtProvider::moduleExtensions);
    // Asserted rather than expected, because the loop and the check of row 21 index into the
    // result.
    ASSERT_EQ(modules.size(), 26u);
    const char* exts[] = {"669", "amf", "ams", "cba", "dbm", "digi", "dsm", "dtm", "far",
                          "gdm", "gmc", "imf", "it", "mdl", "mod", "mtm", "mxm", "okt",
                          "plm", "psm", "ptm", "s3m", "stm", "ult", "uni", "xm"};
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(modules[i].first, exts[i]) << i;
    // Row 21 is "s3m" in the list above.
    EXPECT_EQ(modules[21].second, "Screamtracker 3");
    EXPECT_EQ(pairsOf(FileExtProvider::instrumentExtensions),
              (Pairs{{"xi", "FT2 Instruments"}, {"pat", "GUS Patches"}}));
    const Pairs samples = pairsOf(FileExtProvider::sampleExtensions);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[1], (std::pair<std::string, std::string>{"iff", "IFF (un)compressed"}));
    EXPECT_EQ(samples[2], (std::pair<std::string, std::string>{"8svx", "IFF (un)compressed"}));
    EXPECT_EQ(samples[3].second, samples[4].second);
}

TEST(FileExtProvider, ColourListIsOnePairAndTwoNulls)
{
    const char* const* list = FileExtProvider::getColorExtensions();
    EXPECT_STREQ(list[0], "zct");
    EXPECT_STREQ(list[1], "ZarvoTracker colors");
    // The first null stands where an extension would and ends the walk. The second fills the place
    // of its description.
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[3], nullptr);
}

TEST(FileExtProvider, ListsStartWithTheirTableAndEndInTwoNulls)
{
    FileExtProvider provider;
    // Pairs each getter, as a pointer to member function, with the static table its list has to
    // start with.
    struct Case
    {
        const char* const* (FileExtProvider::*get)();
        const char* const* table;
    } cases[] = {
        {&FileExtProvider::getModuleExtensions, FileExtProvider::moduleExtensions},
        {&FileExtProvider::getInstrumentExtensions, FileExtProvider::instrumentExtensions},
        {&FileExtProvider::getSampleExtensions, FileExtProvider::sampleExtensions},
        {&FileExtProvider::getPatternExtensions, FileExtProvider::patternExtensions},
        {&FileExtProvider::getTrackExtensions, FileExtProvider::trackExtensions},
    };
    for (const Case& c : cases) {
        const char* const* list = (provider.*c.get)();
        const Pairs table = pairsOf(c.table), got = pairsOf(list);
        // A list may be longer than its table, since archive kinds follow, but a shorter one would
        // make the loop read past the end of got.
        ASSERT_GE(got.size(), table.size());
        for (size_t i = 0; i < table.size(); i++) {
            // This compares texts, while the check after it compares addresses. Pair i has its
            // extension at 2 * i in the flat array.
            EXPECT_EQ(got[i], table[i]);
            // Copies, not the table's own texts.
            EXPECT_NE(list[2 * i], c.table[2 * i]);
        }
        // The pairs fill 2 * got.size() places, so a list of 33 pairs has its nulls at 66 and 67.
        EXPECT_EQ(list[2 * got.size()], nullptr);
        EXPECT_EQ(list[2 * got.size() + 1], nullptr);
    }
}

TEST(FileExtProvider, ListsCarryTheArchiveKindsThatServeThem)
{
    FileExtProvider provider;
    const Pairs modules = pairsOf(provider.getModuleExtensions());
    // The 26 rows of the table and seven archive kinds.
    ASSERT_EQ(modules.size(), 33u);
    const Pairs archives(modules.begin() + 26, modules.end());
    EXPECT_EQ(archives, (Pairs{{"gz", "GZIP Archive"},
                               {"lha", "LHA Archive"},
                               {"lzx", "LZX Archive"},
                               {"pp", "Powerpacker Archive"},
                               {"umx", "Unreal Data File"},
                               {"zip", "ZIP Archive"},
                               {"mdz", "Zipped Module"}}));
    // The other four lists get only these two, and "pp" comes before "gz" here, the other way
    // round than in the module list.
    const Pairs packers = {{"pp", "Powerpacker Archive"}, {"gz", "GZIP Archive"}};
    struct Case
    {
        const char* const* list;
        size_t tablePairs;
    } cases[] = {{provider.getInstrumentExtensions(), 2}, {nullptr, 5}, {nullptr, 1}, {nullptr, 1}};
    (void)cases;
    // Each expected size is the table's own rows plus two: 2 + 2 here, 5 + 2 for samples, 1 + 2
    // for patterns and for tracks.
    Pairs got = pairsOf(provider.getInstrumentExtensions());
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(Pairs(got.begin() + 2, got.end()), packers);
    got = pairsOf(provider.getSampleExtensions());
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(Pairs(got.begin() + 5, got.end()), packers);
    got = pairsOf(provider.getPatternExtensions());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Pairs(got.begin() + 1, got.end()), packers);
    got = pairsOf(provider.getTrackExtensions());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Pairs(got.begin() + 1, got.end()), packers);
}

TEST(FileExtProvider, TheNextListReplacesTheLastOne)
{
    FileExtProvider provider;
    const Pairs first = pairsOf(provider.getSampleExtensions());
    // Only the pointer is kept here, so it has to be read before the next getter call replaces the
    // list.
    const char* const* second = provider.getPatternExtensions();
    EXPECT_STREQ(second[0], "xp");
    const Pairs again = pairsOf(provider.getSampleExtensions());
    // The sample list goes from seven pairs to the pattern list's three and back to seven.
    // Equality shows that nothing of the shorter list is left in it.
    EXPECT_EQ(first, again);
}

// ---------------------------------------------------------------------------

TEST(FileTypes, ValuesPanelsAndHints)
{
    struct Row
    {
        int value;
        const char* open;
        const char* save;
        // The same numbers FileIdentificator gives as file kinds: 1 for songs, 2 for instruments,
        // 3 for samples, 4 for patterns and 5 for tracks. The WAV song has 0.
        int hint;
    } rows[] = {
        {FileTypeSongAllModules, "Open module", nullptr, 1},
        {FileTypeSongMOD, nullptr, "Save Protracker Module", 1},
        {FileTypeSongXM, nullptr, "Save Extended Module", 1},
        {FileTypeSongWAV, nullptr, nullptr, 0},
        {FileTypePatternXP, "Open Extended Pattern", "Save Extended Pattern", 4},
        {FileTypeTrackXT, "Open Extended Track", "Save Extended Track", 5},
        {FileTypeInstrumentAllInstruments, "Open Instrument", nullptr, 2},
        {FileTypeInstrumentXI, nullptr, "Save Instrument", 2},
        {FileTypeSampleAllSamples, "Open Sample", nullptr, 3},
        {FileTypeSampleWAV, nullptr, "Save uncompressed WAV", 3},
        {FileTypeSampleIFF, nullptr, "Save uncompressed IFF", 3},
    };
    // The rows stand in the order of their values, 1 to 11 without a gap, so 0 and 12 at the end
    // are the nearest numbers outside.
    int expectedValue = 1;
    for (const Row& r : rows) {
        EXPECT_EQ(r.value, expectedValue++);
        const FileTypeTables::Info* info = FileTypeTables::getInfo(r.value);
        ASSERT_NE(info, nullptr);
        // A null on either side becomes "-", so a missing caption matches only a missing caption
        // and no string is built from null.
        EXPECT_EQ(std::string(info->openCaption ? info->openCaption : "-"), r.open ? r.open : "-");
        EXPECT_EQ(std::string(info->saveCaption ? info->saveCaption : "-"), r.save ? r.save : "-");
        EXPECT_EQ(info->archiveHint, r.hint) << r.value;
    }
    EXPECT_EQ(FileTypeTables::getInfo(0), nullptr);
    EXPECT_EQ(FileTypeTables::getInfo(12), nullptr);
}

TEST(FileTypes, FileKindsMapOntoLoadTypes)
{
    // Indexed by file kind. Kinds 1, 2 and 3 give the types that open all modules (1), all
    // instruments (7) and all samples (9). Kind 4 gives the pattern type 5 and kind 5 the track
    // type 6. Kinds 0, 6 and 7 have no load type and give 0.
    const int expected[] = {0, 1, 7, 9, 5, 6, 0, 0};
    for (int kind = 0; kind < 8; kind++)
        EXPECT_EQ(FileTypeTables::loadTypeForFileKind(kind), expected[kind]) << kind;
}

} // namespace
