/*
 * Tests the event object, which copies a payload of at most 256 bytes and hands it back as raw
 * bytes, a pointer, a point or key data, and the tracking of modifier keys. The free modifier
 * functions share global state, so their test has to leave it at 0, while the binding handler
 * keeps bits of its own.
 */
#include "core/KwEvent.h"
#include "core/KwString.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KwEvent, CopiesThePayloadWhole)
{
    unsigned char data[256];
    for (int i = 0; i < 256; i++)
        data[i] = static_cast<unsigned char>(i ^ 0x5A);
    KwEvent e(evContentUpdated, data, 256, 42);
    // The event has its own copy, so this write must not show in it: byte 0 stays 0 ^ 0x5A = 0x5A.
    data[0] = 0;
    EXPECT_EQ(e.getID(), evContentUpdated);
    EXPECT_EQ(e.getDataSize(), 256);
    EXPECT_EQ(e.getMetaData(), 42);
    EXPECT_EQ(static_cast<const unsigned char*>(e.getDataPtr())[0], 0x5A);
    EXPECT_EQ(static_cast<const unsigned char*>(e.getDataPtr())[255], 255 ^ 0x5A);

    KwEvent empty(evTimerTick);
    EXPECT_EQ(empty.getDataSize(), 0);
    // Cancelling turns the ID into evNone, which is how later receivers can tell.
    empty.cancel();
    EXPECT_EQ(empty.getID(), evNone);
}

TEST(KwEvent, PointerPayloadsKeepTheWholePointer)
{
    KwString path("/songs/a.xm");
    // The payload is the pointer and not the string, so path has to outlive the event.
    KwString* p = &path;
    KwEvent e(evFileDropped, &p, sizeof(p));
    EXPECT_EQ(e.getDataSize(), static_cast<kw_int32>(sizeof(void*)));
    EXPECT_EQ(static_cast<KwString*>(e.getPointer()), &path);
}

TEST(KwEventDeathTest, OversizedPayloadIsAProgrammingError)
{
    unsigned char data[300] = {};
    // 257 is the first size too large, and a negative size trips the check as well.
    EXPECT_DEATH({ KwEvent e(evContentUpdated, data, 257); }, "KwEvent.cpp:[0-9]+: KwEvent: assertion");
    EXPECT_DEATH({ KwEvent e(evContentUpdated, data, -1); }, "assertion");
}

TEST(KwEvent, PayloadShapes)
{
    const KwKeyData key = {VK_RETURN, 0x1C, 13};
    KwEvent k(evKeyPress, &key, sizeof(key));
    EXPECT_EQ(k.getDataSize(), 6);
    EXPECT_EQ(k.getKey().keyCode, VK_RETURN);
    EXPECT_EQ(k.getKey().scanCode, 0x1C);

    const KwWheelData wheel = {KwPoint(3, 4), -1};
    KwEvent w(evWheel, &wheel, sizeof(wheel));
    EXPECT_EQ(w.getDataSize(), 12);
    EXPECT_EQ(w.getPoint(), KwPoint(3, 4));
    EXPECT_TRUE(w.isPointerEvent());
    EXPECT_FALSE(KwEvent(evMouseEnter).isPointerEvent());
    EXPECT_TRUE(KwEvent(evMouseMove).isPointerEvent());
}

TEST(KeyModifiers, ForcedSetIsCombined)
{
    EXPECT_EQ(getKeyModifier(), 0);
    // Shift is 2, Ctrl 4 and Alt 1, so Shift with Ctrl gives 6. Clearing a bit that is not set
    // changes nothing.
    setForceKeyModifier(ModShift);
    EXPECT_EQ(getKeyModifier(), 2);
    setForceKeyModifier(ModCtrl);
    EXPECT_EQ(getKeyModifier(), 6);
    clearForceKeyModifier(ModAlt);
    EXPECT_EQ(getKeyModifier(), 6);
    clearForceKeyModifier(static_cast<KeyModifiers>(ModShift | ModCtrl));
    EXPECT_EQ(getKeyModifier(), 0);

    setKeyModifier(ModAlt);
    EXPECT_EQ(getKeyModifier(), 1);
    clearKeyModifier(ModAlt);
    EXPECT_EQ(getKeyModifier(), 0);
}

namespace {
struct Handler : KeyboardBindingHandler
{
};
} // namespace

TEST(KeyModifiers, BindingHandlerTracksModifierKeys)
{
    Handler h;
    struct Step
    {
        EEventDescriptor id;
        kw_uint16 key;
        kw_int32 consumed;
        kw_uint32 bits;
    };
    // Each step starts from the bits the last one left, so their order matters: 2, 6 and 7 as the
    // keys go down, then 7 - 2 = 5 when Shift is released. A character event leaves the bits
    // alone, even with a modifier's key code.
    const Step steps[] = {
        {evKeyPress, VK_SHIFT, 1, 2},     {evKeyPress, VK_CONTROL, 1, 6}, {evKeyPress, VK_ALT, 1, 7},
        {evKeyPress, 'A', 0, 7},          {evKeyRelease, VK_SHIFT, 1, 5}, {evCharacter, VK_CONTROL, 0, 5},
        {evKeyRelease, VK_CONTROL, 1, 1}, {evKeyRelease, VK_ALT, 1, 0},
    };
    for (const Step& s : steps) {
        const KwKeyData key = {s.key, 0, 0};
        KwEvent e(s.id, &key, sizeof(key));
        EXPECT_EQ(h.processKeyEvents(&e), s.consumed);
        EXPECT_EQ(h.getKeyModifierBits(), s.bits);
    }
}
