/*
 * Tests the basic building blocks: a string class, a growing vector of pointers, an undo stack and
 * a lazily created single instance. Besides results, the tests pin down how storage behaves, such
 * as when a buffer is kept, when capacity changes and who deletes an element. Counted and Lazy
 * keep static counters for this, so their tests depend on the counts left by earlier code in the
 * same process.
 */
#include "core/KwSimpleVector.h"
#include "core/KwSingleton.h"
#include "core/KwString.h"
#include "core/KwUndoStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(KwString, ExtensionAndStripping)
{
    struct Case
    {
        const char* text;
        const char* extension;
        const char* stripped;
    };
    // The extension starts at the last dot after the last slash or backslash, so the dot in
    // "dir.b/song" does not count. Stripping leaves a text alone when that dot is its very first
    // character, yet "dir/.xm" is cut to "dir/".
    const Case cases[] = {
        {"song.xm", ".xm", "song"},
        {"dir.b/song", "", "dir.b/song"},
        {".hidden", ".hidden", ".hidden"},
        {"a\\b.wav", ".wav", "a\\b"},
        {"", "", ""},
        {"dir/.xm", ".xm", "dir/"},
        {".xm", ".xm", ".xm"},
        {"a.b.c", ".c", "a.b"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(KwString(c.text).getExtension().getStrBuffer(), c.extension) << c.text;
        EXPECT_STREQ(KwString(c.text).stripExtension().getStrBuffer(), c.stripped) << c.text;
    }
}

// A name that has the extension in any case keeps it as it is; any other
// gets it appended, or in place of its own.
TEST(KwString, ExtensionInAnyCase)
{
    struct Case
    {
        const char* text;
        const char* extension;
        bool has;
        const char* appended;
        const char* replaced;
    };
    // The whole extension must match, so "song.xmx" does not have ".xm", and a name that is
    // nothing but the extension counts as having none. Replacing swaps the last extension only:
    // "tune.xm.gz" becomes "tune.xm.xm".
    const Case cases[] = {
        {"song.xm", ".xm", true, "song.xm", "song.xm"},
        {"SONG.XM", ".xm", true, "SONG.XM", "SONG.XM"},
        {"X.Mod", ".mod", true, "X.Mod", "X.Mod"},
        {"other", ".xm", false, "other.xm", "other.xm"},
        {"tune.txt", ".xm", false, "tune.txt.xm", "tune.xm"},
        {"new.xm", ".mod", false, "new.xm.mod", "new.mod"},
        {"tune.xm.gz", ".xm", false, "tune.xm.gz.xm", "tune.xm.xm"},
        {".xm", ".xm", false, ".xm.xm", ".xm.xm"},
        {"dir.xm/song", ".xm", false, "dir.xm/song.xm", "dir.xm/song.xm"},
        {"song.xmx", ".xm", false, "song.xmx.xm", "song.xm"},
        {"", ".xm", false, ".xm", ".xm"},
    };
    for (const Case& c : cases) {
        const KwString text(c.text);
        EXPECT_EQ(text.hasExtension(c.extension), c.has) << c.text;
        EXPECT_STREQ(text.withExtension(c.extension).getStrBuffer(), c.appended) << c.text;
        EXPECT_STREQ(text.withExtensionReplaced(c.extension).getStrBuffer(), c.replaced) << c.text;
    }
}

TEST(KwString, DeleteAtIsBounded)
{
    KwString s("abcd");
    s.deleteAt(2, 1);
    EXPECT_STREQ(s.getStrBuffer(), "abd");
    // Deleting leaves a buffer of exact size, 3 characters and the terminator, unlike assignment,
    // which keeps a larger one.
    EXPECT_EQ(s.getAllocatedSize(), 4u);

    KwString t("abcd");
    // Index 4 is the terminator's place; deleting there must change nothing, or the string would
    // lose its end.
    t.deleteAt(4, 1);
    EXPECT_STREQ(t.getStrBuffer(), "abcd");
    t.deleteAt(9, 1);
    EXPECT_STREQ(t.getStrBuffer(), "abcd");

    // A count past the end removes up to the end only.
    t.deleteAt(1, 100);
    EXPECT_STREQ(t.getStrBuffer(), "a");
    EXPECT_EQ(t.getAllocatedSize(), 2u);
}

TEST(KwString, AssignmentKeepsOrGrowsTheBuffer)
{
    KwString s("abcdef");
    s = "ab";
    EXPECT_STREQ(s.getStrBuffer(), "ab");
    // The 7 bytes of "abcdef" are kept for the shorter text. The buffer is replaced only when the
    // new text does not fit, and then has exactly length + 1 bytes: 9 for eight characters.
    EXPECT_EQ(s.getAllocatedSize(), 7u);
    s = "abcdefgh";
    EXPECT_EQ(s.getAllocatedSize(), 9u);

    KwString small("x");
    small = s;
    EXPECT_STREQ(small.getStrBuffer(), "abcdefgh");
    EXPECT_EQ(small.getAllocatedSize(), 9u);
    KwString big("0123456789012");
    big = KwString("q");
    EXPECT_STREQ(big.getStrBuffer(), "q");
    EXPECT_EQ(big.getAllocatedSize(), 14u);

    // Going through a reference makes this a true self-assignment, which must not release or
    // overwrite the text before it is read.
    KwString& self = s;
    s = self;
    EXPECT_STREQ(s.getStrBuffer(), "abcdefgh");
    // Source and target overlap in one buffer, so the characters must be moved in a way that
    // allows overlap.
    s = s.getStrBuffer() + 3; // a tail of itself
    EXPECT_STREQ(s.getStrBuffer(), "defgh");
}

TEST(KwString, AppendInsertCompare)
{
    KwString s("ab");
    s.append(KwString("cd"));
    EXPECT_STREQ(s.getStrBuffer(), "abcd");
    EXPECT_EQ(s.getAllocatedSize(), 5u);
    s.insertAt(1, KwString("XY"));
    EXPECT_STREQ(s.getStrBuffer(), "aXYbcd");
    // A position past the end appends.
    s.insertAt(100, KwString("!"));
    EXPECT_STREQ(s.getStrBuffer(), "aXYbcd!");

    EXPECT_TRUE(s.startsWith(KwString("")));
    EXPECT_TRUE(s.startsWith(KwString("aXY")));
    EXPECT_FALSE(s.startsWith(KwString("axy")));
    EXPECT_FALSE(KwString("ab").startsWith(KwString("abc")));

    EXPECT_EQ(KwString("Song").compareToNoCase(KwString("sONG")), 0);
    EXPECT_NE(KwString("Song"), KwString("song"));
    KwString u("MiXed");
    u.toUpper();
    EXPECT_STREQ(u.getStrBuffer(), "MIXED");
    EXPECT_STREQ(KwString("hello").subString(1, 3).getStrBuffer(), "ell");
    // The range is cut at the end of the text, so asking for more than is there gives the rest.
    EXPECT_STREQ(KwString("hello").subString(3, 30).getStrBuffer(), "lo");
}

namespace {

// Counts living objects, which shows whether a vector deleted its elements. Copies would upset the
// count, since only this constructor adds to it while the destructor always subtracts; elements
// are therefore handled by pointer.
struct Counted
{
    explicit Counted(int v) : value(v) { alive++; }
    ~Counted() { alive--; }
    int value;
    static int alive;
};
int Counted::alive = 0;

struct ByValue : KwSimpleVector<Counted>::SortRule
{
    // Negative, zero or positive as a sorts before, equal to or after b. The subtraction needs
    // values whose difference fits an int.
    kw_int32 compare(const Counted& a, const Counted& b) const override { return a.value - b.value; }
};

std::vector<int> values(const KwSimpleVector<Counted>& v)
{
    std::vector<int> out;
    for (int i = 0; i < v.size(); i++)
        out.push_back(v.get(i)->value);
    return out;
}

} // namespace

TEST(KwSimpleVector, GrowsAndShrinksInStepsOf16)
{
    KwSimpleVector<Counted> v(16, true);
    for (int i = 0; i < 17; i++)
        v.add(new Counted(i));
    // The 17th element does not fit in 16 slots, so capacity goes up by one step of 16.
    EXPECT_EQ(v.getCapacity(), 32);
    EXPECT_TRUE(v.remove(0));
    EXPECT_EQ(v.getCapacity(), 32); // 16 free: not more than 16
    // Now 15 are left in 32 slots, so 17 are free and one step is given back. Waiting for more
    // than 16 free slots keeps a vector at the boundary from resizing on alternate adds and
    // removes.
    EXPECT_TRUE(v.remove(0));
    EXPECT_EQ(v.getCapacity(), 16);
    EXPECT_EQ(Counted::alive, 15);
    EXPECT_EQ(v.get(0)->value, 2);
    // Slot 15 exists in the capacity of 16 but lies past the 15 elements, so the bound is the size
    // and not the capacity.
    EXPECT_EQ(v.get(15), nullptr);
    EXPECT_EQ(v.get(-1), nullptr);
    EXPECT_FALSE(v.remove(15));
    EXPECT_FALSE(v.remove(-1));
    EXPECT_EQ(v.size(), 15);
}

TEST(KwSimpleVector, OwnershipDecidesDeletion)
{
    {
        KwSimpleVector<Counted> owning(16, true);
        owning.add(new Counted(1));
        owning.add(new Counted(2));
    }
    EXPECT_EQ(Counted::alive, 0);

    // These live on the stack, so the borrowing vector must never delete them, neither on removal
    // nor in its destructor.
    Counted a(1), b(2);
    {
        KwSimpleVector<Counted> borrowing(16, false);
        borrowing.add(&a);
        borrowing.add(&b);
        EXPECT_TRUE(borrowing.remove(0));
        // Removing the first element moved b down to index 0.
        EXPECT_EQ(borrowing.find(&b), 0);
    }
    EXPECT_EQ(Counted::alive, 2);

    KwSimpleVector<Counted> empty(16, true);
    EXPECT_FALSE(empty.remove(0));
}

TEST(KwSimpleVector, SortsAscendingAndDescending)
{
    KwSimpleVector<Counted> v(16, true);
    for (int x : {3, 1, 2})
        v.add(new Counted(x));
    // The flag true asks for descending order; without it the order is ascending.
    v.sort(ByValue(), true);
    EXPECT_EQ(values(v), (std::vector<int>{3, 2, 1}));
    v.sort(ByValue(), false);
    EXPECT_EQ(values(v), (std::vector<int>{1, 2, 3}));

    KwSimpleVector<Counted> many(16, true);
    // Equal values occur here, three 5s and two 3s, and must all survive. The second sort then
    // starts from a list in exactly the opposite order.
    for (int x : {5, 9, 1, 5, 7, 0, 3, 3, 8, 2, 6, 4, 5})
        many.add(new Counted(x));
    many.sort(ByValue());
    EXPECT_EQ(values(many), (std::vector<int>{0, 1, 2, 3, 3, 4, 5, 5, 5, 6, 7, 8, 9}));
    many.sort(ByValue(), true);
    EXPECT_EQ(values(many), (std::vector<int>{9, 8, 7, 6, 5, 5, 5, 4, 3, 3, 2, 1, 0}));
}

TEST(KwUndoStack, FullStackDropsTheOldestEntry)
{
    KwUndoStack<std::string> stack(3);
    // Empty is told by curIndex -1, as topIndex is 0 both here and after a single push.
    EXPECT_EQ(stack.curIndex, -1);
    EXPECT_EQ(stack.topIndex, 0);
    EXPECT_TRUE(stack.IsEmpty());
    for (const char* s : {"X", "Y", "Z"})
        stack.Push(s);
    EXPECT_EQ(stack.curIndex, 2);
    EXPECT_FALSE(stack.overflow);
    // The three slots are full, so the entries move down one place, "X" is lost and the new entry
    // again gets index 2.
    EXPECT_EQ(stack.Push("W"), 2);
    EXPECT_TRUE(stack.overflow);
    EXPECT_EQ(*stack.stack[0], "Y");
    EXPECT_EQ(*stack.stack[1], "Z");
    EXPECT_EQ(*stack.stack[2], "W");
    // The slot behind the last entry is still null, so the full stack did not grow.
    EXPECT_EQ(stack.stack[3], nullptr);
}

TEST(KwUndoStack, StepsBackAndForward)
{
    KwUndoStack<int> stack(8);
    for (int i = 1; i <= 4; i++)
        stack.Push(i);
    EXPECT_EQ(stack.curIndex, 3);
    EXPECT_EQ(stack.topIndex, 3);
    EXPECT_EQ(*stack.Pop(), 4);
    EXPECT_EQ(*stack.Pop(), 3);
    EXPECT_EQ(stack.curIndex, 1);
    EXPECT_FALSE(stack.IsTop());
    // After two pops curIndex is 1. Advance() moves it to 2 but returns the entry one further on,
    // at index 3, which is the 4. So IsTop() is already true one below topIndex, and the next
    // Advance() gives null.
    EXPECT_EQ(*stack.Advance(), 4);
    EXPECT_EQ(stack.curIndex, 2);
    EXPECT_TRUE(stack.IsTop());
    EXPECT_EQ(stack.Advance(), nullptr);
    // These two return 3 and 2, which leaves only the 1.
    stack.Pop();
    stack.Pop();
    EXPECT_EQ(*stack.Pop(), 1);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Pop(), nullptr);
}

namespace {
struct Lazy
{
    Lazy() { made++; }
    static int made;
};
int Lazy::made = 0;
} // namespace

TEST(KwSingleton, CreatedOnceOnFirstUse)
{
    // Must run before anything else asks for the instance: it shows that merely naming the type
    // creates nothing.
    EXPECT_EQ(Lazy::made, 0);
    Lazy* a = KwSingleton<Lazy>::getInstance();
    Lazy* b = KwSingleton<Lazy>::getInstance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Lazy::made, 1);
}
