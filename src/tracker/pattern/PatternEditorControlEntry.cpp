// What a key no table used does: the octave and row-jump function keys,
// and otherwise a write into the field under the cursor: a note from the
// piano layout, an instrument digit, a volume digit or command, an effect
// character or an operand digit. The piano layout (ScanCodeToNote) is also
// the application's, for playing and recording notes.
#include "pattern/PatternEditorControl.h"

namespace {

kw_int32 asciiToHex(kw_uint16 character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    return -1;
}

// The volume column's commands typed into its first digit: the value is
// the high nibble of the XM volume byte minus one (0 to 4 set a volume).
// Lower case only.
kw_int32 volumeCommand(kw_uint16 character)
{
    switch (character) {
    case '-': return 5;
    case '+': return 6;
    case 'd': return 7;
    case 'u': return 8;
    case 's': return 9;
    case 'v': return 10;
    case 'p': return 11;
    case 'l':
    case '<': return 12;
    case 'r':
    case '>': return 13;
    case 'm': return 14;
    default: return -1;
    }
}

// The effect characters beyond the hex digits: G to Z are 16 to 35.
kw_int32 effectLetter(kw_uint16 character)
{
    if (character >= 'G' && character <= 'Z')
        return character - 'G' + 16;
    if (character >= 'g' && character <= 'z')
        return character - 'g' + 16;
    return -1;
}

// The piano layout: each key's row (upper plays the octave, lower the one
// below) and its semitone from C.
struct PianoKey
{
    kw_uint8 scanCode;
    bool upper;
    kw_uint8 semitone;
};

const PianoKey pianoKeys[] = {
    {0x10, true, 0},   {0x03, true, 1},   {0x11, true, 2},   {0x04, true, 3},   {0x12, true, 4},
    {0x13, true, 5},   {0x06, true, 6},   {0x14, true, 7},   {0x07, true, 8},   {0x15, true, 9},
    {0x08, true, 10},  {0x16, true, 11},  {0x17, true, 12},  {0x0A, true, 13},  {0x18, true, 14},
    {0x0B, true, 15},  {0x19, true, 16},  {0x1A, true, 17},  {0x0D, true, 18},  {0x1B, true, 19},
    {0x2C, false, 0},  {0x1F, false, 1},  {0x2D, false, 2},  {0x20, false, 3},  {0x2E, false, 4},
    {0x2F, false, 5},  {0x22, false, 6},  {0x30, false, 7},  {0x23, false, 8},  {0x31, false, 9},
    {0x24, false, 10}, {0x32, false, 11}, {0x33, false, 12}, {0x26, false, 13}, {0x34, false, 14},
    {0x27, false, 15}, {0x35, false, 16}, {0x2B, false, 18},
};

const kw_int32 KeyOff = 121;

} // namespace

kw_int32 PatternEditorControl::ScanCodeToNote(kw_int16 scanCode) const
{
    if (scanCode == 0x02 || scanCode == 0x56 || scanCode == 256)
        return KeyOff;
    // The key left of 1 steps the row add in the FT2 layout.
    if (scanCode == 0x29)
        return editMode == EditModeFastTracker ? -1 : KeyOff;
    if (patternEditor == nullptr)
        return -1;
    const kw_int32 octave = patternEditor->getCurrentOctave();
    for (const PianoKey& key : pianoKeys) {
        if (key.scanCode != scanCode)
            continue;
        const kw_int32 note = 12 * (key.upper ? octave : octave - 1) + key.semitone + 1;
        return note >= 1 && note <= 96 ? note : -1;
    }
    return -1;
}

void PatternEditorControl::handleDeleteKey(kw_uint16 keyCode, kw_int32& value)
{
    if (value != -1 || getKeyModifier() != 0 || keyCode != VK_DELETE)
        return;
    if (hasValidSelection())
        patternEditor->clearSelection();
    else
        value = 255;
}

void PatternEditorControl::handleKeyDown(kw_uint16 keyCode, kw_uint16 scanCode, kw_uint16 character)
{
    if (!hasPattern())
        return;
    const bool noModifier = getKeyModifier() == 0;

    if (noModifier && keyCode >= VK_F1 && keyCode <= VK_F12) {
        const kw_int32 f = keyCode - VK_F1;
        if (f < 8) {
            // The octave changes without moving the view.
            assureVisibleRequested = false;
            patternEditor->setCurrentOctave(f + 1);
            notifyUpdate(NotifyRefreshDisplays);
            return;
        }
        static const KeyHandler jumps[4] = {
            &PatternEditorControl::eventKeyDownBinding_HOME, &PatternEditorControl::eventKeyDownBinding_FIRSTQUARTER,
            &PatternEditorControl::eventKeyDownBinding_SECONDQUARTER,
            &PatternEditorControl::eventKeyDownBinding_THIRDQUARTER};
        (this->*jumps[f - 8])();
        return;
    }

    PatternEditor* editor = patternEditor;
    editor->setDeferredRefresh(true);
    typedef PatternEditor::NibbleTypes Nibble;
    const Nibble low = PatternEditor::NibbleTypeLow;
    const Nibble high = PatternEditor::NibbleTypeHigh;
    const Nibble both = PatternEditor::NibbleTypeBoth;

    kw_int32 value = -1;
    const kw_int32 inner = cursor().inner;
    switch (inner) {
    case 0: {
        if (noModifier && keyCode == VK_DELETE) {
            if (!hasValidSelection()) {
                editor->writeNote(255, true, this);
                break;
            }
            editor->clearSelection();
        }
        const kw_int32 note = noModifier ? ScanCodeToNote(static_cast<kw_int16>(scanCode)) : -1;
        if (note != -1)
            editor->writeNote(note, true, this);
        break;
    }
    case 1:
    case 2:
        handleDeleteKey(keyCode, value);
        if (value == -1)
            value = asciiToHex(character);
        if (value == 255)
            editor->writeInstrument(both, 0, true, this);
        else if (value >= 0)
            editor->writeInstrument(inner == 1 ? high : low, static_cast<kw_uint8>(value), true, this);
        break;
    case 3:
        value = volumeCommand(character);
        handleDeleteKey(keyCode, value);
        if (value == -1)
            value = asciiToHex(character);
        if (value == 255)
            editor->writeFT2Volume(both, 255, true, this);
        else if (value >= 0 && (value <= 4 || volumeCommand(character) == value))
            editor->writeFT2Volume(high, static_cast<kw_uint8>(value), true, this);
        break;
    case 4:
        handleDeleteKey(keyCode, value);
        if (value == -1)
            value = asciiToHex(character);
        if (value == 255)
            editor->writeFT2Volume(both, 255, true, this);
        else if (value >= 0)
            editor->writeFT2Volume(low, static_cast<kw_uint8>(value), true, this);
        break;
    case 5:
        handleDeleteKey(keyCode, value);
        if (value == -1)
            value = asciiToHex(character);
        if (value == -1)
            value = effectLetter(character);
        if (value >= 0)
            editor->writeEffectNumber(static_cast<kw_uint8>(value), true, this);
        break;
    case 6:
    case 7:
        handleDeleteKey(keyCode, value);
        if (value == -1)
            value = asciiToHex(character);
        if (value == 255)
            editor->writeEffectOperand(both, 255, true, this);
        else if (value >= 0)
            editor->writeEffectOperand(inner == 6 ? high : low, static_cast<kw_uint8>(value), true, this);
        break;
    default: break;
    }
    editor->setDeferredRefresh(false);
}
