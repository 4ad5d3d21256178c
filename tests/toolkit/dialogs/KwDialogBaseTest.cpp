/*
 * Drives dialog boxes by simulated mouse, keyboard and raw events on a test screen, and checks
 * their layout, painted pixels, answers and lifetime. A rig supplies the screen, an input source
 * and a responder that logs each answer; a test builds a dialog on it, shows it, clicks at real
 * screen positions and then reads the log, the controls or the device pixels. The expected
 * coordinates are literals for a 320 by 240 screen, so a change to box size, margins or button
 * spacing moves many of them together. A dialog must be shown before it can be clicked or its
 * pixels read.
 */
#include "controls/KwButton.h"
#include "dialogs/KwDialogBase.h"
#include "controls/KwListBox.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "controls/KwStaticText.h"
#include "core/KwUIConfig.h"
#include "support/ControlsTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// Records which answers it gave; `keepOpen` is its result.
struct RecordingResponder : DialogResponder
{
    kw_int32 ActionOkay(KwObject* s) override { return answer("okay", s); }
    kw_int32 ActionCancel(KwObject* s) override { return answer("cancel", s); }
    kw_int32 ActionNo(KwObject* s) override { return answer("no", s); }
    kw_int32 ActionUser1(KwObject* s) override { return answer("user1", s); }

    // Logs the answer before running the hook, so the entry is there even if the hook replaces the
    // dialog. The sender is kept as a bare pointer for comparison only; it may no longer be valid
    // once its dialog has been released.
    kw_int32 answer(const std::string& what, KwObject* sender)
    {
        answers.push_back(what);
        senders.push_back(sender);
        // Runs while the click that caused the answer is still being handled, which lets a test
        // change dialogs from inside the event. The result is read afterwards, so a hook could
        // still change it.
        if (then)
            then();
        return keepOpen;
    }

    std::vector<std::string> answers;
    std::vector<KwObject*> senders;
    std::function<void()> then;
    // Zero lets the dialog close after the answer; a nonzero value leaves it on the screen.
    kw_int32 keepOpen = 0;
};

struct DialogRig : ScreenRig
{
    // The base class is constructed first, so the screen already exists when the input source is
    // bound to it.
    DialogRig() : input(screen) {}

    KwControl* control(KwDialogBase& d, int id) { return d.getMessageBoxContainer()->getControlByID(id); }

    // Clicks the middle of the control, using its location as screen coordinates. A 60 by 11
    // button at (165, 131) is clicked at (195, 136). The control is not touched after the click,
    // which may have deleted it.
    void clickControl(KwControl* c)
    {
        const KwPoint& p = c->getLocation();
        click(input, p.x + c->getSize().width / 2, p.y + c->getSize().height / 2);
    }

    RecordingResponder responder;
    PlatformInput input;
};

// A dialog that counts its own deletion.
struct CountedDialog : KwDialogBase
{
    CountedDialog(KwScreen* s, DialogResponder* r, int* counter, const char* text)
        : KwDialogBase(s, r, 305419896, text, BoxOkay), deleted(counter)
    {
    }
    // The counter belongs to the test and has to outlive the dialog, as it is written during
    // destruction.
    ~CountedDialog() override { ++*deleted; }
    int* deleted;
};

// A dialog with a one-line field and a keypad button, as the value dialogs
// build them.
struct KeypadRig : DialogRig
{
    // The dialog takes pointers to the screen and responder of the base class. Being a member of
    // the derived rig, it is built after them and destroyed before them.
    explicit KeypadRig(int keypadId) : dialog(&screen, &responder, 30, "Value:", KwDialogBase::BoxYesNo)
    {
        KwMessageBoxContainer* frame = dialog.getMessageBoxContainer();
        // Field and key sit beside each other inside the frame, which covers x 15 to 304 and y 83
        // to 156, and above the standard buttons at y 131. The key covers x 250 to 269 and y 100
        // to 109, so the tests' clicks at (255, 105) land on it.
        field = new KwListBox(100, &screen, &dialog, KwPoint(30, 100), KwSize(100, 10), true, true, false, false);
        field->addItem("12");
        field->setShowSelection(false);
        frame->addControl(field);
        key = new KwButton(keypadId, &screen, &dialog, KwPoint(250, 100), KwSize(20, 10));
        frame->addControl(key);
        // Shown only once both controls are in the frame. The cursor is then put behind "12", so
        // typed characters are appended unless a test moves it.
        dialog.show(true);
        field->placeCursorAtEnd();
    }

    std::string text() const { return field->getItem(0)->getStrBuffer(); }

    KwDialogBase dialog;
    KwListBox* field;
    KwButton* key;
};

} // namespace

TEST(KwDialogBase, StandardBoxesAreCentredWithTheirButtons)
{
    DialogRig rig;
    KwDialogBase yesNo(&rig.screen, &rig.responder, 305419896, "Overwrite existing file?", KwDialogBase::BoxYesNo);
    KwMessageBoxContainer* frame = yesNo.getMessageBoxContainer();
    // Centred on the screen: (320 - 290) / 2 = 15 and (240 - 74) / 2 = 83.
    EXPECT_EQ(frame->getLocation(), KwPoint(15, 83));
    EXPECT_EQ(frame->getSize(), KwSize(290, 74));
    EXPECT_EQ(std::string(frame->getCaption().getStrBuffer()), "System request");
    EXPECT_EQ(yesNo.getID(), 305419896);
    // The first text line lies 28 pixels below the top of the frame: 83 + 28 = 111.
    EXPECT_EQ(rig.control(yesNo, 1)->getLocation().y, 111);
    // Buttons are 60 wide with gaps of 10, centred as a row: two take 130, so the first starts at
    // (320 - 130) / 2 = 95 and the next at 165. Their top is 26 above the frame's bottom edge: 83
    // + 74 - 26 = 131.
    EXPECT_EQ(rig.control(yesNo, 31000)->getLocation(), KwPoint(95, 131));
    EXPECT_EQ(rig.control(yesNo, 31002)->getLocation(), KwPoint(165, 131));
    EXPECT_EQ(rig.control(yesNo, 31000)->getSize(), KwSize(60, 11));
    // The right button of a two-button box has ID 31002; 31001 exists only when there are three.
    EXPECT_EQ(rig.control(yesNo, 31001), nullptr);
    EXPECT_TRUE(frame->isHidden());

    KwDialogBase three(&rig.screen, &rig.responder, 1, "Save changes?", KwDialogBase::BoxYesNoCancel);
    // Three buttons and two gaps take 200 pixels, so the row starts at 60 and steps by 70.
    EXPECT_EQ(rig.control(three, 31000)->getLocation().x, 60);
    EXPECT_EQ(rig.control(three, 31001)->getLocation().x, 130);
    EXPECT_EQ(rig.control(three, 31002)->getLocation().x, 200);

    KwDialogBase okay(&rig.screen, &rig.responder, 2, "Done.", KwDialogBase::BoxOkay);
    EXPECT_EQ(okay.getMessageBoxContainer()->getLocation(), KwPoint(15, 83));
    EXPECT_EQ(std::string(okay.getMessageBoxContainer()->getCaption().getStrBuffer()), "System Request");
    EXPECT_EQ(rig.control(okay, 31000)->getLocation(), KwPoint(130, 131));
    EXPECT_EQ(std::string(static_cast<KwButton*>(rig.control(okay, 31000))->getText().getStrBuffer()), "Okay");
}

TEST(KwDialogBase, LongMessagesAreWrapped)
{
    DialogRig rig;
    // The break falls after the space, since the second word would pass the limit of 33 characters
    // a line. The space stays at the end of the first line, making it 31 long.
    std::string message = std::string(30, 'a') + " " + std::string(9, 'b'); // 40 characters
    KwDialogBase box(&rig.screen, &rig.responder, 3, "Caption", message.c_str());
    auto line = [&](KwDialogBase& d, int id) {
        return std::string(static_cast<KwStaticText*>(rig.control(d, id))->getText().getStrBuffer());
    };
    EXPECT_EQ(line(box, 1), std::string(30, 'a') + " ");
    EXPECT_EQ(line(box, 2), std::string(9, 'b'));
    // Each further line adds 12 pixels: 74 + 12 = 86. Half of that, 43, is taken from the screen's
    // middle at 120 to keep the box centred.
    EXPECT_EQ(box.getMessageBoxContainer()->getSize(), KwSize(290, 86));
    EXPECT_EQ(box.getMessageBoxContainer()->getLocation().y, 120 - 43);
    EXPECT_EQ(rig.control(box, 2)->getLocation().y, 77 + 12 + 28);

    KwDialogBase solid(&rig.screen, &rig.responder, 4, "Caption", std::string(70, 'x').c_str());
    // A word with no space to break at is cut at the limit: 70 characters become 33, 33 and 4.
    EXPECT_EQ(line(solid, 1).size(), 33u);
    EXPECT_EQ(line(solid, 2).size(), 33u);
    EXPECT_EQ(line(solid, 3).size(), 4u);
    EXPECT_EQ(rig.control(solid, 4), nullptr);
}

// A question too long for one line is wrapped as a message is, the box as
// much higher and its buttons below the lines; one that fits keeps the
// 74-pixel box of one line.
TEST(KwDialogBase, LongQuestionsAreWrappedAboveTheirButtons)
{
    DialogRig rig;
    const struct
    {
        const char* question;
        KwDialogBase::MessageBoxTypes type;
        std::vector<std::string> lines;
    } cases[] = {
        {"1234567 notes will be erased, continue?", KwDialogBase::BoxYesNo,
         {"1234567 notes will be erased, ", "continue?"}},
        {"Remove the 12 instruments no pattern plays?", KwDialogBase::BoxYesNoCancel,
         {"Remove the 12 instruments no ", "pattern plays?"}},
        {"Restore all default palettes?", KwDialogBase::BoxYesNo, {"Restore all default palettes?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        KwDialogBase box(&rig.screen, &rig.responder, 5, c.question, c.type);
        KwMessageBoxContainer* frame = box.getMessageBoxContainer();
        // One line gives 12 + 62 = 74 and two give 86. With two lines the frame starts at 120 - 43
        // = 77 and the buttons at 77 + 86 - 26 = 137.
        const kw_int32 height = 12 * static_cast<kw_int32>(c.lines.size()) + 62;
        EXPECT_EQ(frame->getSize(), KwSize(290, height));
        EXPECT_EQ(frame->getLocation(), KwPoint(15, 120 - height / 2));
        const kw_int32 buttons = frame->getLocation().y + height - 26;
        EXPECT_EQ(rig.control(box, 31000)->getLocation().y, buttons);
        EXPECT_EQ(rig.control(box, 31002)->getLocation().y, buttons);
        for (size_t i = 0; i < c.lines.size(); i++) {
            KwControl* line = rig.control(box, static_cast<kw_int32>(i) + 1);
            // Asserted rather than expected, because the pointer is dereferenced next.
            ASSERT_NE(line, nullptr) << i;
            EXPECT_EQ(std::string(static_cast<KwStaticText*>(line)->getText().getStrBuffer()), c.lines[i]);
            // Characters are 8 pixels wide and a trailing space counts. The 30-character first
            // line of the first case is 240 wide and starts at 160 - 120 = 40.
            const kw_int32 width = 8 * static_cast<kw_int32>(c.lines[i].size());
            EXPECT_EQ(line->getLocation(),
                      KwPoint(160 - width / 2, frame->getLocation().y + 28 + 12 * static_cast<kw_int32>(i)));
            EXPECT_LE(line->getLocation().y + 8, buttons);
        }
        EXPECT_EQ(rig.control(box, static_cast<kw_int32>(c.lines.size()) + 1), nullptr);
    }
}

TEST(KwDialogBase, ButtonsAnswerThroughTheResponder)
{
    DialogRig rig;
    KwDialogBase box(&rig.screen, &rig.responder, 5, "Sure?", KwDialogBase::BoxYesNo);
    box.show(true);
    EXPECT_TRUE(box.isShown());
    // "No" of the two-button box is the cancel answer.
    rig.clickControl(rig.control(box, 31002));
    EXPECT_EQ(rig.responder.answers, (std::vector<std::string>{"cancel"}));
    // The responder is handed the dialog itself, not the button that was clicked or the frame.
    EXPECT_EQ(rig.responder.senders[0], &box);
    EXPECT_FALSE(box.isShown());

    // A nonzero result must leave the box up and still usable: the same button is clicked again
    // below and closes it once the result is back to 0.
    rig.responder.keepOpen = 1;
    box.show(true);
    rig.clickControl(rig.control(box, 31000));
    EXPECT_TRUE(box.isShown());
    rig.responder.keepOpen = 0;
    rig.clickControl(rig.control(box, 31000));
    EXPECT_FALSE(box.isShown());
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);

    // Without a responder a standard button just closes.
    KwDialogBase plain(&rig.screen, nullptr, 6, "Note", KwDialogBase::BoxOkay);
    plain.show(true);
    rig.clickControl(rig.control(plain, 31000));
    EXPECT_FALSE(plain.isShown());
}

TEST(KwDialogBase, KeypadTypesIntoTheFocusedField)
{
    KeypadRig rig(1011);
    // Keypad buttons type into whichever control has the focus, so the rest of the test depends on
    // this.
    ASSERT_EQ(rig.dialog.getMessageBoxContainer()->getFocusedControl(), rig.field);
    rig.input.leftDown(255, 105);
    rig.input.ticks(29); // repeats from the 26th tick: 4
    rig.input.leftUp(255, 105);
    // Five dashes: the four repeats and one for the press itself.
    EXPECT_EQ(rig.text(), "12-----");

    // "." types a full stop; it is not the Delete key.
    KeypadRig dot(1012);
    // With the cursor in front of "12", a Delete key would remove the "1", while a typed full stop
    // goes in before it.
    dot.field->placeCursorAtStart();
    click(dot.input, 255, 105);
    EXPECT_EQ(dot.text(), ".12");

    // Backspace and the cursor keys send no character.
    KeypadRig back(1016);
    click(back.input, 255, 105);
    // Backspace removes the "2" before the cursor. A character sent along with it would show up
    // behind the "1".
    EXPECT_EQ(back.text(), "1");
}

TEST(KwDialogBase, KeypadTypesNothingWithoutAFocusedList)
{
    KeypadRig rig(1005);
    // Moves the focus from the field to the key, so the click has no list to type into and the
    // text must stay as it was.
    rig.dialog.getMessageBoxContainer()->setFocus(rig.key, false);
    click(rig.input, 255, 105);
    EXPECT_EQ(rig.text(), "12");
}

TEST(KwDialogBase, KeyThatOpenedTheDialogIsSwallowedUntilReleased)
{
    KeypadRig rig(1000);
    rig.dialog.setKeyToSwallow('V');
    // Its auto-repeat and character do not reach the field...
    KwEvent repeat = keyEvent(evKeyPress, 'V', 0x2F, 'v');
    rig.screen.raiseEvent(&repeat);
    // A swallowed event is marked by setting its ID to evNone, so nothing further handles it.
    EXPECT_EQ(repeat.getID(), evNone);
    // The character arrives as an event of its own, separate from the key press, and has to be
    // swallowed too. It needs a named variable because the event is built from an address and a
    // size.
    const kw_uint16 v = 'v';
    KwEvent character(evCharacter, &v, sizeof(v));
    rig.screen.raiseEvent(&character);
    KwEvent release = keyEvent(evKeyRelease, 'V', 0x2F, 'v');
    rig.screen.raiseEvent(&release);
    EXPECT_EQ(rig.text(), "12");
    // The release ends the swallowing; -1 means that no key is being held back.
    EXPECT_EQ(rig.dialog.getKeyToSwallow(), -1);
    // ...the next press after the release does.
    typeText(rig.input, "v");
    EXPECT_EQ(rig.text(), "12v");
}

TEST(KwDialogBase, FrameIsDraggedByAnySpotButItsControls)
{
    DialogRig rig;
    KwDialogBase box(&rig.screen, &rig.responder, 7, "Drag me", KwDialogBase::BoxOkay);
    box.show(true);
    KwMessageBoxContainer* frame = box.getMessageBoxContainer();
    KwControl* okay = rig.control(box, 31000);

    // A press on a button does not drag.
    rig.input.leftDown(okay->getLocation().x + 2, okay->getLocation().y + 2);
    rig.input.move(okay->getLocation().x - 50, okay->getLocation().y - 50);
    EXPECT_EQ(frame->getLocation(), KwPoint(15, 83));
    rig.input.leftUp(okay->getLocation().x - 50, okay->getLocation().y - 50);
    // The button was let go well away from where it was pressed, which counts as no answer.
    EXPECT_TRUE(rig.responder.answers.empty());

    rig.input.leftDown(30, 90); // caption bar
    rig.input.move(40, 95);
    // The frame moves by the same (10, 5) as the mouse, and its button and body have to move along
    // with it.
    EXPECT_EQ(frame->getLocation(), KwPoint(25, 88));
    EXPECT_EQ(okay->getLocation(), KwPoint(140, 136));
    EXPECT_EQ(frame->getBody()->getLocation(), KwPoint(25, 88 + frame->getCaptionHeight()));
    // Far to the right: 8 of its pixels stay on the screen.
    rig.input.move(600, 95);
    // Unlimited, the move of 560 pixels would put the frame at 25 + 560 = 585. It is stopped at
    // 312 so that it can still be grabbed and dragged back.
    EXPECT_EQ(frame->getLocation().x, 320 - 8);
    rig.input.leftUp(600, 95);
    EXPECT_TRUE(rig.responder.answers.empty());
}

TEST(KwDialogBase, FrameRulesAndCaption)
{
    DialogRig rig;
    KwDialogBase box(&rig.screen, &rig.responder, 8, "Caption test", KwDialogBase::BoxYesNo);
    box.show(true);
    // Colours are taken from the configuration and its derived shades, so the checks follow a
    // changed palette.
    const KwColor& c = KwUIConfig::color(KwUIConfig::ColorMessageBoxContainer);
    const KwColor light = KwControl::lightColor(c), dark = KwControl::darkColor(c);
    const int x = 15, y = 83, w = 290, h = 74, H = 15;
    // The border is a pair of nested edges. On the top and left the outer line is light and the
    // one two pixels in is dark; on the bottom and right light lies at the third pixel from the
    // edge and dark at the last.
    EXPECT_EQ(rig.device.getPixel(x + 100, y), light);
    EXPECT_EQ(rig.device.getPixel(x, y + 40), light);
    EXPECT_EQ(rig.device.getPixel(x + 100, y + h - 3), light);
    EXPECT_EQ(rig.device.getPixel(x + w - 3, y + 40), light);
    EXPECT_EQ(rig.device.getPixel(x + 100, y + 2), dark);
    EXPECT_EQ(rig.device.getPixel(x + 2, y + 40), dark);
    EXPECT_EQ(rig.device.getPixel(x + 100, y + h - 1), dark);
    EXPECT_EQ(rig.device.getPixel(x + w - 1, y + 40), dark);
    // The caption rule: dark, and light one pixel lower and further right.
    EXPECT_EQ(rig.device.getPixel(x + 2, y + H - 1), dark);
    EXPECT_EQ(rig.device.getPixel(x + w - 4, y + H - 1), dark);
    EXPECT_EQ(rig.device.getPixel(x + 3, y + H), light);
    EXPECT_EQ(rig.device.getPixel(x + w - 3, y + H), light);
    // The caption bar is the plain frame colour, its text white on a black shadow.
    EXPECT_EQ(rig.device.getPixel(x + 5, y + 8), c);
    // The 14 characters take 112 pixels, centred at 15 + 145 = 160, so the text starts at 104. The
    // scan runs one column further to take in the shadow.
    const int textX = x + w / 2 - 14 * 8 / 2; // "System request"
    int white = 0, black = 0;
    for (int yy = y + 4; yy < y + 13; yy++)
        for (int xx = textX; xx < textX + 14 * 8 + 1; xx++) {
            white += rig.device.getPixel(xx, yy) == KwColor(255, 255, 255);
            black += rig.device.getPixel(xx, yy) == KwColor(0, 0, 0);
        }
    // Loose lower bounds show that text and shadow were painted without tying the test to exact
    // glyph shapes.
    EXPECT_GT(white, 60);
    EXPECT_GT(black, 20);
    EXPECT_EQ(rig.device.getPixel(textX - 2, y + 8), c);
}

TEST(KwDialogBase, ReplacingADialogFromItsOwnResponder)
{
    DialogRig rig;
    int deleted = 0;
    KwDialogBase* current = new CountedDialog(&rig.screen, &rig.responder, &deleted, "First");
    current->show(true);
    // The application's way: the answer opens the next box, releasing the old one.
    rig.responder.then = [&]() {
        // The old dialog is released in the middle of its own button's event, so it must survive
        // until that event is finished. This comes before the assignment, which would otherwise
        // lose the only pointer to it.
        KwDialogBase::release(current);
        current = new CountedDialog(&rig.screen, &rig.responder, &deleted, "Second");
        current->show(true);
    };
    rig.clickControl(rig.control(*current, 31000));
    // By the time the click returns, the first dialog is gone. Closing it after its answer must
    // not take down the second, which now holds the screen.
    EXPECT_EQ(deleted, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->isShown());
    EXPECT_EQ(rig.screen.getModalControl(), current->getMessageBoxContainer());

    // Released outside any event it goes at once, off the screen first.
    rig.responder.then = nullptr;
    KwDialogBase::release(current);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);

    // Deleting a shown dialog takes its frame off the screen.
    KwDialogBase* shown = new CountedDialog(&rig.screen, &rig.responder, &deleted, "Third");
    shown->show(true);
    delete shown;
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    // Would reach the deleted frame if the screen still kept a pointer to it.
    rig.screen.paint();
}

TEST(KwDialogBase, HidingADialogThatIsNoLongerShownLeavesTheOtherAlone)
{
    DialogRig rig;
    KwDialogBase first(&rig.screen, nullptr, 1, "First", KwDialogBase::BoxOkay);
    KwDialogBase second(&rig.screen, nullptr, 2, "Second", KwDialogBase::BoxOkay);
    first.show(true);
    second.show(true);
    // Showing the second dialog displaces the first as the screen's modal control. Hiding the
    // first afterwards must therefore not clear a modal control that is no longer its own.
    EXPECT_FALSE(first.isShown());
    first.show(false);
    EXPECT_TRUE(second.isShown());
    second.show(false);
    // Closing the second does not bring the displaced first one back.
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
}

// What owns a dialog may be going too: a shown dialog leaves the screen as
// it is deleted, without a repaint.
TEST(KwDialogBase, DeletingAShownDialogDoesNotPaint)
{
    DialogRig rig;
    KwDialogBase* box = new KwDialogBase(&rig.screen, nullptr, 1, "Going", KwDialogBase::BoxOkay);
    box->show(true);
    // Read after the dialog has been shown, so its own painting is already counted. An unchanged
    // value after the deletion means the device was not opened again to draw.
    const kw_int32 opened = rig.device.openCount;
    delete box;
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    EXPECT_EQ(rig.device.openCount, opened);
}
