/*
 * Turns commands from on-screen controls into key events on the screen. handleEvent passes a
 * command's control id to handleKey, which first tries getTypedKey and otherwise picks a fixed
 * key, a toggle or a panel switch; a piano selection goes to sendNote. Events other than
 * sendNote's own leave through sendKey. The three toggles are shared state: isShifted reads them
 * to choose both characters and labels, so a change to one has to be followed by refreshSIP, or
 * the labels no longer match what the keys type.
 */
#include "shell/InputControlListener.h"

#include "controls/KwButton.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwControl.h"
#include "core/KwScreen.h"
#include "pattern/PatternEditor.h"
#include "playback/RecorderLogic.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

// Indexed by digit value, not by place on the keyboard: 0 comes first with 11, though its key
// follows that of 9, which has 10. shiftNumbers uses the same index.
const kw_uint16 InputControlListener::scanCodesNumbers[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// The shifted digit row of a US keyboard.
const char InputControlListener::shiftNumbers[10] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};
// In alphabetical order, while PC scan codes follow the keyboard rows: A is 30, B 48 and C 46.
const kw_uint16 InputControlListener::scanCodesLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// The lower keyboard row's note keys, Z to M, one per semitone.
const kw_uint16 InputControlListener::noteKeys[12] = {'Z', 'S', 'X', 'D', 'C', 'V', 'G', 'B', 'H', 'N', 'J', 'M'};
// Entry i must belong to the same key as noteKeys[i] and noteKeyAscii[i], since sendNote reads all
// three with one semitone index: semitone 1 gives 'S', 31 and 's'.
const kw_uint16 InputControlListener::noteKeyScancodes[12] = {44, 31, 45, 32, 46, 47, 34, 48, 35, 49, 36, 50};
const kw_uint16 InputControlListener::noteKeyAscii[12] = {'z', 's', 'x', 'd', 'c', 'v', 'g', 'b', 'h', 'n', 'j', 'm'};

namespace {

// Pairs a control id with the key it types. The inner braces follow TypedKey's field order, so
// KeyMinus has virtual key 189, scan code 12, plain '-' and shifted '_'.
struct PunctuationKey
{
    kw_int32 id;
    InputControlListener::TypedKey key;
};

// The scan codes 666, 777 and 888 lie outside the PC range, so that Space,
// Return and Tab from the panel never become notes.
const PunctuationKey punctuationKeys[] = {
    {KeyMinus, {189, 12, '-', '_'}},
    {KeyEquals, {187, 13, '=', '+'}},
    {KeyBracketOpen, {219, 26, '[', '{'}},
    {KeyBracketClose, {221, 27, ']', '}'}},
    {KeySemicolon, {186, 39, ';', ':'}},
    {KeyApostrophe, {222, 40, '\'', '"'}},
    {KeyBackslash, {220, 43, '\\', '|'}},
    {KeyTilde, {226, 86, '~', '|'}},
    {KeyComma, {188, 51, ',', '<'}},
    {KeyPeriod, {190, 52, '.', '>'}},
    {KeySlash, {191, 53, '/', '?'}},
    {KeyTab, {VK_TAB, 888, 0, 0}},
    {KeyReturn, {VK_RETURN, 777, 10, 10}},
    {KeySpace, {VK_SPACE, 666, ' ', ' '}},
};

const kw_uint16 backQuote = '`';
// A third shift toggle that no panel shows.
const kw_int32 KeyThirdToggle = 473;

} // namespace

InputControlListener::InputControlListener(Tracker& owner)
    : tracker(owner), capsLockToggle(false), shiftToggle(false), thirdToggle(false)
{
}

// Digits and letters are worked out from their distance to the first id of their range, which
// needs consecutive ids; other keys are searched for in punctuationKeys. On false, key is left
// unwritten, so a caller must test the result before reading it.
bool InputControlListener::getTypedKey(kw_int32 id, TypedKey& key)
{
    if (id >= KeyDigit0 && id <= KeyDigit0 + 9) {
        const kw_int32 d = id - KeyDigit0;
        // For KeyDigit0 + 3 this gives virtual key '3', scan code 4, plain '3' and shifted '#'.
        key = {static_cast<kw_uint16>('0' + d), scanCodesNumbers[d], static_cast<kw_uint16>('0' + d),
               static_cast<kw_uint16>(shiftNumbers[d])};
        return true;
    }
    if (id >= KeyLetterA && id <= KeyLetterZ) {
        const kw_uint16 letter = static_cast<kw_uint16>('A' + id - KeyLetterA);
        // A letter's virtual key equals its ASCII capital, and adding 32 gives the small letter:
        // for C, 67 becomes 99.
        key = {letter, scanCodesLetters[id - KeyLetterA], static_cast<kw_uint16>(letter + 32), letter};
        return true;
    }
    for (const PunctuationKey& p : punctuationKeys)
        if (p.id == id) {
            key = p.key;
            return true;
        }
    return false;
}

kw_int32 InputControlListener::handleEvent(KwObject* sender, KwEvent* event)
{
    // Every sender here is one of the panels' controls.
    KwControl* control = static_cast<KwControl*>(sender);
    switch (event->getID()) {
    case evCommand:
    case evCommandRepeat:
        handleKey(control->getID(), event->getID() == evCommandRepeat, sender);
        break;
    case evSelectionChanged:
        // The selection's integer is the packed note that sendNote takes apart: the note number in
        // the low 16 bits, the release flag above them.
        if (control->getID() == ControlPiano)
            sendNote(event->getInt(), -1);
        break;
    default:
        break;
    }
    return 0;
}

void InputControlListener::handleKey(kw_int32 id, bool repeat, KwObject* sender)
{
    TypedKey key;
    // Keys found here end in handleModifiers, which uses up "Sh". Delete, Insert, Backspace and
    // note-off in the switch go through sendDownUp instead and leave it set.
    if (getTypedKey(id, key)) {
        typeKey(key);
        return;
    }
    switch (id) {
    case KeyBackQuote:
        typeBackQuote();
        break;
    case KeyDelete:
        sendDownUp(VK_DELETE, 0);
        break;
    case KeyInsert:
        sendDownUp(VK_INSERT, 0);
        break;
    case KeyBackspace:
        sendDownUp(VK_BACK, 0);
        break;
    case KeyBackspaceLine:
        sendShiftedDownUp(VK_BACK);
        break;
    case KeyInsertLine:
        sendShiftedDownUp(VK_INSERT);
        break;
    case KeyNoteOff:
        // The key-off key of each layout: left of 1, or left of Z.
        sendDownUp(VK_OEM_3, tracker.editMode == EditModeFastTracker ? 86 : 41);
        break;
    case KeyCapsLock:
        toggle(sender, capsLockToggle);
        break;
    case KeyShift:
        toggle(sender, shiftToggle);
        break;
    case KeyThirdToggle:
        toggle(sender, thirdToggle);
        break;
    case ButtonInputShrink:
    case ButtonInputExpand:
        // Holding the button switches the panel once.
        if (!repeat) {
            tracker.setInputControl(id == ButtonInputShrink ? Tracker::SIPDefault : Tracker::SIPExtended);
            tracker.screen->paint(true, false);
        }
        break;
    default:
        break;
    }
}

void InputControlListener::typeKey(const TypedKey& key)
{
    // Chosen once, before an event goes out, so that press, character and release agree. With "Sh"
    // on, the 3 key sends '#' in all three; the character event carries it in the vk field and
    // leaves character zero.
    const kw_uint16 c = isShifted() ? key.shifted : key.plain;
    sendKey(evKeyPress, key.vk, key.scanCode, c);
    // A physical Tab makes no character, and character 8 would put a
    // control byte into song, instrument and file names.
    if (key.vk != VK_TAB)
        sendKey(evCharacter, c, key.scanCode, 0);
    sendKey(evKeyRelease, key.vk, key.scanCode, c);
    handleModifiers();
}

// The character is the same in both states, so the shift can show only as ModShift and as the
// VK_SHIFT events around the key. Other typed keys need neither, as their shifted character
// differs.
void InputControlListener::typeBackQuote()
{
    const bool shifted = isShifted();
    if (shifted) {
        setForceKeyModifier(ModShift);
        sendKey(evKeyPress, VK_SHIFT, 0, 0);
    }
    sendKey(evKeyPress, VK_OEM_3, 41, backQuote);
    sendKey(evCharacter, backQuote, 53, 0);
    sendKey(evKeyRelease, VK_OEM_3, 41, backQuote);
    if (shifted) {
        clearForceKeyModifier(ModShift);
        sendKey(evKeyRelease, VK_SHIFT, 0, 0);
    }
    handleModifiers();
}

void InputControlListener::sendDownUp(kw_uint16 vk, kw_uint16 scancode)
{
    sendKey(evKeyPress, vk, scancode, 0);
    sendKey(evKeyRelease, vk, scancode, 0);
}

// ModShift is forced only around the inner key, so a handler that reads the modifiers sees Shift
// with Backspace or Insert, and later keys are not affected.
void InputControlListener::sendShiftedDownUp(kw_uint16 vk)
{
    sendKey(evKeyPress, VK_SHIFT, 0, 0);
    setForceKeyModifier(ModShift);
    sendDownUp(vk, 0);
    clearForceKeyModifier(ModShift);
    sendKey(evKeyRelease, VK_SHIFT, 0, 0);
}

// flag refers to one of the three toggle members, so button and member change together. Since
// isShifted joins them with OR, switching "Sh" off while "Cap" is on leaves the labels shifted.
void InputControlListener::toggle(KwObject* sender, bool& flag)
{
    flag = !flag;
    // The toggles are push buttons.
    static_cast<KwButton*>(sender)->setPressed(flag);
    refreshSIP();
}

void InputControlListener::sendKey(EEventDescriptor id, kw_uint16 vk, kw_uint16 scancode, kw_uint16 character)
{
    const KwKeyData data = {vk, scancode, character};
    KwEvent event(id, &data, sizeof(data));
    tracker.screen->raiseEvent(&event);
}

// Note 61 is semitone 1 in octave 61 / 12 + 1 = 6, so the editor is put in octave 6 and 'S' is
// pressed. 65597, which is 61 with bit 16 set, releases the same key.
void InputControlListener::sendNote(kw_int32 note, kw_int32 volume)
{
    tracker.recorderLogic->setKeyVolume(volume);
    const kw_int32 n = note & 0xFFFF;
    const kw_int32 semitone = n % 12;
    // The key path plays the note in the editor's octave: for exactly this
    // key it is the note's own.
    PatternEditor* editor = tracker.getPatternEditor();
    // Kept so that the octave the user chose can be put back once the event has been raised.
    const kw_int32 octave = editor->getCurrentOctave();
    editor->setCurrentOctave(n / 12 + 1);
    const KwKeyData data = {noteKeys[semitone], noteKeyScancodes[semitone], noteKeyAscii[semitone]};
    KwEvent event((note >> 16) != 0 ? evKeyRelease : evKeyPress, &data, sizeof(data));
    tracker.screen->raiseEvent(&event);
    // The volume was this note's: keys typed later bring none.
    tracker.recorderLogic->setKeyVolume(-1);
    editor->setCurrentOctave(octave);
}

// Must run after the key's events, because typeKey and typeBackQuote still need shiftToggle to see
// the shift. "Cap" and the third toggle stay as they are.
void InputControlListener::handleModifiers()
{
    KwControl* shift = tracker.inputContainerExtended != nullptr
                           ? tracker.inputContainerExtended->getControlByID(KeyShift)
                           : nullptr;
    KW_ASSERT(shift != nullptr && "button");
    KwButton* button = static_cast<KwButton*>(shift);
    if (shiftToggle && button->isPressed()) {
        shiftToggle = false;
        button->setPressed(false);
    }
    refreshSIP();
}

void InputControlListener::refreshSIP()
{
    KwContainer* panel = tracker.inputContainerExtended;
    if (panel == nullptr)
        return;
    const bool shifted = isShifted();
    // Gives a key a one-character caption. Ids the panel lacks are skipped, but one it has must
    // belong to a KwButton, as the cast is unchecked.
    auto label = [&](kw_int32 id, kw_uint16 c) {
        KwControl* control = panel->getControlByID(id);
        if (control == nullptr)
            return;
        const char text[2] = {static_cast<char>(c), '\0'};
        static_cast<KwButton*>(control)->setText(text);
    };
    label(KeyBackQuote, backQuote);
    TypedKey key;
    // Relies on the typed keys' ids lying between these two. Tab, Return and Space are passed over
    // because their characters, 0, 10 and a blank, would wipe out their captions; ids that type
    // nothing are passed over too, which is why the back quote is labelled separately above.
    for (kw_int32 id = KeyDigit0; id <= KeyBackQuote; id++) {
        if (id == KeyTab || id == KeyReturn || id == KeySpace || !getTypedKey(id, key))
            continue;
        label(id, shifted ? key.shifted : key.plain);
    }
    tracker.screen->paintControl(panel, true);
}
