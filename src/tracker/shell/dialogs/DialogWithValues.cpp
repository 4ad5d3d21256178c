/*
 * Lets the user enter one or two numbers, each in an editable list of a single item with plus and
 * minus buttons beside it. The numbers live in valueOne and valueTwo; the fields only show them as
 * text and are rewritten by updateListBoxes after each change. Edited text comes back through
 * evContentUpdated, where it is parsed, clamped and shown again. The step buttons and the setters
 * clamp in the same way. Methods that work on a field skip it when it does not exist, so the
 * second value needs no special care in the one-value style.
 */
#include "shell/dialogs/DialogWithValues.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "fonts/KwFont.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

const kw_int32 dialogWidth = 290;
const kw_int32 heightOneValue = 125;
const kw_int32 heightTwoValues = 157;
// The tops of Ok and Cancel above the frame's bottom edge.
const kw_int32 buttonOffset = 41;
// The position in this string is the key's id: character k belongs to the button KeypadFirst + k,
// so reordering it changes which id carries which caption.
const char keypadCaptions[] = "1234567890+-.<>";
const kw_int32 numKeypadCharacters = 15;

} // namespace

// Until the owner sets ranges, both values are 0, step by 1, show no decimals and may span about
// the range of a 32-bit integer. Captions are not created here, only by the caption setters.
DialogWithValues::DialogWithValues(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& caption,
                                   ValueStyles style)
    : valueOne(0.0f),
      valueTwo(0.0f),
      valueOneRangeStart(-2147483648.0f),
      valueOneRangeEnd(2147483648.0f),
      valueOneIncreaseStep(1.0f),
      valueTwoRangeStart(-2147483648.0f),
      valueTwoRangeEnd(2147483648.0f),
      valueTwoIncreaseStep(1.0f),
      numDecimalsOne(0),
      numDecimalsTwo(0)
{
    const kw_int32 height = style == ValueStyleTwoValues ? heightTwoValues : heightOneValue;
    initDialog(s, r, id, caption, dialogWidth, height, buttonOffset, "Ok", "Cancel");
    KwMessageBoxContainer* frame = messageBoxContainer;
    const kw_int32 x = frame->getLocation().x;
    const kw_int32 y = frame->getLocation().y;
    const kw_int32 bottom = y + height;
    const kw_int32 textTop = y + 28;

    struct Row
    {
        kw_int32 list, plus, minus, top;
    };
    const Row rows[2] = {{ListValueOne, ButtonValueOnePlus, ButtonValueOneMinus, textTop + 32},
                         {ListValueTwo, ButtonValueTwoPlus, ButtonValueTwoMinus, textTop + 64}};
    const kw_int32 numRows = style == ValueStyleTwoValues ? 2 : 1;
    for (kw_int32 i = 0; i < numRows; i++) {
        const Row& row = rows[i];
        // Fitting to the range places the field and its buttons across.
        KwListBox* list =
            new KwListBox(row.list, s, this, KwPoint(x, row.top), KwSize(100, 12), true, true, false, false);
        list->setFrameColor(frame->getColor());
        list->setMaxEditLength(8);
        list->setShowSelection(false);
        // A click into a field edits it, as Tab does.
        list->setSingleClickEdit(true);
        frame->addControl(list);
        // fitListBox finds these buttons as list id + 1 and list id + 2, so the ids must keep that
        // order: list, plus, minus.
        for (kw_int32 buttonId : {row.plus, row.minus}) {
            KwButton* button =
                new KwButton(buttonId, s, this, KwPoint(x, row.top), KwSize(16, 11), true, true, true);
            button->setText(buttonId == row.plus ? "+" : "-");
            frame->addControl(button);
        }
    }

    frame->addControl(new KwSeperator(0, s, KwPoint(x + 3, bottom - 20), static_cast<kw_uint32>(dialogWidth - 6),
                                      frame->getColor(), true));

    // The pitch is 240 / 15 = 16 and each key is 17 wide, so neighbours share a one-pixel edge.
    // The fifteen keys end where "Del" begins, at x + 244.
    const kw_int32 pitch = (dialogWidth - 50) / 15;
    for (kw_int32 k = 0; k < numKeypadCharacters; k++) {
        KwButton* key = new KwButton(KeypadFirst + k, s, this, KwPoint(x + 4 + k * pitch, bottom - 17),
                                     KwSize(pitch + 1, 13), true, true, true);
        const char text[2] = {keypadCaptions[k], '\0'};
        key->setText(text);
        frame->addControl(key);
    }
    const kw_int32 deleteX = x + 4 + numKeypadCharacters * pitch;
    struct
    {
        kw_int32 id, x, width;
        const char* caption;
    } const editKeys[] = {{KeypadFirst + 15, deleteX, 20, "Del"}, {KeypadFirst + 16, deleteX + 19, 23, "Back"}};
    for (const auto& k : editKeys) {
        KwButton* key = new KwButton(k.id, s, this, KwPoint(k.x, bottom - 17), KwSize(k.width, 13), true, true, true);
        key->setFont(KwFont::getFont(KwFont::FONT_TINY));
        key->setText(k.caption);
        frame->addControl(key);
    }

    // Runs after the fields and buttons are in the frame, because both calls look them up there by
    // id.
    fitListBoxes();
    updateListBoxes();
}

// Answers null when there is no such control or it is not a list. Callers rely on this for the
// second field, which exists only in the two-value style.
KwListBox* DialogWithValues::listBox(kw_int32 id) const
{
    KwControl* control = messageBoxContainer != nullptr ? messageBoxContainer->getControlByID(id) : nullptr;
    return control != nullptr && control->isListBox() ? static_cast<KwListBox*>(control) : nullptr;
}

float DialogWithValues::clamp(float value, float start, float end)
{
    if (value < start)
        return start;
    if (value > end)
        return end;
    return value;
}

KwString DialogWithValues::formatValue(float value, kw_int32 numDecimals)
{
    char format[16];
    // Builds the format first: two decimals give "%.2f", which turns 2.5 into "2.50".
    std::snprintf(format, sizeof(format), "%%.%if", static_cast<int>(numDecimals));
    // The largest float alone has 39 digits before the point, so the buffer is far longer than
    // usual numbers need.
    char text[400];
    std::snprintf(text, sizeof(text), format, static_cast<double>(value));
    return KwString(text);
}

// Text without a leading number reads as 0 and is then clamped: with a range of 1 to 64, "abc"
// gives 1 and "200" gives 64. Reading stops at the first character that does not fit, so "12-3"
// gives 12.
float DialogWithValues::parseValue(const char* text, float start, float end)
{
    double value = std::strtod(text, nullptr);
    // NaN compares false with both range ends and would slip through the clamping below.
    if (std::isnan(value))
        value = 0.0;
    // Clamped before narrowing, so that a number beyond the float range
    // ("1e50") lands on the range end instead of overflowing.
    if (value < static_cast<double>(start))
        return start;
    if (value > static_cast<double>(end))
        return end;
    return static_cast<float>(value);
}

void DialogWithValues::setCaption(kw_int32 id, kw_int32 top, const KwString& text)
{
    KwMessageBoxContainer* frame = messageBoxContainer;
    // Removing a control deletes it.
    if (KwControl* old = frame->getControlByID(id))
        frame->removeControl(old);
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    const kw_int32 textWidth = static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer()));
    const kw_int32 x = frame->getLocation().x + frame->getSize().width / 2 - textWidth / 2;
    KwStaticText* caption = new KwStaticText(id, screen, nullptr, KwPoint(x, top), text, true, false, false);
    caption->setFont(font);
    frame->addControl(caption);
}

void DialogWithValues::setValueOneCaption(const KwString& text)
{
    // This is y + 48, 12 above the first field at y + 60.
    setCaption(TextCaptionOne, messageBoxContainer->getLocation().y + 28 + 20, text);
}

void DialogWithValues::setValueTwoCaption(const KwString& text)
{
    // This is y + 80, again 12 above its field, which sits at y + 92.
    setCaption(TextCaptionTwo, messageBoxContainer->getLocation().y + 28 + 52, text);
}

// The range and decimals are stored first because fitting reads them. Then the current value is
// pulled into the range and the text rewritten: a value of 0 under a new range of 1 to 64 becomes
// 1.
void DialogWithValues::setValueOneRange(float start, float end, kw_int32 numDecimals)
{
    valueOneRangeStart = start;
    valueOneRangeEnd = end;
    numDecimalsOne = numDecimals;
    fitListBoxes();
    valueOne = clamp(valueOne, start, end);
    updateListBoxes();
}

void DialogWithValues::setValueTwoRange(float start, float end, kw_int32 numDecimals)
{
    valueTwoRangeStart = start;
    valueTwoRangeEnd = end;
    numDecimalsTwo = numDecimals;
    fitListBoxes();
    valueTwo = clamp(valueTwo, start, end);
    updateListBoxes();
}

// Clamps to the range in force at this moment, so set the range first: 500 under a range of 0 to
// 64 is stored as 64 and stays so if the range grows later.
void DialogWithValues::setValueOne(float value)
{
    valueOne = clamp(value, valueOneRangeStart, valueOneRangeEnd);
    updateListBoxes();
}

void DialogWithValues::setValueTwo(float value)
{
    valueTwo = clamp(value, valueTwoRangeStart, valueTwoRangeEnd);
    updateListBoxes();
}

// The first field is put into editing before the base class shows the frame. Hiding does not touch
// the fields here.
void DialogWithValues::show(bool visible)
{
    if (visible)
        listBoxEnterEditState(ListValueOne);
    KwDialogBase::show(visible);
}

void DialogWithValues::commitChanges()
{
    for (kw_int32 id : {ListValueOne, ListValueTwo})
        if (KwListBox* list = listBox(id))
            list->commitChanges();
}

void DialogWithValues::listBoxEnterEditState(kw_int32 id)
{
    KwListBox* list = listBox(id);
    if (list == nullptr)
        return;
    // From no selection the list selects its one item and keeps a copy to
    // tell an edited text from an untouched one.
    if (!list->isEditing())
        list->setSelectedIndex(-1, false, false);
    list->placeCursorAtEnd();
}

// Moves editing to the other field, or to the first when neither is being edited. With only one
// field it does nothing.
void DialogWithValues::switchListBox()
{
    KwListBox* first = listBox(ListValueOne);
    KwListBox* second = listBox(ListValueTwo);
    if (first == nullptr || second == nullptr)
        return;
    KwListBox* next = first;
    if (first->isEditing()) {
        // The commit must come before the next field is entered: the evContentUpdated handler
        // rewrites both fields, which would replace the item being edited there.
        first->commitChanges();
        next = second;
    } else if (second->isEditing()) {
        second->commitChanges();
    }
    listBoxEnterEditState(next->getID());
    messageBoxContainer->setFocus(next);
    screen->paintControl(messageBoxContainer);
}

// Sizes the field for the longer text of the two range ends, at 8 pixels a character, and centres
// it together with its buttons. For 0 to 100 without decimals the text width is 24, the field 34,
// and the whole row 24 + 45 = 69.
void DialogWithValues::fitListBox(kw_int32 id, float start, float end, kw_int32 numDecimals)
{
    KwListBox* list = listBox(id);
    if (list == nullptr)
        return;
    const kw_uint32 startLength = formatValue(start, numDecimals).length();
    const kw_uint32 endLength = formatValue(end, numDecimals).length();
    const kw_int32 width = 8 * static_cast<kw_int32>(startLength > endLength ? startLength : endLength);

    const KwMessageBoxContainer* frame = messageBoxContainer;
    // The 45 is the field's extra 10, a gap of 2, two buttons of 16 and 1 between them. Changing
    // any of these means changing this number.
    const kw_int32 left = frame->getLocation().x + frame->getSize().width / 2 - (width + 45) / 2;
    list->setLocation(KwPoint(left, list->getLocation().y));
    list->setSize(KwSize(width + 10, list->getSize().height));

    KwControl* plus = frame->getControlByID(id + 1);
    KwControl* minus = frame->getControlByID(id + 2);
    const kw_int32 plusLeft = left + list->getSize().width + 2;
    plus->setLocation(KwPoint(plusLeft, plus->getLocation().y));
    minus->setLocation(KwPoint(plusLeft + plus->getSize().width + 1, minus->getLocation().y));
}

void DialogWithValues::fitListBoxes()
{
    fitListBox(ListValueOne, valueOneRangeStart, valueOneRangeEnd, numDecimalsOne);
    fitListBox(ListValueTwo, valueTwoRangeStart, valueTwoRangeEnd, numDecimalsTwo);
}

void DialogWithValues::updateListBox(kw_int32 id, float value, kw_int32 numDecimals)
{
    KwListBox* list = listBox(id);
    if (list == nullptr)
        return;
    // A field holds exactly one item, so the old text is cleared before the new one is added.
    list->clear();
    list->addItem(formatValue(value, numDecimals));
}

void DialogWithValues::updateListBoxes()
{
    updateListBox(ListValueOne, valueOne, numDecimalsOne);
    updateListBox(ListValueTwo, valueTwo, numDecimalsTwo);
}

// Changes the stored number by one step and clamps it: 63 plus a step of 4 under a range of 0 to
// 64 gives 64.
void DialogWithValues::step(kw_int32 buttonId)
{
    kw_int32 changed = ListValueOne;
    switch (buttonId) {
    case ButtonValueOnePlus:
        valueOne = clamp(valueOne + valueOneIncreaseStep, valueOneRangeStart, valueOneRangeEnd);
        break;
    case ButtonValueOneMinus:
        valueOne = clamp(valueOne - valueOneIncreaseStep, valueOneRangeStart, valueOneRangeEnd);
        break;
    case ButtonValueTwoPlus:
        valueTwo = clamp(valueTwo + valueTwoIncreaseStep, valueTwoRangeStart, valueTwoRangeEnd);
        changed = ListValueTwo;
        break;
    case ButtonValueTwoMinus:
        valueTwo = clamp(valueTwo - valueTwoIncreaseStep, valueTwoRangeStart, valueTwoRangeEnd);
        changed = ListValueTwo;
        break;
    // Other buttons, the keypad among them, end here with nothing rewritten or painted.
    default: return;
    }
    updateListBoxes();
    if (KwListBox* list = listBox(changed))
        screen->paintControl(list);
}

// Does the dialog's own part first and then hands every event to the base class, even those it has
// acted on.
kw_int32 DialogWithValues::handleEvent(KwObject* sender, KwEvent* event)
{
    const bool fromControl = sender != nullptr && sender != screen;
    switch (event->getID()) {
    case evKeyPress:
        if (event->getKey().keyCode == VK_TAB) {
            switchListBox();
            // Cancelled before the base class gets it below, so that Tab is marked as used up.
            event->cancel();
        }
        break;
    case evCommand:
    // Repeats take the same path as single presses, so each repeat from a plus or minus button
    // makes another step.
    case evCommandRepeat:
        if (fromControl) {
            const kw_int32 id = static_cast<KwControl*>(sender)->getID();
            if (id == ButtonOkay) {
                // Done before the base class handles the button, so the typed numbers are taken
                // over by then.
                commitChanges();
            } else if (id == ButtonCancel) {
                // Closing takes the focus from the field, which would
                // commit the edit: Cancel drops it first.
                for (kw_int32 listId : {ListValueOne, ListValueTwo})
                    if (KwListBox* list = listBox(listId))
                        if (list->isEditing())
                            list->discardChanges();
            } else {
                step(id);
            }
        }
        break;
    case evSelectionChanging:
        // A click into a field: the other one commits its edit first, as
        // Tab does, and the field clicked starts from the numbers so set.
        if (fromControl) {
            const kw_int32 id = static_cast<KwControl*>(sender)->getID();
            KwListBox* other = listBox(id == ListValueOne ? ListValueTwo : ListValueOne);
            // Any id but the first list's makes the first list the "other" one, so the id is
            // tested here to leave other controls out.
            if ((id == ListValueOne || id == ListValueTwo) && other != nullptr && other->isEditing())
                other->commitChanges();
        }
        break;
    case evContentUpdated:
        if (fromControl) {
            const kw_int32 id = static_cast<KwControl*>(sender)->getID();
            const KwString* text = static_cast<const KwString*>(event->getPointer());
            if (text != nullptr && id == ListValueOne)
                valueOne = parseValue(text->getStrBuffer(), valueOneRangeStart, valueOneRangeEnd);
            else if (text != nullptr && id == ListValueTwo)
                valueTwo = parseValue(text->getStrBuffer(), valueTwoRangeStart, valueTwoRangeEnd);
            else
                break;
            // Shows what was really accepted: "200" typed under a range of 0 to 100 turns into
            // "100".
            updateListBoxes();
        }
        break;
    default: break;
    }
    return KwDialogBase::handleEvent(sender, event);
}
