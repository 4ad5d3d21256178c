#include "module/XModule.h"

#include "support/NativeFormatsSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zt_formats;

namespace {

// A song of n patterns of 4 rows, order i playing pattern i, each with a note.
std::unique_ptr<XModule> orderedSong(int n)
{
    auto m = makeSong(2, 4);
    for (int p = 0; p < n; p++) {
        makePattern(m->phead[p], 4, 2);
        setCell(m->phead[p], 0, 0, 49, 1, {});
        m->header.ord[p] = (zp_ubyte)p;
    }
    m->header.patnum = (zp_uword)n;
    m->header.ordnum = (zp_uword)n;
    return m;
}

} // namespace

TEST(SubSongTable, FindsSeparateTunes)
{
    auto one = orderedSong(4);
    one->buildSubSongTable();
    EXPECT_EQ(one->numSubSongs, 0) << "a song that plays straight through has no table";

    // Position 3 stops the song (speed 0); positions 4..6 loop on themselves.
    auto two = orderedSong(7);
    setCell(two->phead[3], 3, 1, 0, 0, {{0, 0}, {0x0F, 0}});
    setCell(two->phead[6], 3, 0, 0, 0, {{0, 0}, {0x0B, 4}});
    two->buildSubSongTable();
    ASSERT_EQ(two->numSubSongs, 2);
    EXPECT_EQ(two->getSubSongPosStart(0), 0);
    EXPECT_EQ(two->getSubSongPosEnd(0), 3);
    EXPECT_EQ(two->getSubSongPosStart(1), 4);
    EXPECT_EQ(two->getSubSongPosEnd(1), 6);
    EXPECT_EQ(two->getSubSongPosStart(5), 0);
    EXPECT_EQ(two->getSubSongPosEnd(-1), 0);

    // A second tune from position 2 whose last position jumps back into it; the
    // position without a note between is played, not a start of its own.
    auto three = orderedSong(6);
    setCell(three->phead[1], 2, 0, 0, 0, {{0, 0}, {0x0F, 0}});
    three->phead[3].clear();
    makePattern(three->phead[3], 4, 2); // no note: not a start
    setCell(three->phead[5], 1, 1, 0, 0, {{0x2B, 4}, {0, 2}});
    three->buildSubSongTable();
    ASSERT_EQ(three->numSubSongs, 2);
    EXPECT_EQ(three->getSubSongPosEnd(0), 1);
    EXPECT_EQ(three->getSubSongPosStart(1), 2);
    EXPECT_EQ(three->getSubSongPosEnd(1), 5);

    XModule empty;
    empty.buildSubSongTable();
    EXPECT_EQ(empty.numSubSongs, 0);
}

TEST(SubSongTable, EndsOnOrdersWithoutPatterns)
{
    // Unvalidated order lists naming no pattern must not keep the walk going.
    auto m = orderedSong(1);
    m->header.ordnum = 3;
    m->header.ord[1] = 200;
    m->header.ord[2] = 201;
    m->buildSubSongTable();
    EXPECT_EQ(m->numSubSongs, 0);
    m->header.ord[0] = 250;
    m->buildSubSongTable();
    EXPECT_EQ(m->numSubSongs, 0);
}

TEST(ModuleText, MessageLines)
{
    auto m = makeSong();
    EXPECT_EQ(m->getFirstSongMessageLineLength(), -1);
    EXPECT_EQ(m->getNextSongMessageLineLength(), -1);
    m->addSongMessageLine("A");
    m->addSongMessageLine("");
    m->addSongMessageLine("B");
    char line[64];
    EXPECT_EQ(m->getFirstSongMessageLineLength(), 1);
    m->getSongMessageLine(line);
    EXPECT_STREQ(line, "A");
    EXPECT_EQ(m->getNextSongMessageLineLength(), 0);
    m->getSongMessageLine(line);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(m->getNextSongMessageLineLength(), 1);
    m->getSongMessageLine(line);
    EXPECT_STREQ(line, "B");
    EXPECT_EQ(m->getNextSongMessageLineLength(), -1);

    // A message filling its buffer without a terminating zero.
    char* text = m->allocateSongMessage(3);
    memcpy(text, "x\ry", 3);
    EXPECT_EQ(m->getFirstSongMessageLineLength(), 1);
    EXPECT_EQ(m->getNextSongMessageLineLength(), 1);
    m->getSongMessageLine(line);
    EXPECT_STREQ(line, "y");
    EXPECT_EQ(m->getNextSongMessageLineLength(), -1);
}

TEST(ModuleText, TitleTrackerSignature)
{
    XModule m;
    char text[33];
    memcpy(m.header.name, "ignored", 7);
    m.getTitle(text, true);
    EXPECT_STREQ(text, "") << "no module loaded";

    m.createEmptySong();
    memcpy(m.header.name, "Song\x01name \x02", 11);
    m.getTitle(text, true);
    EXPECT_STREQ(text, "Song name");
    m.getTitle(text, false);
    EXPECT_STREQ(text, "Song\x01name");
    memcpy(m.header.tracker, "ZarvoTracker                    ", 32);
    m.getTracker(text, true);
    EXPECT_STREQ(text, "ZarvoTracker");
    memcpy(m.header.sig, "Extended Module: ", 17);
    char sig[18];
    m.getSignature(sig, false);
    EXPECT_STREQ(sig, "Extended Module:");
}
