/*
 * Builds message boxes and dialog frames centred on the screen and turns their buttons and keys
 * into calls to a DialogResponder. The constructors and derived dialogs go through initDialog(),
 * which creates the frame, its text and its buttons; button commands then arrive in handleEvent(),
 * which asks the responder and hides the dialog unless the answer is nonzero. Whether a dialog is
 * shown is not stored: it is shown while its frame is the screen's modal control, so showing one
 * dialog displaces another. The dialog owns its frame but neither the screen nor the responder.
 */
#include "dialogs/KwDialogBase.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "fonts/KwFont.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "core/KwScreen.h"
#include "controls/KwStaticText.h"
#include "core/KwTools.h"

#include <memory>

namespace {

// The keypad buttons 1000 to 1016: digits, "+", "-", ".", then the cursor
// keys, Delete and Backspace. "." is the main block's full stop key, not
// Delete, so that typing it into a field cannot delete a character.
const kw_uint16 keypadKeyCodes[17] = {49, 50, 51, 52, 53, 54, 55, 56, 57, 48, 43, 45, 190, 37, 39, 46, 8};
// Runs parallel to the key codes: the same index, the button's id less KeypadFirst, is used in
// both tables.
const kw_uint16 keypadScanCodes[17] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 27, 53, 52, 0, 0, 0, 0};
// Shorter than the other two, because the last four buttons type no character. handleEvent() must
// check for an index below 13 before reading it.
const kw_uint16 keypadCharacters[13] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '+', '-', '.'};

} // namespace

// Leaves a dialog without screen or frame, a state that show(), pressButton() and release() check
// for. A keyToSwallow of -1 means that no key is being held back.
KwDialogBase::KwDialogBase()
    : responder(nullptr), keyToSwallow(-1), answersKeys(false), screen(nullptr), messageBoxContainer(nullptr)
{
}

KwDialogBase::KwDialogBase(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& caption,
                           const KwString& message)
    : KwDialogBase()
{
    initDialog(s, r, id, caption, message, 26, "Okay");
}

KwDialogBase::KwDialogBase(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& message,
                           MessageBoxTypes type)
    : KwDialogBase()
{
    switch (type) {
    case BoxOkay: initDialog(s, r, id, "System Request", message, 26, "Okay"); break;
    case BoxYesNo:
    case BoxYesNoCancel: {
        // A question too long for one line is wrapped as a message is, in a
        // box as much higher; one that fits keeps the 74-pixel box.
        KwSimpleVector<KwString> lines(16, true);
        wrapText(message, widestLine(), lines);
        // One line gives 12 + 62 = 74 pixels, three lines give 98. A message that yields no line
        // at all is counted as one.
        const kw_int32 height = 12 * (lines.size() > 1 ? lines.size() : 1) + 62;
        if (type == BoxYesNo)
            initDialog(s, r, id, message, 290, height, 26, "Yes", "No");
        else
            initDialog(s, r, id, message, 290, height, 26, "Yes", "No", "Cancel");
        // initDialog() has put the whole message into one text control, which placeLines() now
        // replaces with one control per line.
        if (lines.size() > 1)
            placeLines(lines);
        break;
    }
    }
}

KwDialogBase::~KwDialogBase()
{
    // No destructor paints: what the repaint would reach may be going too.
    if (isShown())
        screen->setModalControl(nullptr, false);
    delete messageBoxContainer;
}

// The way to dispose of a dialog from within its own responder. handleEvent() still reads the
// dialog after the responder returns, so the object must outlive that call; it is hidden at once
// and handed to the screen for deletion later. Without a screen it is deleted directly.
void KwDialogBase::release(KwDialogBase* dialog)
{
    if (dialog == nullptr)
        return;
    KwScreen* s = dialog->screen;
    if (s == nullptr) {
        delete dialog;
        return;
    }
    if (dialog->isShown())
        s->setModalControl(nullptr, true);
    s->deleteLater(dialog);
}

bool KwDialogBase::isShown() const
{
    return screen != nullptr && messageBoxContainer != nullptr && screen->getModalControl() == messageBoxContainer;
}

void KwDialogBase::show(bool visible)
{
    if (screen == nullptr || messageBoxContainer == nullptr)
        return;
    if (visible)
        screen->setModalControl(messageBoxContainer, true);
    else if (isShown())
        screen->setModalControl(nullptr, true);
}

kw_int32 KwDialogBase::getID() const
{
    return messageBoxContainer != nullptr ? messageBoxContainer->getID() : 0;
}

// Takes ownership of the container and deletes the previous one. Passing the current container
// again must change nothing, or it would be deleted and then kept. A frame being shown is first
// withdrawn from the screen.
void KwDialogBase::setMessageBoxContainer(KwMessageBoxContainer* container)
{
    if (container == messageBoxContainer)
        return;
    if (isShown())
        screen->setModalControl(nullptr, false);
    delete messageBoxContainer;
    messageBoxContainer = container;
}

// n counts from 0, so 0 names ButtonUser1 and 3 the fourth user button. An id without a control is
// ignored, but one that is found is taken to be a button without a check.
void KwDialogBase::setUserButtonText(kw_int32 n, const KwString& text)
{
    if (messageBoxContainer == nullptr)
        return;
    KwControl* control = messageBoxContainer->getControlByID(ButtonUser1 + n);
    if (control != nullptr)
        static_cast<KwButton*>(control)->setText(text);
}

// Carries a keypad button's key to the focused control, provided it is a list box, the kind of
// control that text fields are made of here. With any other focus the key is dropped.
void KwDialogBase::sendKey(EEventDescriptor id, kw_uint16 keyCode, kw_uint16 scanCode, kw_uint16 character)
{
    if (messageBoxContainer == nullptr)
        return;
    KwControl* focused = messageBoxContainer->getFocusedControl();
    if (focused == nullptr || !focused->isListBox())
        return;
    if (id == evKeyPress || id == evKeyRelease) {
        const KwKeyData key = {keyCode, scanCode, character};
        KwEvent event(id, &key, sizeof(key));
        focused->dispatchEvent(&event);
    } else if (id == evCharacter) {
        // A character event has a payload of two values, and the keyCode parameter holds the
        // character itself here, as handleEvent() passes it.
        const kw_uint16 data[2] = {keyCode, scanCode};
        KwEvent event(id, data, sizeof(data));
        focused->dispatchEvent(&event);
    }
}

// Acts as a click on the button would, but the qualified call skips a derived class's handler. An
// override can therefore do its own checks on Okay and then call this without being entered again.
// A button the frame lacks is ignored.
kw_int32 KwDialogBase::pressButton(kw_int32 buttonId)
{
    if (messageBoxContainer == nullptr)
        return 0;
    KwControl* button = messageBoxContainer->getControlByID(buttonId);
    if (button == nullptr)
        return 0;
    KwEvent command(evCommand);
    return KwDialogBase::handleEvent(button, &command);
}

kw_int32 KwDialogBase::handleEvent(KwObject* sender, KwEvent* event)
{
    switch (event->getID()) {
    case evKeyPress:
        // While a key is being swallowed, its presses are cancelled, and so are character events
        // whatever their key, until its release resets keyToSwallow to -1.
        if (keyToSwallow > 0 && event->getKey().keyCode == static_cast<kw_uint16>(keyToSwallow))
            event->cancel();
        else if (answersKeys && sender == screen)
            answerKey(event);
        return 0;
    case evCharacter:
        if (keyToSwallow > 0)
            event->cancel();
        return 0;
    case evKeyRelease:
        if (keyToSwallow > 0 && event->getKey().keyCode == static_cast<kw_uint16>(keyToSwallow)) {
            keyToSwallow = -1;
            event->cancel();
        }
        return 0;
    case evCommand:
    case evCommandRepeat:
        break;
    default: return 0;
    }

    // Commands come from the controls of the frame, never from the screen.
    if (sender == nullptr || sender == screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();
    if (id >= KeypadFirst && id <= KeypadLast) {
        // Button 1010, for example, gives k = 10, and so key code 43, scan code 27 and the
        // character '+'.
        const kw_int32 k = id - KeypadFirst;
        const kw_uint16 key = keypadKeyCodes[k], scan = keypadScanCodes[k];
        if (k < 13) {
            const kw_uint16 c = keypadCharacters[k];
            // The order of a real keystroke: press, character, release. The last four buttons send
            // no character event in between.
            sendKey(evKeyPress, key, scan, c);
            sendKey(evCharacter, c, scan, 0);
            sendKey(evKeyRelease, key, scan, c);
        } else {
            sendKey(evKeyPress, key, scan, 0);
            sendKey(evKeyRelease, key, scan, 0);
        }
        return 0;
    }
    // Repeated commands are useful for the keypad but must not answer the dialog, so holding a
    // button down cannot report the outcome again and again.
    if (event->getID() != evCommand || id < ButtonOkay || id > ButtonUser4)
        return 0;

    // Stays 0 without a responder, so such a dialog closes on any of its standard buttons.
    kw_int32 keepOpen = 0;
    if (responder != nullptr) {
        switch (id) {
        case ButtonOkay: keepOpen = responder->ActionOkay(this); break;
        case ButtonNo: keepOpen = responder->ActionNo(this); break;
        case ButtonCancel: keepOpen = responder->ActionCancel(this); break;
        case ButtonUser1: keepOpen = responder->ActionUser1(this); break;
        case ButtonUser1 + 1: keepOpen = responder->ActionUser2(this); break;
        case ButtonUser1 + 2: keepOpen = responder->ActionUser3(this); break;
        // The range check above has let through nothing beyond ButtonUser4, so that button ends up
        // here.
        default: keepOpen = responder->ActionUser4(this); break;
        }
    }
    if (keepOpen == 0 || responder == nullptr)
        show(false);
    return 0;
}

// Returns whether the key was used. A list box being edited keeps both keys, so that Return or
// Escape can end the edit without also answering the dialog.
bool KwDialogBase::answerKey(KwEvent* event)
{
    const kw_uint16 key = event->getKey().keyCode;
    if ((key != VK_RETURN && key != VK_ESCAPE) || messageBoxContainer == nullptr)
        return false;
    const KwSimpleVector<KwControl>& controls = messageBoxContainer->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* c = controls.get(i);
        if (c->isListBox() && static_cast<KwListBox*>(c)->isEditing())
            return false;
    }
    // Return presses Okay. Escape presses Cancel where there is one and Okay otherwise, so a box
    // with a single button closes on either key.
    kw_int32 buttonId = ButtonOkay;
    if (key == VK_ESCAPE && messageBoxContainer->getControlByID(ButtonCancel) != nullptr)
        buttonId = ButtonCancel;
    event->cancel();
    // The answer may hide or replace this dialog: nothing of it is used after.
    pressButton(buttonId);
    return true;
}

// Needs the screen and the frame to be set already. x and y are screen coordinates, and the width
// of 60 is what the offsets in the initDialog() variants are worked out from.
void KwDialogBase::addButton(kw_int32 id, kw_int32 x, kw_int32 y, const KwString& text)
{
    KwButton* button = new KwButton(id, screen, this, KwPoint(x, y), KwSize(60, 11), true, true, true);
    button->setText(text);
    messageBoxContainer->addControl(button);
}

// Shared by the variants with a single line of text. It hands the frame's top left corner back
// through x and y, so that the caller can place its buttons from it.
void KwDialogBase::initCommon(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& text, kw_int32 width,
                              kw_int32 height, kw_int32& x, kw_int32& y)
{
    responder = r;
    screen = s;
    x = s->getWidth() / 2 - width / 2;
    y = s->getHeight() / 2 - height / 2;
    setMessageBoxContainer(
        new KwMessageBoxContainer(id, s, this, KwPoint(x, y), KwSize(width, height), "System request"));
    messageBoxContainer->show(false);
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    const kw_int32 textWidth = static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer()));
    // The text gets id 1, by which placeLines() and derived dialogs find it again to replace or
    // move it.
    messageBoxContainer->addControl(
        new KwStaticText(1, s, nullptr, KwPoint(x + width / 2 - textWidth / 2, y + 28), text, true));
}

void KwDialogBase::initDialog(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& text, kw_int32 width,
                              kw_int32 height, kw_int32 offset, const KwString& buttonText)
{
    kw_int32 x, y;
    initCommon(s, r, id, text, width, height, x, y);
    // Half the button's 60 pixels to the left of the centre.
    addButton(ButtonOkay, x + width / 2 - 30, y + height - offset, buttonText);
}

void KwDialogBase::initDialog(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& text, kw_int32 width,
                              kw_int32 height, kw_int32 offset, const KwString& text1, const KwString& text2)
{
    kw_int32 x, y;
    initCommon(s, r, id, text, width, height, x, y);
    // The two buttons cover -65 to -5 and 5 to 65 around the centre, which leaves a gap of 10. The
    // second is the Cancel button whatever its label, so a "No" here reaches ActionCancel().
    addButton(ButtonOkay, x + width / 2 - 65, y + height - offset, text1);
    addButton(ButtonCancel, x + width / 2 + 5, y + height - offset, text2);
}

void KwDialogBase::initDialog(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& text, kw_int32 width,
                              kw_int32 height, kw_int32 offset, const KwString& text1, const KwString& text2,
                              const KwString& text3)
{
    kw_int32 x, y;
    initCommon(s, r, id, text, width, height, x, y);
    // Three buttons of 60 with gaps of 10 cover -100 to 100 around the centre. Here the middle one
    // has ButtonNo, so No and Cancel are told apart.
    addButton(ButtonOkay, x + width / 2 - 100, y + height - offset, text1);
    addButton(ButtonNo, x + width / 2 - 30, y + height - offset, text2);
    addButton(ButtonCancel, x + width / 2 + 40, y + height - offset, text3);
}

// Wraps the message before the frame is made, because the number of lines decides its height. The
// caption goes to the frame as its title, and 145 is half the fixed width of 290.
void KwDialogBase::initDialog(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& caption,
                              const KwString& message, kw_int32 offset, const KwString& buttonText)
{
    responder = r;
    screen = s;
    KwSimpleVector<KwString> lines(16, true);
    wrapText(message, widestLine(), lines);
    const kw_int32 numLines = lines.size() > 0 ? lines.size() : 1;
    const kw_int32 height = 12 * numLines + 62;
    const kw_int32 top = s->getHeight() / 2 - height / 2;
    const kw_int32 x = s->getWidth() / 2 - 145;
    setMessageBoxContainer(new KwMessageBoxContainer(id, s, this, KwPoint(x, top), KwSize(290, height), caption));
    messageBoxContainer->show(false);
    placeLines(lines);
    addButton(ButtonOkay, s->getWidth() / 2 - 30, top + height - offset, buttonText);
}

kw_int32 KwDialogBase::widestLine()
{
    // The 290-pixel frame less 4 pixels and one character's width on either side. With characters
    // 8 pixels wide this gives 270, or 33 whole characters.
    return 286 - 2 * static_cast<kw_int32>(KwFont::getFont(KwFont::FONT_SYSTEM)->getCharWidth());
}

void KwDialogBase::placeLines(const KwSimpleVector<KwString>& lines)
{
    // In place of the one text the frame was built with, if any.
    if (KwControl* old = messageBoxContainer->getControlByID(1))
        messageBoxContainer->removeControl(old);
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    const KwPoint at = messageBoxContainer->getLocation();
    const kw_int32 centre = at.x + messageBoxContainer->getSize().width / 2;
    for (kw_int32 j = 0; j < lines.size(); j++) {
        const KwString& line = *lines.get(j);
        const kw_int32 lineWidth = static_cast<kw_int32>(font->getStrWidth(line.getStrBuffer()));
        // Lines get the ids 1, 2, 3 and so on, which is why the old text with id 1 has to go
        // first. Three lines sit at 28, 40 and 52 in a box 98 high, above the buttons at 72.
        messageBoxContainer->addControl(
            new KwStaticText(j + 1, screen, nullptr, KwPoint(centre - lineWidth / 2, at.y + 12 * j + 28), line, true));
    }
}

// Counts every character as getCharWidth() wide, whereas placeLines() measures the finished line
// to centre it. The new strings are appended to lines.
void KwDialogBase::wrapText(const KwString& text, kw_int32 widest, KwSimpleVector<KwString>& lines)
{
    const kw_int32 cw = static_cast<kw_int32>(KwFont::getFont(KwFont::FONT_SYSTEM)->getCharWidth());
    std::unique_ptr<KwSimpleVector<KwString>> paragraphs(KwTools::extractStringList(text));
    for (kw_int32 p = 0; p < paragraphs->size(); p++) {
        // Cut lines off the front: after the last space that the line could
        // hold (the first character that did not fit included), or at the
        // width when there is no space.
        const KwString& paragraph = *paragraphs->get(p);
        const char* rest = paragraph.getStrBuffer();
        kw_int32 left = static_cast<kw_int32>(paragraph.length());
        // An empty paragraph becomes an empty line, so blank lines in the message keep their
        // height.
        if (left == 0)
            lines.add(new KwString());
        while (left > 0) {
            if (left * cw <= widest) {
                lines.add(new KwString(rest, static_cast<kw_uint32>(left)));
                break;
            }
            kw_int32 fit = widest / cw;
            // At least one character is taken per round, or a width smaller than a character would
            // never shorten the rest.
            if (fit < 1)
                fit = 1;
            kw_int32 lastSpace = -1;
            for (kw_int32 i = 0; i <= fit && i < left; i++)
                if (rest[i] == ' ')
                    lastSpace = i;
            // The space stays at the end of its line. With room for 10 characters, "0123456789 ab"
            // has its space at index 10, so 11 characters are cut and the next line starts with
            // "ab".
            const kw_int32 cut = lastSpace >= 0 ? lastSpace + 1 : fit;
            lines.add(new KwString(rest, static_cast<kw_uint32>(cut)));
            rest += cut;
            left -= cut;
        }
    }
}
