/*
 * Translates key codes and modifier masks into the text printed for them. Codes that follow a
 * regular pattern are computed and the others are looked up in two tables, one for virtual keys
 * and one for scan codes, which number the same key differently and must not be mixed. A code
 * without a name gives an empty string, which the key page treats as an error.
 */
#include "KeyNames.h"

#include "core/KwEvent.h"

namespace keypage {

namespace {

struct Name
{
    kw_uint16 code;
    const char* name;
};

const Name virtualKeys[] = {
    {VK_BACK, "Backspace"},
    {VK_TAB, "Tab"},
    {VK_RETURN, "Return"},
    {VK_ESCAPE, "Escape"},
    {VK_SPACE, "Space"},
    {VK_PRIOR, "Page Up"},
    {VK_NEXT, "Page Down"},
    {VK_END, "End"},
    {VK_HOME, "Home"},
    {VK_LEFT, "Left"},
    {VK_UP, "Up"},
    {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},
    {VK_INSERT, "Insert"},
    {VK_DELETE, "Delete"},
    {VK_MULTIPLY, "Keypad *"},
    {VK_ADD, "Keypad +"},
    {VK_SEPARATOR, "Keypad Enter"},
    {VK_SUBTRACT, "Keypad -"},
    {VK_DECIMAL, "Keypad ."},
    {VK_DIVIDE, "Keypad /"},
    {VK_RCONTROL, "Right Ctrl"},
    {VK_RMENU, "Right Alt (AltGr)"},
};

// PC set 1, the keys the tables and the piano layout can name.
const Name scanCodes[] = {
    {0x02, "1"},  {0x03, "2"},  {0x04, "3"},  {0x05, "4"},  {0x06, "5"},  {0x07, "6"},  {0x08, "7"},
    {0x09, "8"},  {0x0A, "9"},  {0x0B, "0"},  {0x0C, "-"},  {0x0D, "="},  {0x10, "Q"},  {0x11, "W"},
    {0x12, "E"},  {0x13, "R"},  {0x14, "T"},  {0x15, "Y"},  {0x16, "U"},  {0x17, "I"},  {0x18, "O"},
    {0x19, "P"},  {0x1A, "["},  {0x1B, "]"},  {0x1E, "A"},  {0x1F, "S"},  {0x20, "D"},  {0x21, "F"},
    {0x22, "G"},  {0x23, "H"},  {0x24, "J"},  {0x25, "K"},  {0x26, "L"},  {0x27, ";"},  {0x28, "'"},
    {0x29, "`"},  {0x2B, "\\"}, {0x2C, "Z"},  {0x2D, "X"},  {0x2E, "C"},  {0x2F, "V"},  {0x30, "B"},
    {0x31, "N"},  {0x32, "M"},  {0x33, ","},  {0x34, "."},  {0x35, "/"},
    {0x56, "the extra key left of Z (102-key keyboards)"},
};

template<size_t N>
std::string find(const Name (&names)[N], kw_uint16 code)
{
    for (const Name& n : names)
        if (n.code == code)
            return n.name;
    return std::string();
}

} // namespace

std::string virtualKeyName(kw_uint16 key)
{
    // The virtual-key codes of letters and digits equal their ASCII characters, so the code is the
    // name.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    // The function keys are numbered in sequence: VK_F1 + 4 gives 4 + 1, "F5".
    if (key >= VK_F1 && key <= VK_F12)
        return "F" + std::to_string(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return "Keypad " + std::to_string(key - VK_NUMPAD0);
    return find(virtualKeys, key);
}

std::string scanCodeName(kw_uint16 scanCode)
{
    return find(scanCodes, scanCode);
}

std::string modifierPrefix(kw_uint32 modifiers)
{
    // This test has to come first: the mask has the low 16 bits set and would otherwise be spelled
    // out as modifiers.
    if (modifiers == 0xFFFF)
        return std::string();
    // The order is fixed, so Shift with Ctrl always reads "Ctrl+Shift+".
    std::string prefix;
    if (modifiers & ModCtrl)
        prefix += "Ctrl+";
    if (modifiers & ModAlt)
        prefix += "Alt+";
    if (modifiers & ModShift)
        prefix += "Shift+";
    return prefix;
}

} // namespace keypage
