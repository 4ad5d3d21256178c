#include "document/UndoHistory.h"

#include <gtest/gtest.h>

namespace {

// Counts the entries alive, so that a test sees which stacks were deleted.
struct Counted
{
    static int alive;
    int value;
    explicit Counted(int v) : value(v) { alive++; }
    Counted(const Counted& other) : value(other.value) { alive++; }
    ~Counted() { alive--; }
};
int Counted::alive = 0;

using Stack = KwUndoStack<Counted>;
using History = UndoHistory<int*, Counted>;

Stack* stackWith(int value)
{
    Stack* s = new Stack(8);
    s->Push(Counted(value));
    return s;
}

TEST(UndoHistory, EmptyHistoryGivesNothingAndFilesNothing)
{
    int x = 0, y = 0;
    History history(4);
    EXPECT_EQ(history.getUndoStack(&x, &y, nullptr), nullptr);
    EXPECT_EQ(history.getNumEntries(), 0);
}

TEST(UndoHistory, FetchingTakesTheStackOut)
{
    int keys[3];
    History history(4);
    Stack* s0 = stackWith(0);
    EXPECT_EQ(history.getUndoStack(&keys[1], &keys[0], s0), nullptr);
    EXPECT_EQ(history.getNumEntries(), 1);
    Stack* back = history.getUndoStack(&keys[0], &keys[1], stackWith(1));
    EXPECT_EQ(back, s0);
    EXPECT_EQ(history.getNumEntries(), 1);
    EXPECT_EQ(history.getUndoStack(&keys[0], nullptr, nullptr), nullptr);
    delete back;
}

// The depths the editors use: 4 samples, 8 patterns or envelopes.
class UndoHistoryDepth : public ::testing::TestWithParam<int>
{
};

TEST_P(UndoHistoryDepth, OneStackTooManyDropsTheOldest)
{
    const int size = GetParam();
    int keys[10];
    int asked = 0;
    Counted::alive = 0;
    {
        History history(size);
        for (int i = 0; i < size; i++)
            EXPECT_EQ(history.getUndoStack(&asked, &keys[i], stackWith(i)), nullptr);
        EXPECT_EQ(Counted::alive, size);
        EXPECT_EQ(history.getUndoStack(&asked, &keys[size], stackWith(size)), nullptr);
        EXPECT_EQ(Counted::alive, size);     // key 0's stack went with its entry
        EXPECT_EQ(history.getUndoStack(&keys[0], nullptr, nullptr), nullptr);
        Stack* s2 = history.getUndoStack(&keys[2], nullptr, nullptr);
        ASSERT_NE(s2, nullptr);
        EXPECT_EQ(s2->stack[s2->curIndex]->value, 2);
        EXPECT_EQ(history.getNumEntries(), size - 1);
        EXPECT_EQ(history.getUndoStack(&keys[2], nullptr, nullptr), nullptr);
        // Destroying the history deletes what it still holds, never what it handed out.
        delete s2;
        EXPECT_EQ(Counted::alive, size - 1);
    }
    EXPECT_EQ(Counted::alive, 0);
}

INSTANTIATE_TEST_SUITE_P(EditorDepths, UndoHistoryDepth, ::testing::Values(4, 8));

TEST(UndoHistory, FilingComesBeforeTheSearch)
{
    int keys[5];
    Counted::alive = 0;
    History history(2);
    history.getUndoStack(&keys[4], &keys[0], stackWith(0));
    history.getUndoStack(&keys[4], &keys[1], stackWith(1));
    // Full: filing key 2 drops key 0, which is the one asked for.
    EXPECT_EQ(history.getUndoStack(&keys[0], &keys[2], stackWith(2)), nullptr);
    Stack* s1 = history.getUndoStack(&keys[1], nullptr, nullptr);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->stack[0]->value, 1);
    delete s1;
    // The order of what is left moved up.
    Stack* s2 = history.getUndoStack(&keys[2], nullptr, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(history.getNumEntries(), 0);
    delete s2;
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
