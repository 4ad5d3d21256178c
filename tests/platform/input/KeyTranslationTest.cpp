/*
 * Checks how SDL key records become virtual keys, scan codes and modifier bits. toVK() is tested
 * by symbol alone, while toSC() passes the hardware code on, converts an X11 key code or looks the
 * symbol up, depending on global settings. Those settings, the modifier query and SDL's modifier
 * state outlive a test, so the tests that change them hold a KeyboardGuard. A turned screen is
 * handled earlier, by changing the arrow symbol in the record before it is translated.
 */
#include "input/KeyTranslation.h"

#include "core/KwEvent.h"

#include <gtest/gtest.h>

namespace {

// Takes the symbol as an int so that the tables can also hold numbers without an SDL name.
SDL_keysym keysym(int sym, Uint8 scancode = 0)
{
    SDL_keysym k;
    k.sym = static_cast<SDLKey>(sym);
    k.scancode = scancode;
    k.mod = KMOD_NONE;
    k.unicode = 0;
    return k;
}

// Declared first in a test, so its destructor resets the global state however the test is left.
// The scan code test relies on this, as it begins with a standard keyboard and codes as reported
// without setting either.
struct KeyboardGuard
{
    ~KeyboardGuard()
    {
        KeyTranslation::setStandardKeyboard(true);
        KeyTranslation::setScanCodeSource(KeyTranslation::ScanCodesAsReported);
        KeyTranslation::setOrientation(KwDisplayDevice::ORIENTATION_NORMAL);
        KeyTranslation::setLeftCtrlIsMouseButton(false);
        // Without the query getKeyModifier() no longer looks at SDL, which is the state the
        // modifier test starts from.
        setKeyModifierQuery(nullptr);
        clearKeyModifier(static_cast<KeyModifiers>(ModAlt | ModShift | ModCtrl));
        SDL_SetModState(KMOD_NONE);
    }
};

} // namespace

TEST(KeyTranslation, VirtualKeys)
{
    struct Row
    {
        int sym;
        kw_uint16 vk;
    };
    // Letters give their upper-case ASCII code and digits their own, so 'a' (97) becomes 65. Both
    // Shift keys share 16, but the Ctrl keys stay apart as 162 and 163. A result of 0 means the
    // key has no virtual key.
    const Row rows[] = {
        {'a', 65}, {'z', 90}, {'q', 81}, {'0', 48}, {'7', 55}, {'9', 57},
        {SDLK_CARET, 192}, {SDLK_WORLD_0, 187}, {SDLK_WORLD_1, 189}, {SDLK_PLUS, 221}, {SDLK_WORLD_2, 219},
        {SDLK_RETURN, 13}, {SDLK_WORLD_3, 222}, {SDLK_WORLD_4, 186}, {SDLK_HASH, 220}, {SDLK_COMMA, 188},
        {SDLK_PERIOD, 191}, {SDLK_MINUS, 190}, {SDLK_TAB, 9}, {SDLK_SPACE, 32}, {SDLK_LESS, 226},
        {SDLK_BACKSPACE, 8}, {SDLK_ESCAPE, 27}, {SDLK_F1, 112}, {SDLK_F12, 123}, {SDLK_INSERT, 45},
        {SDLK_HOME, 36}, {SDLK_PAGEUP, 33}, {SDLK_DELETE, 46}, {SDLK_END, 35}, {SDLK_PAGEDOWN, 34},
        {SDLK_LEFT, 37}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40}, {SDLK_UP, 38}, {SDLK_LALT, 255},
        {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 162}, {SDLK_RCTRL, 163}, {SDLK_MODE, 165},
        {SDLK_KP0, 96}, {SDLK_KP9, 105}, {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111}, {SDLK_KP_MULTIPLY, 106},
        {SDLK_KP_MINUS, 109}, {SDLK_KP_PLUS, 107}, {SDLK_KP_ENTER, 108},
        // No row: 0.
        {SDLK_RALT, 0}, {SDLK_F13, 0}, {SDLK_SLASH, 0}, {SDLK_EXCLAIM, 0}, {SDLK_UNKNOWN, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(toVK(keysym(r.sym)), r.vk) << "symbol " << r.sym;
    // F keys run in order.
    for (int f = 0; f < 12; ++f)
        EXPECT_EQ(toVK(keysym(SDLK_F1 + f)), 112 + f);
}

TEST(KeyTranslation, ScanCodesFromTheSymbolTableWithoutAStandardKeyboard)
{
    KeyboardGuard guard;
    KeyTranslation::setStandardKeyboard(false);
    struct Row
    {
        int sym;
        kw_uint16 sc;
    };
    // For extended keys the prefix is in the low byte and the code in the high one: E0 48 for Up
    // is 0x48E0, and Pause with its E1 prefix is 0x1DE1. Symbols on one key share a code, as '1'
    // and the exclamation mark do with 0x02. The numbers 323 and 511 lie past SDL's last symbol,
    // so the lookup has to be bounded.
    const Row rows[] = {
        {'q', 0x10}, {'a', 0x1E}, {'z', 0x2C}, {'1', 0x02}, {'0', 0x0B}, {SDLK_EXCLAIM, 0x02},
        {SDLK_COLON, 0x27}, {SDLK_SEMICOLON, 0x27}, {SDLK_BACKSPACE, 0x0E}, {SDLK_TAB, 0x0F},
        {SDLK_RETURN, 0x1C}, {SDLK_ESCAPE, 0x01}, {SDLK_SPACE, 0x39}, {SDLK_KP0, 0x52}, {SDLK_KP1, 0x4F},
        {SDLK_KP5, 0x4C}, {SDLK_KP9, 0x49}, {SDLK_KP_PERIOD, 0x53}, {SDLK_KP_MULTIPLY, 0x37},
        {SDLK_KP_MINUS, 0x4A}, {SDLK_KP_PLUS, 0x4E}, {SDLK_F1, 0x3B}, {SDLK_F10, 0x44}, {SDLK_F11, 0x57},
        {SDLK_F12, 0x58}, {SDLK_NUMLOCK, 0x45}, {SDLK_CAPSLOCK, 0x3A}, {SDLK_SCROLLOCK, 0x46},
        {SDLK_RSHIFT, 0x36}, {SDLK_LSHIFT, 0x2A}, {SDLK_LCTRL, 0x1D}, {SDLK_LALT, 0x38}, {SDLK_UP, 0x48E0},
        {SDLK_DOWN, 0x50E0}, {SDLK_RIGHT, 0x4DE0}, {SDLK_LEFT, 0x4BE0}, {SDLK_INSERT, 0x52E0},
        {SDLK_HOME, 0x47E0}, {SDLK_END, 0x4FE0}, {SDLK_PAGEUP, 0x49E0}, {SDLK_PAGEDOWN, 0x51E0},
        {SDLK_KP_DIVIDE, 0x35E0}, {SDLK_KP_ENTER, 0x1CE0}, {SDLK_RCTRL, 0x1DE0}, {SDLK_RALT, 0x38E0},
        {SDLK_MENU, 0x5DE0}, {SDLK_PAUSE, 0x1DE1}, {SDLK_RMETA, 0x5BE0}, {SDLK_LSUPER, 0x5BE0},
        {SDLK_LMETA, 0x5CE0}, {SDLK_RSUPER, 0x5CE0},
        // Keys a US keyboard has no set-1 code for here, and no symbols.
        {SDLK_DELETE, 0}, {SDLK_CLEAR, 0}, {SDLK_F13, 0}, {SDLK_KP_EQUALS, 0}, {SDLK_MODE, 0},
        {SDLK_PRINT, 0}, {SDLK_EURO, 0}, {SDLK_WORLD_0, 0}, {1, 0}, {323, 0}, {511, 0},
    };
    // Each record carries the hardware code 99, which must not show through, as the symbol alone
    // counts here.
    for (const Row& r : rows)
        EXPECT_EQ(toSC(keysym(r.sym, 99)), r.sc) << "symbol " << r.sym;
}

TEST(KeyTranslation, ScanCodesOfAStandardKeyboard)
{
    KeyboardGuard guard;
    // As reported: the hardware's code, whatever it is.
    EXPECT_EQ(toSC(keysym('q', 0x10)), 0x10);
    EXPECT_EQ(toSC(keysym('q', 200)), 200);
    // A hardware code of 0 stays 0. There is no fallback to the symbol table, which has 0x48E0 for
    // Up.
    EXPECT_EQ(toSC(keysym(SDLK_UP, 0)), 0);

    // X11 key codes, as measured under Xvfb: set-1 for the main block,
    // the E0 code for extended keys.
    KeyTranslation::setScanCodeSource(KeyTranslation::ScanCodesFromX11);
    struct Row
    {
        int sym;
        Uint8 xKeyCode;
        kw_uint16 sc;
    };
    // In the main block the X11 code is the set-1 code plus 8: q has 24 - 8 = 16 = 0x10. Extended
    // keys do not follow this, as Up would come out as 111 - 8 = 103 instead of 0x48E0, so they
    // need a mapping of their own.
    const Row rows[] = {
        {'q', 24, 0x10}, {'1', 10, 0x02}, {SDLK_ESCAPE, 9, 0x01}, {SDLK_LSHIFT, 50, 0x2A}, {'a', 38, 0x1E},
        {SDLK_LCTRL, 37, 0x1D}, {'s', 39, 0x1F}, {SDLK_F12, 96, 0x58}, {SDLK_LESS, 94, 0x56},
        {SDLK_KP7, 79, 0x47}, {SDLK_UP, 111, 0x48E0}, {SDLK_KP_ENTER, 104, 0x1CE0}, {SDLK_RCTRL, 105, 0x1DE0},
        {SDLK_HOME, 110, 0x47E0}, {SDLK_DELETE, 119, 0},
        // A layout that puts another symbol on the key keeps the key's code.
        {SDLK_AMPERSAND, 10, 0x02}, {'a', 24, 0x10},
    };
    for (const Row& r : rows)
        EXPECT_EQ(toSC(keysym(r.sym, r.xKeyCode)), r.sc) << "symbol " << r.sym;

    EXPECT_EQ(KeyTranslation::sourceForVideoDriver("x11"), KeyTranslation::ScanCodesFromX11);
    EXPECT_EQ(KeyTranslation::sourceForVideoDriver("fbcon"), KeyTranslation::ScanCodesAsReported);
    EXPECT_EQ(KeyTranslation::sourceForVideoDriver("dummy"), KeyTranslation::ScanCodesAsReported);
    // A missing driver name is accepted and treated like a driver other than X11.
    EXPECT_EQ(KeyTranslation::sourceForVideoDriver(nullptr), KeyTranslation::ScanCodesAsReported);
}

TEST(KeyTranslation, ArrowsTurnWithTheScreen)
{
    KeyboardGuard guard;
    struct Row
    {
        SDLKey key, left, right;
    };
    // The second column is for a screen turned left, the third for one turned right. Turned left,
    // logical x runs up the window, so Up has to act as Right. Turned right it runs down, so Down
    // does. Other keys pass unchanged.
    const Row rows[] = {
        {SDLK_UP, SDLK_RIGHT, SDLK_LEFT},
        {SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT},
        {SDLK_RIGHT, SDLK_DOWN, SDLK_UP},
        {SDLK_LEFT, SDLK_UP, SDLK_DOWN},
        {SDLK_a, SDLK_a, SDLK_a},
        {SDLK_HOME, SDLK_HOME, SDLK_HOME},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(KeyTranslation::rotateArrowKey(r.key, KwDisplayDevice::ORIENTATION_NORMAL), r.key);
        EXPECT_EQ(KeyTranslation::rotateArrowKey(r.key, KwDisplayDevice::ORIENTATION_ROTATE90CCW), r.left);
        EXPECT_EQ(KeyTranslation::rotateArrowKey(r.key, KwDisplayDevice::ORIENTATION_ROTATE90CW), r.right);
        // Orientation 2 is no turn, and the key comes back as it was.
        EXPECT_EQ(KeyTranslation::rotateArrowKey(r.key, static_cast<KwDisplayDevice::Orientations>(2)), r.key);
    }

    // The record is turned in place; its hardware scan code stays.
    KeyTranslation::setOrientation(KwDisplayDevice::ORIENTATION_ROTATE90CCW);
    SDL_keysym up = keysym(SDLK_UP, 111);
    // Has to run before toVK(), which then finds 39 for Right in place of 38 for Up.
    preTranslateKey(up);
    EXPECT_EQ(up.sym, SDLK_RIGHT);
    EXPECT_EQ(up.scancode, 111);
    EXPECT_EQ(toVK(up), 39);
}

TEST(KeyTranslation, ModifiersComeFromTheKeyboard)
{
    KeyboardGuard guard;
    // Without the platform's query only the forced set counts.
    SDL_SetModState(KMOD_LSHIFT);
    EXPECT_EQ(getKeyModifier(), ModNone);

    KeyTranslation::installKeyModifierQuery();
    struct Row
    {
        int mod;
        int bits;
    };
    // The left and right key of a pair fold into one bit. Mode, the lock keys and Meta give no
    // bit, so Num Lock left on does not spoil a shortcut.
    const Row rows[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, ModShift},
        {KMOD_RSHIFT, ModShift},
        {KMOD_LCTRL, ModCtrl},
        {KMOD_RCTRL, ModCtrl},
        {KMOD_LALT, ModAlt},
        {KMOD_RALT, ModAlt},
        {KMOD_MODE, 0},
        {KMOD_NUM | KMOD_CAPS, 0},
        {KMOD_LMETA, 0},
        {KMOD_LCTRL | KMOD_LSHIFT, ModCtrl | ModShift},
        {KMOD_RCTRL | KMOD_LALT | KMOD_RSHIFT, ModCtrl | ModAlt | ModShift},
    };
    for (const Row& r : rows) {
        SDL_SetModState(static_cast<SDLMod>(r.mod));
        EXPECT_EQ(getKeyModifier(), r.bits) << "mod " << r.mod;
    }

    // The forced bits are still added, and a released key clears its bit.
    SDL_SetModState(KMOD_LSHIFT);
    setForceKeyModifier(ModCtrl);
    EXPECT_EQ(getKeyModifier(), ModShift | ModCtrl);
    clearForceKeyModifier(ModCtrl);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(getKeyModifier(), ModNone);

    // While a key event is handled, its own modifiers count, not a later
    // state: Ctrl+F typed quickly keeps its Ctrl after the release is queued.
    SDL_SetModState(KMOD_NONE);
    // The result is the earlier state and must be handed to the matching endKeyEvent(), innermost
    // first. SDL's own state stays empty throughout, so the Ctrl seen below can come from the
    // event alone.
    const int outer = KeyTranslation::beginKeyEvent(KMOD_LCTRL);
    EXPECT_EQ(getKeyModifier(), ModCtrl);
    const int inner = KeyTranslation::beginKeyEvent(KMOD_LSHIFT);
    EXPECT_EQ(getKeyModifier(), ModShift);
    // Ending the inner event brings back the outer event's Ctrl, not the keyboard's state.
    KeyTranslation::endKeyEvent(inner);
    EXPECT_EQ(getKeyModifier(), ModCtrl);
    // With no event left, SDL's state counts again, and it is empty.
    KeyTranslation::endKeyEvent(outer);
    EXPECT_EQ(getKeyModifier(), ModNone);

    // A left Ctrl held as the emulated mouse button is no modifier; the
    // right one still is.
    KeyTranslation::setLeftCtrlIsMouseButton(true);
    SDL_SetModState(KMOD_LCTRL);
    EXPECT_EQ(getKeyModifier(), ModNone);
    SDL_SetModState(static_cast<SDLMod>(KMOD_LCTRL | KMOD_RCTRL));
    // With both held, the right key alone supplies the bit.
    EXPECT_EQ(getKeyModifier(), ModCtrl);
}
