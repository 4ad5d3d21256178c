/*
 * Builds a dialog around one editable list entry that shows a number in hex, with plus and minus
 * buttons and a row of key caps. A keypad press is turned into a hex digit and typed into the
 * list; once the entry holds two characters it is committed and Ok is pressed from code.
 * evContentUpdated hands the list's text to takeText, which sets value, while the step buttons
 * change value first and then rewrite the list.
 */
#include "instrument/DialogQuickChooseInstrument.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "fonts/KwFont.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

const kw_int32 dialogWidth = 290;
const kw_int32 dialogHeight = 125;
// The tops of Ok and Cancel above the frame's bottom edge.
const kw_int32 buttonOffset = 41;
const char keyCaps[] = "1234567890+-.<>";
const kw_int32 numKeyCaps = 15;
const char hexDigits[] = "0123456789abcdef";

kw_int32 hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

KwString lowerHex(kw_int32 v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(v));
    return KwString(text);
}

} // namespace

DialogQuickChooseInstrument::DialogQuickChooseInstrument(KwScreen* s, DialogResponder* r, kw_int32 id,
                                                         const KwString& caption)
    : value(0), minValue(0), maxValue(255), increment(1)
{
    // initDialog has to come first: the frame it leaves in messageBoxContainer holds the controls
    // made below and gives the origin of their positions.
    initDialog(s, r, id, caption, dialogWidth, dialogHeight, buttonOffset, "Ok", "Cancel");
    KwMessageBoxContainer* frame = messageBoxContainer;
    const kw_int32 x = frame->getLocation().x;
    const kw_int32 bottom = frame->getLocation().y + dialogHeight;
    const kw_int32 captionTop = frame->getControlByID(1)->getLocation().y;

    KwListBox* list =
        new KwListBox(ListValue, s, this, KwPoint(x, captionTop + 32), KwSize(100, 12), true, true, false, false);
    list->setFrameColor(frame->getColor());
    list->setMaxEditLength(8);
    list->setShowSelection(false);
    frame->addControl(list);
    // Both buttons start at the list's own place. fitListBox moves them beside it and finds them
    // by the ids that follow the list's, 101 and 102 after 100.
    for (kw_int32 buttonId : {static_cast<kw_int32>(ButtonPlus), static_cast<kw_int32>(ButtonMinus)}) {
        KwButton* button = new KwButton(buttonId, s, this, KwPoint(x, captionTop + 32), KwSize(16, 11), true, true,
                                        true);
        button->setText(buttonId == ButtonPlus ? "+" : "-");
        frame->addControl(button);
    }

    frame->addControl(new KwSeperator(0, s, KwPoint(x + 3, bottom - 20), static_cast<kw_uint32>(dialogWidth - 6),
                                      frame->getColor(), true));
    // Fifteen caps across the width, each one pixel wider than its step.
    const kw_int32 pitch = (dialogWidth - 50) / numKeyCaps;
    // The step is (290 - 50) / 15 = 16 pixels, so the last cap starts at 4 + 14 * 16 = 228 and, 17
    // wide, ends one pixel into Del at 244.
    for (kw_int32 k = 0; k < numKeyCaps; k++) {
        KwButton* key = new KwButton(KeypadFirst + k, s, this, KwPoint(x + 4 + k * pitch, bottom - 17),
                                     KwSize(pitch + 1, 13), true, true, true);
        const char text[2] = {keyCaps[k], '\0'};
        key->setText(text);
        frame->addControl(key);
    }
    const struct
    {
        kw_int32 id, dx, width;
        const char* caption;
    } editKeys[] = {{KeypadFirst + 15, 244, 20, "Del"}, {KeypadFirst + 16, 263, 23, "Back"}};
    for (const auto& k : editKeys) {
        KwButton* key =
            new KwButton(k.id, s, this, KwPoint(x + k.dx, bottom - 17), KwSize(k.width, 13), true, true, true);
        key->setFont(KwFont::getFont(KwFont::FONT_TINY));
        key->setText(k.caption);
        frame->addControl(key);
    }

    // Sized for the bounds rather than the current value, so the field keeps its width as the
    // number changes. The list and both buttons must be in the frame by now.
    fitListBox(ListValue, minValue, maxValue);
    updateListBox(ListValue, value);
}

// Digits map by their distance from VK_NUMPAD0, and the six other keys continue with 10 to 15.
// NoDigit makes handleEvent leave the key alone.
kw_uint16 DialogQuickChooseInstrument::numPadKeyToValue(kw_uint16 keyCode)
{
    if (keyCode >= VK_NUMPAD0 && keyCode <= VK_NUMPAD9)
        return static_cast<kw_uint16>(keyCode - VK_NUMPAD0);
    switch (keyCode) {
    case VK_DIVIDE: return 10;
    case VK_MULTIPLY: return 11;
    case VK_SUBTRACT: return 12;
    case VK_ADD: return 13;
    case VK_SEPARATOR: return 14;
    case VK_DECIMAL: return 15;
    default: return NoDigit;
    }
}

KwListBox* DialogQuickChooseInstrument::listBox() const
{
    KwControl* c = messageBoxContainer != nullptr ? messageBoxContainer->getControlByID(ListValue) : nullptr;
    return c != nullptr && c->isListBox() ? static_cast<KwListBox*>(c) : nullptr;
}

kw_int32 DialogQuickChooseInstrument::clamp(kw_int32 v) const
{
    return v < minValue ? minValue : v > maxValue ? maxValue : v;
}

void DialogQuickChooseInstrument::setValue(kw_int32 v)
{
    value = clamp(v);
}

// Centres the text by its width in the system font. The former caption goes first, so that two
// controls never share the id.
void DialogQuickChooseInstrument::setValueCaption(const KwString& text)
{
    KwMessageBoxContainer* frame = messageBoxContainer;
    // Removing a control deletes it.
    if (KwControl* old = frame->getControlByID(TextValueCaption))
        frame->removeControl(old);
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    const kw_int32 width = static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer()));
    const kw_int32 x = frame->getLocation().x + frame->getSize().width / 2 - width / 2;
    const kw_int32 top = frame->getControlByID(1)->getLocation().y + 20;
    frame->addControl(new KwStaticText(TextValueCaption, screen, nullptr, KwPoint(x, top), text, true));
}

// Leaves the list with one item, so the number is at index 0, where handleEvent reads it.
void DialogQuickChooseInstrument::updateListBox(kw_int32 id, kw_int32 v)
{
    KwControl* c = messageBoxContainer->getControlByID(id);
    if (c == nullptr || !c->isListBox())
        return;
    KwListBox* list = static_cast<KwListBox*>(c);
    list->clear();
    list->addItem(lowerHex(v));
}

void DialogQuickChooseInstrument::updateListBoxes()
{
    updateListBox(ListValue, value);
}

// Centres the list and its two buttons as one group. For 0 and 255 the longer text has 2 digits
// and n is 3 with a spare place; the list is 3 * 8 + 10 = 34 wide and the group 34 + 2 + 16 + 1 +
// 16 = 69, which is n * 8 + 45.
void DialogQuickChooseInstrument::fitListBox(kw_int32 id, kw_int32 min, kw_int32 max)
{
    KwMessageBoxContainer* frame = messageBoxContainer;
    KwControl* list = frame->getControlByID(id);
    KwControl* plus = frame->getControlByID(id + 1);
    KwControl* minus = frame->getControlByID(id + 2);
    if (list == nullptr || plus == nullptr || minus == nullptr)
        return;
    const kw_int32 a = static_cast<kw_int32>(lowerHex(min).length());
    const kw_int32 b = static_cast<kw_int32>(lowerHex(max).length());
    const kw_int32 n = (a > b ? a : b) + 1;
    const kw_int32 left = frame->getLocation().x + frame->getSize().width / 2 - (n * 8 + 45) / 2;
    list->setLocation(KwPoint(left, list->getLocation().y));
    list->setSize(KwSize(n * 8 + 10, list->getSize().height));
    const kw_int32 plusLeft = left + list->getSize().width + 2;
    plus->setLocation(KwPoint(plusLeft, plus->getLocation().y));
    minus->setLocation(KwPoint(plusLeft + plus->getSize().width + 1, minus->getLocation().y));
}

// The edited text reaches value through evContentUpdated and takeText; until then getValue gives
// the old number.
void DialogQuickChooseInstrument::commitChanges()
{
    if (KwListBox* list = listBox())
        list->commitChanges();
}

void DialogQuickChooseInstrument::show(bool visible)
{
    if (visible) {
        if (KwListBox* list = listBox()) {
            // From no selection the list selects its item and keeps a copy,
            // so that a commit tells an edited text from an untouched one.
            if (!list->isEditing())
                list->setSelectedIndex(-1, false, false);
            // Typed digits then follow the one already shown: 5 set before showing and a typed 3
            // make "53".
            list->placeCursorAtEnd();
        }
    }
    KwDialogBase::show(visible);
}

// Counts from value, not from the text in the list, so digits typed but not yet committed are
// overwritten. At a bound nothing moves: 255 + 1 is clamped back to 255.
void DialogQuickChooseInstrument::step(kw_int32 amount)
{
    value = clamp(value + amount);
    updateListBoxes();
    if (KwListBox* list = listBox()) {
        if (screen != nullptr)
            screen->paintControl(list);
    }
}

// The first character counts sixteenfold even when it stands alone: "1f" gives 1 * 16 + 15 = 31,
// "5" gives 80 and an empty text 0. The list then shows the clamped result.
void DialogQuickChooseInstrument::takeText(const KwString& text)
{
    const char* t = text.getStrBuffer();
    const kw_int32 length = static_cast<kw_int32>(std::strlen(t));
    const kw_int32 high = length > 0 ? hexDigit(t[0]) : 0;
    const kw_int32 low = length > 1 ? hexDigit(t[1]) : 0;
    value = clamp(high * 16 + low);
    updateListBoxes();
}

kw_int32 DialogQuickChooseInstrument::handleEvent(KwObject* sender, KwEvent* event)
{
    const bool fromControl = sender != nullptr && sender != screen;
    switch (event->getID()) {
    case evKeyPress: {
        // The base class sees the key first. An id of evNone afterwards means the press is used up
        // and must not count as a digit too.
        KwDialogBase::handleEvent(sender, event);
        if (event->getID() == evNone)
            return 0;
        const kw_uint16 digit = numPadKeyToValue(event->getKey().keyCode);
        KwListBox* list = listBox();
        if (digit == NoDigit || list == nullptr)
            return 0;
        // The list gets its own copy of the press, then the character the key stands for; the
        // divide key, digit 10, types an "a".
        KwEvent press(evKeyPress, event->getDataPtr(), event->getDataSize());
        list->dispatchEvent(&press);
        const kw_uint16 character = static_cast<kw_uint16>(hexDigits[digit]);
        KwEvent typed(evCharacter, &character, sizeof(character));
        list->dispatchEvent(&typed);
        // The list has had the press: the screen must not deliver it again.
        event->cancel();
        if (screen != nullptr)
            screen->paintControl(list);
        const KwString* text = list->getItem(0);
        // The second digit completes the number. The commit must come before the button press, so
        // that value is set when the responder reads it.
        if (text != nullptr && text->length() == 2) {
            commitChanges();
            return pressButton(ButtonOkay);
        }
        return 0;
    }
    case evCharacter:
        // Digits come only from keypad presses and the key caps.
        event->cancel();
        return 0;
    case evCommand:
    case evCommandRepeat:
        // Repeats step as well, so a held plus or minus keeps counting, but only a real click on
        // Ok commits. That happens before the base class handles the click below.
        if (fromControl) {
            const kw_int32 id = static_cast<KwControl*>(sender)->getID();
            if (id == ButtonPlus)
                step(increment);
            else if (id == ButtonMinus)
                step(-increment);
            else if (id == ButtonOkay && event->getID() == evCommand)
                commitChanges();
        }
        break;
    case evContentUpdated:
        if (fromControl && static_cast<KwControl*>(sender)->getID() == ListValue) {
            const KwString* text = static_cast<const KwString*>(event->getPointer());
            if (text != nullptr)
                takeText(*text);
        }
        break;
    default: break;
    }
    return KwDialogBase::handleEvent(sender, event);
}
