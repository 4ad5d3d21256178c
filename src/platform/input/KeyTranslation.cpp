/*
 * Turns SDL key events into virtual key codes and PC scan codes, and supplies the modifier state
 * that belongs to them. preTranslateKey comes first and turns the arrows with the picture; toVK
 * then works from the symbol, and toSC from the reported scan code or the symbol, depending on
 * keyboard and video driver. The settings are separate atomics, so each can change while another
 * thread reads it, but several changed together are not seen as one step. beginKeyEvent and
 * endKeyEvent bracket the handling of an event, so that modifier queries in between answer for
 * that event.
 */
#include "input/KeyTranslation.h"

#include "core/KwEvent.h"

#include <atomic>
#include <cstring>

namespace {

// Several symbols may share one code, as both Shift keys do with 16; the table is therefore usable
// in this direction only.
struct SymbolToVK
{
    kw_uint16 symbol;
    kw_uint16 vk;
};

// Searched in this order; letters and digits are handled before.
const SymbolToVK sdl_keysym_to_vk[] = {
    {SDLK_CARET, 192},    {SDLK_WORLD_0, 187},   {SDLK_WORLD_1, 189}, {SDLK_PLUS, 221},     {SDLK_WORLD_2, 219},
    {SDLK_RETURN, 13},    {SDLK_WORLD_3, 222},   {SDLK_WORLD_4, 186}, {SDLK_HASH, 220},     {SDLK_COMMA, 188},
    {SDLK_PERIOD, 191},   {SDLK_MINUS, 190},     {SDLK_TAB, 9},       {SDLK_SPACE, 32},     {SDLK_LESS, 226},
    {SDLK_BACKSPACE, 8},  {SDLK_ESCAPE, 27},     {SDLK_F1, 112},      {SDLK_F2, 113},       {SDLK_F3, 114},
    {SDLK_F4, 115},       {SDLK_F5, 116},        {SDLK_F6, 117},      {SDLK_F7, 118},       {SDLK_F8, 119},
    {SDLK_F9, 120},       {SDLK_F10, 121},       {SDLK_F11, 122},     {SDLK_F12, 123},      {SDLK_INSERT, 45},
    {SDLK_HOME, 36},      {SDLK_PAGEUP, 33},     {SDLK_DELETE, 46},   {SDLK_END, 35},       {SDLK_PAGEDOWN, 34},
    {SDLK_LEFT, 37},      {SDLK_RIGHT, 39},      {SDLK_DOWN, 40},     {SDLK_UP, 38},        {SDLK_LALT, 255},
    {SDLK_LSHIFT, 16},    {SDLK_RSHIFT, 16},     {SDLK_LCTRL, 162},   {SDLK_RCTRL, 163},    {SDLK_MODE, 165},
    {SDLK_KP0, 96},       {SDLK_KP1, 97},        {SDLK_KP2, 98},      {SDLK_KP3, 99},       {SDLK_KP4, 100},
    {SDLK_KP5, 101},      {SDLK_KP6, 102},       {SDLK_KP7, 103},     {SDLK_KP8, 104},      {SDLK_KP9, 105},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111}, {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_PLUS, 107},  {SDLK_KP_ENTER, 108},
};
// Catches a row lost or added by accident; adding a key on purpose means raising the number.
static_assert(sizeof(sdl_keysym_to_vk) / sizeof(sdl_keysym_to_vk[0]) == 61, "one row per key");

// Symbols index the code array directly and its constructor does not check them, so each symbol
// listed in pcKeyCodes must stay below this.
const int numSymbols = 323;

struct SymbolCode
{
    kw_uint16 symbol;
    // The bytes are stored in the order the keyboard sends them, lowest first: 0x48E0 for the up
    // arrow is the prefix E0, then 48. Pause needs three bytes, hence the 32 bits.
    kw_uint32 code;
};

// Set-1 make codes on a US keyboard; a shifted character has its key's.
const SymbolCode pcKeyCodes[] = {
    {SDLK_BACKSPACE, 0x0E}, {SDLK_TAB, 0x0F}, {SDLK_RETURN, 0x1C}, {SDLK_PAUSE, 0x451DE1}, {SDLK_ESCAPE, 0x01},
    {SDLK_SPACE, 0x39}, {SDLK_EXCLAIM, 0x02}, {SDLK_QUOTEDBL, 0x28}, {SDLK_HASH, 0x04}, {SDLK_DOLLAR, 0x05},
    {SDLK_AMPERSAND, 0x08}, {SDLK_QUOTE, 0x28}, {SDLK_LEFTPAREN, 0x0A}, {SDLK_RIGHTPAREN, 0x0B},
    {SDLK_ASTERISK, 0x09}, {SDLK_PLUS, 0x0D}, {SDLK_COMMA, 0x33}, {SDLK_MINUS, 0x0C}, {SDLK_PERIOD, 0x34},
    {SDLK_SLASH, 0x35}, {SDLK_0, 0x0B}, {SDLK_1, 0x02}, {SDLK_2, 0x03}, {SDLK_3, 0x04}, {SDLK_4, 0x05},
    {SDLK_5, 0x06}, {SDLK_6, 0x07}, {SDLK_7, 0x08}, {SDLK_8, 0x09}, {SDLK_9, 0x0A}, {SDLK_COLON, 0x27},
    {SDLK_SEMICOLON, 0x27}, {SDLK_LESS, 0x33}, {SDLK_EQUALS, 0x0D}, {SDLK_GREATER, 0x34}, {SDLK_QUESTION, 0x35},
    {SDLK_AT, 0x03}, {SDLK_LEFTBRACKET, 0x1A}, {SDLK_BACKSLASH, 0x2B}, {SDLK_RIGHTBRACKET, 0x1B},
    {SDLK_CARET, 0x07}, {SDLK_UNDERSCORE, 0x0C}, {SDLK_BACKQUOTE, 0x29},
    {SDLK_a, 0x1E}, {SDLK_b, 0x30}, {SDLK_c, 0x2E}, {SDLK_d, 0x20}, {SDLK_e, 0x12}, {SDLK_f, 0x21},
    {SDLK_g, 0x22}, {SDLK_h, 0x23}, {SDLK_i, 0x17}, {SDLK_j, 0x24}, {SDLK_k, 0x25}, {SDLK_l, 0x26},
    {SDLK_m, 0x32}, {SDLK_n, 0x31}, {SDLK_o, 0x18}, {SDLK_p, 0x19}, {SDLK_q, 0x10}, {SDLK_r, 0x13},
    {SDLK_s, 0x1F}, {SDLK_t, 0x14}, {SDLK_u, 0x16}, {SDLK_v, 0x2F}, {SDLK_w, 0x11}, {SDLK_x, 0x2D},
    {SDLK_y, 0x15}, {SDLK_z, 0x2C},
    {SDLK_KP0, 0x52}, {SDLK_KP1, 0x4F}, {SDLK_KP2, 0x50}, {SDLK_KP3, 0x51}, {SDLK_KP4, 0x4B}, {SDLK_KP5, 0x4C},
    {SDLK_KP6, 0x4D}, {SDLK_KP7, 0x47}, {SDLK_KP8, 0x48}, {SDLK_KP9, 0x49}, {SDLK_KP_PERIOD, 0x53},
    {SDLK_KP_DIVIDE, 0x35E0}, {SDLK_KP_MULTIPLY, 0x37}, {SDLK_KP_MINUS, 0x4A}, {SDLK_KP_PLUS, 0x4E},
    {SDLK_KP_ENTER, 0x1CE0},
    {SDLK_UP, 0x48E0}, {SDLK_DOWN, 0x50E0}, {SDLK_RIGHT, 0x4DE0}, {SDLK_LEFT, 0x4BE0}, {SDLK_INSERT, 0x52E0},
    {SDLK_HOME, 0x47E0}, {SDLK_END, 0x4FE0}, {SDLK_PAGEUP, 0x49E0}, {SDLK_PAGEDOWN, 0x51E0},
    {SDLK_F1, 0x3B}, {SDLK_F2, 0x3C}, {SDLK_F3, 0x3D}, {SDLK_F4, 0x3E}, {SDLK_F5, 0x3F}, {SDLK_F6, 0x40},
    {SDLK_F7, 0x41}, {SDLK_F8, 0x42}, {SDLK_F9, 0x43}, {SDLK_F10, 0x44}, {SDLK_F11, 0x57}, {SDLK_F12, 0x58},
    {SDLK_NUMLOCK, 0x45}, {SDLK_CAPSLOCK, 0x3A}, {SDLK_SCROLLOCK, 0x46}, {SDLK_RSHIFT, 0x36},
    {SDLK_LSHIFT, 0x2A}, {SDLK_RCTRL, 0x1DE0}, {SDLK_LCTRL, 0x1D}, {SDLK_RALT, 0x38E0}, {SDLK_LALT, 0x38},
    {SDLK_RMETA, 0x5BE0}, {SDLK_LMETA, 0x5CE0}, {SDLK_LSUPER, 0x5BE0}, {SDLK_RSUPER, 0x5CE0},
    {SDLK_MENU, 0x5DE0},
};

struct PcKeyCodeTable
{
    kw_uint32 codes[numSymbols];
    PcKeyCodeTable()
    {
        // Symbols without a row keep 0, which callers receive as "no code".
        std::memset(codes, 0, sizeof codes);
        for (const SymbolCode& row : pcKeyCodes)
            codes[row.symbol] = row.code;
    }
};

const PcKeyCodeTable& pcKeyCodeTable()
{
    // Built on the first call; the language makes other threads wait until it is complete.
    static const PcKeyCodeTable table;
    return table;
}

std::atomic<bool> standardKeyboard(true);
std::atomic<int> scanCodeSource(KeyTranslation::ScanCodesAsReported);
std::atomic<int> keyOrientation(KwDisplayDevice::ORIENTATION_NORMAL);
// When set, the left Ctrl key no longer counts as the Ctrl modifier.
std::atomic<bool> leftCtrlIsMouseButton(false);

// X key codes 9 to 96 are the Linux codes 1 to 88 of the main block and the
// keypad, equal to their set-1 codes.
const int firstX11MainBlockCode = 9;
const int lastX11MainBlockCode = 96;

// While a key event is handled, the modifiers it was typed with; -1 between
// key events. SDL's current state may already hold a later release.
std::atomic<int> keyEventModifiers(-1);

void queryKeyModifiersFromSDL()
{
    const int during = keyEventModifiers.load();
    // An event typed without modifiers stores 0, which is still a valid state; only a negative
    // value sends the question to SDL.
    const SDLMod state = during >= 0 ? static_cast<SDLMod>(during) : SDL_GetModState();
    const kw_uint32 bits = KeyTranslation::modifiersOfSDLState(state);
    // Clearing first lets released keys disappear, since setting only adds bits. Just these three
    // are cleared, so other bits kept in the same state survive.
    clearKeyModifier(static_cast<KeyModifiers>(ModAlt | ModShift | ModCtrl));
    setKeyModifier(static_cast<KeyModifiers>(bits));
}

} // namespace

namespace KeyTranslation {

ScanCodeSource sourceForVideoDriver(const char* driverName)
{
    // Both drivers deliver X key codes, which are shifted against the PC's. An unknown or null
    // name leaves the codes as reported.
    if (driverName != nullptr && (std::strcmp(driverName, "x11") == 0 || std::strcmp(driverName, "dga") == 0))
        return ScanCodesFromX11;
    return ScanCodesAsReported;
}

void setStandardKeyboard(bool standard)
{
    standardKeyboard = standard;
}

bool isStandardKeyboard()
{
    return standardKeyboard;
}

void setScanCodeSource(ScanCodeSource source)
{
    scanCodeSource = source;
}

ScanCodeSource getScanCodeSource()
{
    return static_cast<ScanCodeSource>(scanCodeSource.load());
}

void setOrientation(KwDisplayDevice::Orientations orientation)
{
    keyOrientation = orientation;
}

KwDisplayDevice::Orientations getOrientation()
{
    return static_cast<KwDisplayDevice::Orientations>(keyOrientation.load());
}

kw_uint16 pcKeyCodeOfSymbol(kw_int32 symbol)
{
    // Symbols outside the table, negative ones included, give 0 like those without a row.
    if (symbol < 0 || symbol >= numSymbols)
        return 0;
    // Only the lower 16 bits are returned: the up arrow keeps its whole 0x48E0, while Pause,
    // 0x451DE1, comes out as 0x1DE1.
    return static_cast<kw_uint16>(pcKeyCodeTable().codes[symbol]);
}

SDLKey rotateArrowKey(SDLKey symbol, KwDisplayDevice::Orientations orientation)
{
    // With the picture turned left, the top of the window is the right edge of the screen, so the
    // key pointing up must move right. Turned right, the top is the left edge. Keys other than the
    // four arrows pass unchanged.
    if (orientation == KwDisplayDevice::ORIENTATION_ROTATE90CCW) {
        switch (symbol) {
        case SDLK_UP: return SDLK_RIGHT;
        case SDLK_DOWN: return SDLK_LEFT;
        case SDLK_RIGHT: return SDLK_DOWN;
        case SDLK_LEFT: return SDLK_UP;
        default: return symbol;
        }
    }
    if (orientation == KwDisplayDevice::ORIENTATION_ROTATE90CW) {
        switch (symbol) {
        case SDLK_UP: return SDLK_LEFT;
        case SDLK_DOWN: return SDLK_RIGHT;
        case SDLK_RIGHT: return SDLK_UP;
        case SDLK_LEFT: return SDLK_DOWN;
        default: return symbol;
        }
    }
    return symbol;
}

void setLeftCtrlIsMouseButton(bool isButton)
{
    leftCtrlIsMouseButton = isButton;
}

kw_uint32 modifiersOfSDLState(SDLMod state)
{
    kw_uint32 bits = 0;
    if (state & KMOD_SHIFT)
        bits |= ModShift;
    // KMOD_CTRL covers both sides. With left Ctrl serving as a mouse button, left Ctrl and Shift
    // held together yield ModShift alone, while right Ctrl still counts.
    const kw_uint32 ctrl = leftCtrlIsMouseButton ? (state & KMOD_RCTRL) : (state & KMOD_CTRL);
    if (ctrl)
        bits |= ModCtrl;
    if (state & KMOD_ALT)
        bits |= ModAlt;
    return bits;
}

int beginKeyEvent(SDLMod modifiers)
{
    // Returns the value it replaces, which the caller must pass to endKeyEvent. That way an event
    // handled inside another restores the outer one's modifiers, and the outermost restores -1.
    return keyEventModifiers.exchange(static_cast<int>(modifiers));
}

void endKeyEvent(int previous)
{
    keyEventModifiers = previous;
}

void installKeyModifierQuery()
{
    // The query function is local to this code and is reached only through this registration.
    setKeyModifierQuery(queryKeyModifiersFromSDL);
}

} // namespace KeyTranslation

kw_uint16 toVK(const SDL_keysym& keysym)
{
    const kw_int32 sym = keysym.sym;
    // SDL names letter keys by their lower-case character, while virtual key codes use the
    // capital: 'a', 97, becomes 65. Digits are the same in both.
    if (sym >= 'a' && sym <= 'z')
        return static_cast<kw_uint16>(sym - 'a' + 'A');
    if (sym >= '0' && sym <= '9')
        return static_cast<kw_uint16>(sym);
    for (const SymbolToVK& row : sdl_keysym_to_vk)
        if (row.symbol == sym)
            return row.vk;
    // No virtual key is known for this symbol.
    return 0;
}

kw_uint16 toSC(const SDL_keysym& keysym)
{
    // On other keyboards the reported position is not used; the symbol decides, and the result is
    // where that character sits on a US keyboard.
    if (!KeyTranslation::isStandardKeyboard())
        return KeyTranslation::pcKeyCodeOfSymbol(keysym.sym);
    if (KeyTranslation::getScanCodeSource() == KeyTranslation::ScanCodesFromX11) {
        const int code = keysym.scancode;
        // X adds 8 to the Linux code: 38 becomes 30, or 0x1E, the set-1 code of the A key. Codes
        // outside the block do not follow this rule and go by symbol instead.
        if (code >= firstX11MainBlockCode && code <= lastX11MainBlockCode)
            return static_cast<kw_uint16>(code - 8);
        return KeyTranslation::pcKeyCodeOfSymbol(keysym.sym);
    }
    return keysym.scancode;
}

void preTranslateKey(SDL_keysym& keysym)
{
    // Changes the event's own symbol and leaves its scan code alone. It has to run before toVK,
    // and before toSC where that goes by symbol, or they see the unturned arrow.
    keysym.sym = KeyTranslation::rotateArrowKey(keysym.sym, KeyTranslation::getOrientation());
}
