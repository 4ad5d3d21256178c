/*
 * Checks the KwTools helpers that turn numbers and byte arrays into text and back, and the one
 * that cuts text into lines. The number tests run small tables or single calls against fixed
 * results, with most inputs on either side of a digit boundary. The byte array test goes both
 * ways: it encodes, decodes that same text, then feeds the decoder damaged texts.
 */
#include "core/KwTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(KwTools, DigitCounts)
{
    const std::pair<kw_uint32, int> hex[] = {{0, 1},          {0xF, 1},         {0x10, 2}, {0xFF, 2},
                                             {0x100, 3},      {0xFFFFFFF, 7},   {0x10000000, 8},
                                             {0xFFFFFFFF, 8}};
    for (const auto& c : hex)
        EXPECT_EQ(KwTools::getHexNumDigits(c.first), c.second) << c.first;
    // The last row is the largest 32-bit value, where a running power of ten kept in 32 bits would
    // overflow before passing it.
    const std::pair<kw_uint32, int> dec[] = {{0, 1},          {9, 1},          {10, 2},
                                             {99, 2},         {100, 3},        {999999999, 9},
                                             {1000000000, 10}, {4294967295u, 10}};
    for (const auto& c : dec)
        EXPECT_EQ(KwTools::getDecNumDigits(c.first), c.second) << c.first;
}

TEST(KwTools, FixedWidthTexts)
{
    char buffer[32];
    KwTools::convertToHex(buffer, 0x1A2B, 2);
    EXPECT_STREQ(buffer, "2B");
    KwTools::convertToHex(buffer, 0x1A2B, 6);
    EXPECT_STREQ(buffer, "001A2B");
    KwTools::convertToHex(buffer, 0xDEADBEEF, 8);
    EXPECT_STREQ(buffer, "DEADBEEF");
    KwTools::convertToHex(buffer, 0xDEADBEEF, 10);
    EXPECT_STREQ(buffer, "00DEADBEEF");
    // Width 0 must still write the terminator, since the buffer holds "00DEADBEEF" from the call
    // before.
    KwTools::convertToHex(buffer, 5, 0);
    EXPECT_STREQ(buffer, "");
    KwTools::convertToDec(buffer, 1234, 3);
    EXPECT_STREQ(buffer, "234");
    KwTools::convertToDec(buffer, 1234, 6);
    EXPECT_STREQ(buffer, "001234");
    KwTools::convertToDec(buffer, 4294967295u, 12);
    EXPECT_STREQ(buffer, "004294967295");
}

TEST(KwTools, HexParsing)
{
    EXPECT_EQ(KwTools::getNibble("a"), 10);
    EXPECT_EQ(KwTools::getNibble("F"), 15);
    EXPECT_EQ(KwTools::getNibble("g"), 0);
    EXPECT_EQ(KwTools::getByte("7f"), 0x7F);
    // A bad digit counts as 0 and the other keeps its place: 0 * 16 + 1 = 1.
    EXPECT_EQ(KwTools::getByte("x1"), 1);
    EXPECT_EQ(KwTools::getWord("BEEF"), 0xBEEF);
    EXPECT_EQ(KwTools::getDWord("DEADbeef"), 0xDEADBEEFu);
}

TEST(KwTools, SplitsLines)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    // A newline ends a line and does not start another, so "a\n" is one line, "\n" is one empty
    // line and "" is none.
    const Case cases[] = {
        {"a\n\nb", {"a", "", "b"}}, {"a\n", {"a"}}, {"", {}}, {"\n", {""}}, {"one line", {"one line"}},
    };
    for (const Case& c : cases) {
        KwSimpleVector<KwString>* lines = KwTools::extractStringList(KwString(c.text));
        std::vector<std::string> got;
        for (int i = 0; i < lines->size(); i++)
            got.push_back(lines->get(i)->getStrBuffer());
        EXPECT_EQ(got, c.lines) << c.text;
        // The caller owns the returned list. EXPECT_EQ carries on after a mismatch, so this is
        // reached then too.
        delete lines;
    }
}

TEST(KwTools, ByteArrayText)
{
    const kw_uint8 bytes[3] = {0x00, 0x40, 0xFF};
    const KwString text = KwTools::encodeByteArray(bytes, 3);
    EXPECT_STREQ(text.getStrBuffer(), "000000030040FF");
    // None of the expected bytes is 1, so an element left unwritten shows up.
    kw_uint8 back[3] = {1, 1, 1};
    EXPECT_TRUE(KwTools::decodeByteArray(back, 3, text));
    EXPECT_EQ(std::vector<kw_uint8>(back, back + 3), std::vector<kw_uint8>(bytes, bytes + 3));
    // back[1] holds 0x40 from the decode above, so the 0x00 expected below proves that "zz" was
    // written as zero.
    EXPECT_TRUE(KwTools::decodeByteArray(back, 2, KwString("00000002a0zz")));
    EXPECT_EQ(back[0], 0xA0);
    EXPECT_EQ(back[1], 0x00);

    kw_uint8 untouched[4] = {7, 7, 7, 7};
    // A count that differs from the stored one, a text too short for its
    // count, and a text too short for the count itself are all refused.
    for (const char* bad : {"000000030040FF", "000000040040FF", "0000000", ""}) {
        EXPECT_FALSE(KwTools::decodeByteArray(untouched, 4, KwString(bad))) << bad;
        EXPECT_EQ(untouched[0], 7);
        EXPECT_EQ(untouched[3], 7);
    }
    EXPECT_TRUE(KwTools::decodeByteArray(untouched, 0, KwString("00000000")));
    EXPECT_STREQ(KwTools::encodeByteArray(bytes, 0).getStrBuffer(), "00000000");
}
