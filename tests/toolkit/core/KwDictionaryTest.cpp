/*
 * Tests an ordered table of string keys and values in which numbers are kept as text, along with
 * its one-line text form and the conversion of floats to integers by their bits. A walk uses
 * getFirstKey and then getNextKey, and its position is kept in the dictionary itself, so a
 * dictionary has one walk at a time. The pairs helper makes such a walk, which is why comparing
 * with it also checks the order and disturbs a walk under way.
 */
#include "core/KwDictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> pairs(KwDictionary& d)
{
    std::vector<std::pair<std::string, std::string>> v;
    for (KwDictionaryKey* k = d.getFirstKey(); k != nullptr; k = d.getNextKey())
        v.push_back({k->getKey().getStrBuffer(), k->getStringValue().getStrBuffer()});
    return v;
}

typedef std::vector<std::pair<std::string, std::string>> Pairs;

} // namespace

TEST(KwDictionary, NumbersAsText)
{
    KwDictionary d;
    d.store("FIVE", 5);
    // Numbers are written as signed text, so 4294967295 becomes -1, and reading it back as
    // unsigned restores the same 32 bits.
    d.store("ALL", 4294967295u);
    d.store("MASK", 0x7FFFFF);
    EXPECT_STREQ(d.restore("FIVE")->getStringValue().getStrBuffer(), "5");
    EXPECT_EQ(d.restore("FIVE")->getIntValue(), 5u);
    EXPECT_STREQ(d.restore("ALL")->getStringValue().getStrBuffer(), "-1");
    EXPECT_EQ(d.restore("ALL")->getIntValue(), 4294967295u);
    EXPECT_STREQ(d.restore("MASK")->getStringValue().getStrBuffer(), "8388607");
    for (kw_uint32 v : {0u, 1u, 255u, 0x80000000u, 0xFFFFFFFEu, 123456789u}) {
        d.store("V", v);
        EXPECT_EQ(d.restore("V")->getIntValue(), v);
    }
    struct Case
    {
        const char* text;
        unsigned int value;
    };
    // The prefix chooses the base: 0x means hexadecimal and a leading 0 octal, so 010 is 8, while
    // 08 stops at the invalid 8 and gives 0. Leading blanks are skipped, text after the digits is
    // ignored, and -2 wraps to 4294967294.
    const Case texts[] = {{"0x1F", 31}, {"010", 8}, {"12abc", 12}, {"08", 0}, {"  -2", 4294967294u}, {"0X10", 16}};
    for (const Case& c : texts) {
        d.store("T", KwString(c.text));
        EXPECT_EQ(d.restore("T")->getIntValue(), c.value) << c.text;
    }
}

TEST(KwDictionary, StoreReplacesInPlace)
{
    KwDictionary d;
    d.store("A", "1");
    d.store("B", "2");
    // Keys are case-sensitive, so this adds a third pair, while storing A again changes its value
    // and keeps its place at the front.
    d.store("a", "3");
    d.store("A", "4");
    EXPECT_EQ(d.size(), 3);
    EXPECT_EQ(pairs(d), (Pairs{{"A", "4"}, {"B", "2"}, {"a", "3"}}));
    EXPECT_EQ(d.restore("C"), nullptr);
    // The key handed out is the stored one, not a copy, so writing through it changes the
    // dictionary.
    d.getKeyToModify("B")->store(KwString("x"));
    EXPECT_STREQ(d.restore("B")->getStringValue().getStrBuffer(), "x");

    for (int i = 0; i < 40; i++)
        d.store(KwString(std::to_string(i).c_str()), static_cast<unsigned>(i));
    EXPECT_EQ(d.size(), 43);
    EXPECT_EQ(d.restore("39")->getIntValue(), 39u);
}

TEST(KwDictionary, Enumeration)
{
    KwDictionary d;
    EXPECT_EQ(d.getFirstKey(), nullptr);
    EXPECT_EQ(d.getNextKey(), nullptr);
    d.store("ONE", "1");
    EXPECT_STREQ(d.getFirstKey()->getKey().getStrBuffer(), "ONE");
    EXPECT_EQ(d.getNextKey(), nullptr);

    d.store("TWO", "2");
    d.store("THREE", "3");
    EXPECT_STREQ(d.getFirstKey()->getKey().getStrBuffer(), "ONE");
    // Stopping ends the walk for good: getNextKey gives null although TWO and THREE were still to
    // come.
    d.stopEnumeration();
    EXPECT_EQ(d.getNextKey(), nullptr);
    // A pair stored during a walk is visited by it.
    KwDictionaryKey* k = d.getFirstKey();
    k = d.getNextKey();
    d.store("FOUR", "4");
    EXPECT_STREQ(d.getNextKey()->getKey().getStrBuffer(), "THREE");
    EXPECT_STREQ(d.getNextKey()->getKey().getStrBuffer(), "FOUR");
    EXPECT_EQ(d.getNextKey(), nullptr);
    (void)k;
}

TEST(KwDictionary, CopiesAreDeep)
{
    KwDictionary d;
    d.store("A", "1");
    KwDictionary copy(d);
    copy.store("A", "2");
    copy.store("B", "3");
    EXPECT_EQ(pairs(d), (Pairs{{"A", "1"}}));
    // Assignment replaces the old pairs instead of merging into them.
    d = copy;
    EXPECT_EQ(pairs(d), (Pairs{{"A", "2"}, {"B", "3"}}));
    // Assigning a dictionary to itself must keep its pairs; emptying the target before copying
    // would lose them.
    KwDictionary& self = d;
    d = self;
    EXPECT_EQ(d.size(), 2);
    KwDictionary empty;
    d = empty;
    EXPECT_EQ(d.size(), 0);
}

TEST(KwDictionary, OneLineTextForm)
{
    KwDictionary d;
    EXPECT_STREQ(d.serializeToString().getStrBuffer(), "");
    d.store("A", "1");
    d.store("B", "x y");
    EXPECT_STREQ(d.serializeToString().getStrBuffer(), "A=1;B=x y");

    struct Case
    {
        const char* text;
        Pairs pairs;
    };
    // A semicolon ends a pair and the first equals sign splits it, so x=y stays whole as a value.
    // Empty keys and values are accepted, and a repeated key takes the later value. After A=1; the
    // next semicolon is read as the start of the key ;B.
    const Case good[] = {
        {"A=1;B=2", {{"A", "1"}, {"B", "2"}}},
        {"A=1;B=2;", {{"A", "1"}, {"B", "2"}}},
        {"A=1;A=3", {{"A", "3"}}},
        {"A=;B=1", {{"A", ""}, {"B", "1"}}},
        {"A=x=y", {{"A", "x=y"}}},
        {"=5", {{"", "5"}}},
        {"A=1;;B=2", {{"A", "1"}, {";B", "2"}}},
    };
    for (const Case& c : good) {
        // The caller owns the dictionary returned and has to delete it.
        KwDictionary* read = KwDictionary::createFromString(c.text);
        ASSERT_NE(read, nullptr) << c.text;
        EXPECT_EQ(pairs(*read), c.pairs) << c.text;
        delete read;
    }
    // One part without an equals sign spoils the whole text, even after good pairs. The empty text
    // is refused as well, so the text form of an empty dictionary cannot be read back.
    for (const char* bad : {"", "A", "A=1;B", "A=1;;"})
        EXPECT_EQ(KwDictionary::createFromString(bad), nullptr) << bad;

    KwDictionary* read = KwDictionary::createFromString("A=1;B=2");
    EXPECT_STREQ(read->serializeToString().getStrBuffer(), "A=1;B=2");
    delete read;
}

TEST(KwDictionary, RoundTripsSettingsLikeText)
{
    KwDictionary d;
    d.store("newSampleSize", 100);
    d.store("boostSampleVolume", KwDictionary::convertFloatToIntNonLossy(1.5f));
    // The float's bits are stored as an integer, so nothing is rounded: -1.0f is 0xBF800000, which
    // as signed text is -1082130432.
    d.store("fadeSampleVolumeEnd", KwDictionary::convertFloatToIntNonLossy(-1.0f));
    d.store("PATH", "/home/user/songs with spaces/a.xm");
    KwDictionary* back = KwDictionary::createFromString(d.serializeToString());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pairs(*back), pairs(d));
    EXPECT_EQ(KwDictionary::convertIntToFloatNonLossy(back->restore("boostSampleVolume")->getIntValue()), 1.5f);
    EXPECT_STREQ(back->restore("fadeSampleVolumeEnd")->getStringValue().getStrBuffer(), "-1082130432");
    delete back;
}

TEST(KwDictionary, FloatBitPatterns)
{
    EXPECT_EQ(KwDictionary::convertFloatToIntNonLossy(1.0f), 1065353216u);
    EXPECT_STREQ(KwDictionaryKey::numberText(KwDictionary::convertFloatToIntNonLossy(-1.0f)).getStrBuffer(),
                 "-1082130432");
    // These are a NaN, minus infinity, the smallest denormal, minus zero and the largest finite
    // float. Bits are compared because a NaN never equals itself and minus zero equals zero.
    for (kw_uint32 bits : {0x7FC00001u, 0xFF800000u, 0x00000001u, 0x80000000u, 0x7F7FFFFFu}) {
        EXPECT_EQ(KwDictionary::convertFloatToIntNonLossy(KwDictionary::convertIntToFloatNonLossy(bits)), bits);
        KwDictionaryKey k("F", bits);
        EXPECT_EQ(k.getIntValue(), bits);
    }
}
