// The key-binding table on its own: order, exact modifier masks, the
// any-modifier mask and the limits of the table.
#include "shell/KwKeyBindings.h"

#include "core/KwEvent.h"

#include <gtest/gtest.h>

namespace {

// Each method leaves its own number in last, so a test can tell which handler a lookup returned.
struct Actions
{
    int last = 0;
    void one() { last = 1; }
    void two() { last = 2; }
    void three() { last = 3; }
};
typedef void (Actions::*Action)();

// Calls the found handler on a fresh Actions, so 0 means no binding and 1 to 3 name the method.
// The lookup result is tested first, because calling through a null member pointer is undefined.
int run(const KwKeyBindings<Action>& table, kw_uint16 key, kw_uint32 modifiers)
{
    Actions a;
    Action handler = nullptr;
    if (!table.getBinding(key, modifiers, handler))
        return 0;
    (a.*handler)();
    return a.last;
}

} // namespace

TEST(KwKeyBindings, FindsTheFirstRowWithTheExactModifiers)
{
    KwKeyBindings<Action> table;
    EXPECT_EQ(table.getNumBindings(), 0u);
    table.addBinding('S', ModCtrl, &Actions::one);
    table.addBinding('S', ModCtrl | ModShift, &Actions::two);
    // Repeats the key and mask of the first row: a lookup still gives 1, yet the row counts
    // towards the four.
    table.addBinding('S', ModCtrl, &Actions::three);
    table.addBinding(VK_RCONTROL, KwKeyBindings<Action>::anyModifier, &Actions::three);

    struct Case
    {
        kw_uint16 key;
        kw_uint32 modifiers;
        int action;
    };
    const Case cases[] = {
        {'S', ModCtrl, 1},
        {'S', ModCtrl | ModShift, 2},
        {'S', ModCtrl | ModAlt, 0},
        {'S', ModNone, 0},
        {'s', ModCtrl, 0},
        {VK_RCONTROL, ModNone, 3},
        {VK_RCONTROL, ModCtrl | ModShift | ModAlt, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(table, c.key, c.modifiers), c.action) << c.key << " " << c.modifiers;
    EXPECT_EQ(table.getNumBindings(), 4u);
    EXPECT_EQ(table.getBindingAt(1).modifierMask, static_cast<kw_uint32>(ModCtrl | ModShift));
}

TEST(KwKeyBindings, AFullTableDropsRowsAndAnEmptyRowEndsTheWalk)
{
    KwKeyBindings<Action> full;
    for (kw_uint32 i = 0; i < KwKeyBindings<Action>::maxBindings; i++)
        full.addBinding(static_cast<kw_uint16>(i), 0, &Actions::one);
    // Row 257 is dropped: the count stays 256, key 255 in the last slot is still found and key
    // 1000 gives 0.
    full.addBinding(1000, 0, &Actions::two);
    EXPECT_EQ(full.getNumBindings(), 256u);
    EXPECT_EQ(run(full, 255, 0), 1);
    EXPECT_EQ(run(full, 1000, 0), 0);

    KwKeyBindings<Action> gap;
    // A null handler marks the end for the lookup, so 'B' behind it is not reached.
    gap.addBinding('A', 0, nullptr);
    gap.addBinding('B', 0, &Actions::two);
    EXPECT_EQ(run(gap, 'B', 0), 0);
}
