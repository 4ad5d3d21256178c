// The quick instrument chooser through the screen: keypad keys as the
// platform raises them (press, character, release), the key caps and the
// "+" and "-" buttons clicked, and what the responder is told.

#include "instrument/DialogQuickChooseInstrument.h"

#include "controls/KwListBox.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "support/ControlsTestSupport.h"
#include "support/KwTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

// Counts the dialog's answers and keeps the value it gave. The value starts at -1, which no two
// hex digits can produce, so an answer of 0 differs from no answer.
class Responder : public DialogResponder
{
public:
    kw_int32 ActionOkay(KwObject* sender) override
    {
        okays++;
        // The cast relies on the dialog passing itself as the sender; the value is read during the
        // call, while the dialog is still in the middle of closing.
        value = static_cast<DialogQuickChooseInstrument*>(sender)->getValue();
        return 0;
    }
    kw_int32 ActionCancel(KwObject*) override
    {
        cancels++;
        return 0;
    }
    int okays = 0, cancels = 0, value = -1;
};

struct ChooserRig : ScreenRig
{
    // Opened as the application opens it: the value from the key, the key
    // swallowed until its release.
    explicit ChooserRig(kw_uint16 openingKey)
        : input(screen), dialog(&screen, &responder, 0x12345678, "Choose instrument\xef")
    {
        dialog.setValueCaption("Enter hex value:");
        // A key outside the keypad gives 0xFFFF here, which the dialog brings down to its top
        // value 255.
        dialog.setValue(DialogQuickChooseInstrument::numPadKeyToValue(openingKey));
        dialog.updateListBoxes();
        // Must be set before the character and release below are raised, or the opening key would
        // type its digit a second time.
        dialog.setKeyToSwallow(static_cast<kw_int16>(openingKey));
        dialog.show(true);
        // The rest of the key that opened it.
        KwEvent c(evCharacter, &openingKey, sizeof(openingKey));
        screen.raiseEvent(&c);
        KwEvent up = keyEvent(evKeyRelease, openingKey, 0, 0);
        // The release ends the swallowing, so the same key can be typed again by a test.
        screen.raiseEvent(&up);
    }

    KwListBox* list() const
    {
        // The list that shows the number has the id 100 in the dialog's frame.
        return static_cast<KwListBox*>(dialog.getMessageBoxContainer()->getControlByID(100));
    }
    std::string text() const { return list()->getItem(0)->getStrBuffer(); }
    KwControl* control(kw_int32 id) const { return dialog.getMessageBoxContainer()->getControlByID(id); }
    void clickControl(kw_int32 id)
    {
        KwControl* c = control(id);
        ASSERT_NE(c, nullptr) << id;
        // Aims at the middle of the control, so the click lands whatever its size. The assertion
        // above leaves only this helper, not the calling test.
        click(input, c->getLocation().x + c->getSize().width / 2, c->getLocation().y + c->getSize().height / 2);
    }
    // A keypad key with the character the platform gives it.
    void keypad(kw_uint16 vk, char character)
    {
        input.key(vk, 0, static_cast<kw_uint16>(character));
    }

    // The order of these members matters: the dialog takes the responder's address, so the
    // responder is built before it and destroyed after it.
    PlatformInput input;
    Responder responder;
    DialogQuickChooseInstrument dialog;
};

TEST(QuickChooser, TheKeypadKeysAreHexDigits)
{
    const struct
    {
        kw_uint16 vk;
        kw_uint16 digit;
    } keys[] = {{VK_NUMPAD0, 0},   {VK_NUMPAD0 + 5, 5}, {VK_NUMPAD9, 9},    {VK_DIVIDE, 10},  {VK_MULTIPLY, 11},
                {VK_SUBTRACT, 12}, {VK_ADD, 13},        {VK_SEPARATOR, 14}, {VK_DECIMAL, 15}, {'5', 0xFFFF},
                {VK_RETURN, 0xFFFF}};
    // The '5' of the main keyboard and Return are no keypad digits and give 0xFFFF, so callers can
    // tell them from the digit 0.
    for (const auto& k : keys)
        EXPECT_EQ(DialogQuickChooseInstrument::numPadKeyToValue(k.vk), k.digit) << k.vk;
}

TEST(QuickChooser, ASecondKeypadDigitCompletesTheNumber)
{
    ChooserRig rig(VK_NUMPAD0 + 5);
    ASSERT_TRUE(rig.dialog.isShown());
    EXPECT_EQ(rig.text(), "5") << "the opening key's repeat and character were swallowed";
    // The text "5" becomes "53", and two characters are enough to close the dialog with okay: 5 *
    // 16 + 3 = 0x53.
    rig.keypad(VK_NUMPAD0 + 3, '3');
    EXPECT_EQ(rig.responder.okays, 1);
    EXPECT_EQ(rig.responder.value, 0x53);
    EXPECT_FALSE(rig.dialog.isShown());
}

TEST(QuickChooser, EveryKeypadKeyTypesItsDigit)
{
    const struct
    {
        kw_uint16 vk;
        int digit;
    } keys[] = {{VK_NUMPAD0 + 7, 7}, {VK_DIVIDE, 10}, {VK_MULTIPLY, 11}, {VK_SUBTRACT, 12},
                {VK_ADD, 13},        {VK_SEPARATOR, 14}, {VK_DECIMAL, 15}};
    for (const auto& k : keys) {
        ChooserRig rig(VK_NUMPAD0);
        // The character is '?' on purpose: the digit has to come from the virtual key, not from
        // the character that follows it.
        rig.keypad(k.vk, '?');
        EXPECT_EQ(rig.responder.value, k.digit) << k.vk;
        // For VK_ADD, for example, "0" becomes "0d", the value is 13 and the text is then written
        // back as "d".
        EXPECT_FALSE(rig.dialog.isShown()) << k.vk;
        // "0" and the digit, committed, read back and written without the zero.
        EXPECT_EQ(rig.text(), std::string(1, "0123456789abcdef"[k.digit])) << k.vk;
    }
}

TEST(QuickChooser, AnOtherKeyStartsAtTheTopAndAThirdDigitDoesNotClose)
{
    // 'X' is no keypad key, so the dialog opens with its highest value and two characters already
    // in the list.
    ChooserRig rig('X');
    EXPECT_EQ(rig.dialog.getValue(), 255);
    EXPECT_EQ(rig.text(), "ff");
    // The text goes from two characters to three. Only reaching exactly two by the keypad closes
    // the dialog, so "ff4" stays open.
    rig.keypad(VK_NUMPAD0 + 4, '4');
    EXPECT_EQ(rig.text(), "ff4");
    EXPECT_TRUE(rig.dialog.isShown());
    EXPECT_EQ(rig.responder.okays, 0);
    // Typed characters never reach the list.
    rig.input.key('Q', 0x10, 'q');
    EXPECT_EQ(rig.text(), "ff4");
    // Ok takes the first two characters: 0xff.
    rig.clickControl(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.responder.value, 0xff);
}

TEST(QuickChooser, PlusAndMinusStopAtTheBounds)
{
    ChooserRig rig('X');
    // The value is already 255, so "+" must leave it there and not wrap to 0.
    rig.clickControl(DialogQuickChooseInstrument::ButtonPlus);
    EXPECT_EQ(rig.dialog.getValue(), 255);
    rig.clickControl(DialogQuickChooseInstrument::ButtonMinus);
    EXPECT_EQ(rig.dialog.getValue(), 254);
    EXPECT_EQ(rig.text(), "fe");
    // The second rig starts from 0 to test the other end: "-" stays at 0 and the next "+" gives 1,
    // so the stopped click left no debt.
    ChooserRig low(VK_NUMPAD0);
    low.clickControl(DialogQuickChooseInstrument::ButtonMinus);
    EXPECT_EQ(low.dialog.getValue(), 0);
    low.clickControl(DialogQuickChooseInstrument::ButtonPlus);
    EXPECT_EQ(low.dialog.getValue(), 1);
}

TEST(QuickChooser, TheFirstCharacterIsAlwaysTheHighDigit)
{
    ChooserRig rig(VK_NUMPAD0);
    // "Back" deletes the 0, the key cap 7 types a 7: "7" means 0x70.
    rig.clickControl(KwDialogBase::KeypadLast);
    // The caps count from 1, so the cap for a digit n is KeypadFirst + n - 1 and 7 is at offset 6.
    rig.clickControl(KwDialogBase::KeypadFirst + 6);
    EXPECT_EQ(rig.text(), "7");
    EXPECT_TRUE(rig.dialog.isShown()) << "key caps do not close the dialog";
    rig.clickControl(KwDialogBase::ButtonOkay);
    // A single character is taken as the high digit with a low digit of 0: 7 * 16 = 0x70. The list
    // without its leading zero would therefore read differently from a number.
    EXPECT_EQ(rig.responder.value, 0x70);
    EXPECT_FALSE(rig.dialog.isShown());
}

TEST(QuickChooser, DigitsFromTheKeyCapsNeedOk)
{
    ChooserRig rig(VK_NUMPAD0 + 1);
    // Offset 1 is the cap 2. The text reaches two characters just as it does from the keypad, yet
    // the dialog waits for Ok.
    rig.clickControl(KwDialogBase::KeypadFirst + 1);
    EXPECT_EQ(rig.text(), "12");
    EXPECT_TRUE(rig.dialog.isShown());
    rig.clickControl(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.responder.value, 0x12);
}

TEST(QuickChooser, ATextThatIsNoNumberGivesZero)
{
    ChooserRig rig(VK_NUMPAD0 + 1);
    // Empties the list first, so the text consists of the two letters alone.
    rig.clickControl(KwDialogBase::KeypadLast);
    for (char c : {'z', 'z'}) {
        const kw_uint16 ch = static_cast<kw_uint16>(c);
        KwEvent typed(evCharacter, &ch, sizeof(ch));
        // The characters go to the list itself, because the dialog keeps typed characters raised
        // on the screen away from it.
        rig.list()->dispatchEvent(&typed);
    }
    EXPECT_EQ(rig.text(), "zz");
    rig.clickControl(KwDialogBase::ButtonOkay);
    EXPECT_EQ(rig.responder.value, 0);
}

TEST(QuickChooser, CancelKeepsNothing)
{
    ChooserRig rig(VK_NUMPAD0 + 2);
    rig.clickControl(KwDialogBase::ButtonCancel);
    // The counts are checked together so that a dialog reporting both answers would be caught.
    EXPECT_EQ(rig.responder.cancels, 1);
    EXPECT_EQ(rig.responder.okays, 0);
    EXPECT_FALSE(rig.dialog.isShown());
}

TEST(QuickChooser, TheLayoutOfTheFrame)
{
    ChooserRig rig(VK_NUMPAD0);
    const KwMessageBoxContainer* frame = rig.dialog.getMessageBoxContainer();
    const int fx = frame->getLocation().x, fy = frame->getLocation().y;
    EXPECT_EQ(frame->getSize(), KwSize(290, 125));
    // The buttons and key caps are placed from the bottom edge of the frame, the list from its
    // top.
    const int b = fy + 125;
    // The list and its buttons span 69 pixels centred on the frame.
    EXPECT_EQ(rig.control(100)->getLocation(), KwPoint(fx + 111, fy + 28 + 32));
    EXPECT_EQ(rig.control(100)->getSize(), KwSize(34, 12));
    EXPECT_EQ(rig.control(101)->getLocation().x, fx + 111 + 36);
    EXPECT_EQ(rig.control(102)->getLocation().x, fx + 111 + 36 + 17);
    // The list is 34 wide with a gap of 2, the first button takes a step of 17 and the second is
    // 16 wide: 36 + 17 + 16 = 69. Centred in 290 this would start at 110.5, and 111 is used.
    EXPECT_EQ(rig.control(102)->getLocation().x + 16 - (fx + 111), 69);
    EXPECT_EQ(rig.control(2)->getLocation().y, fy + 28 + 20);
    EXPECT_EQ(rig.control(KwDialogBase::ButtonOkay)->getLocation(), KwPoint(fx + 145 - 65, b - 41));
    EXPECT_EQ(rig.control(KwDialogBase::ButtonCancel)->getLocation(), KwPoint(fx + 145 + 5, b - 41));
    // The caps are 17 wide but step by 16, so neighbours share one pixel column of border.
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(rig.control(1000 + i)->getLocation(), KwPoint(fx + 4 + 16 * i, b - 17)) << i;
        EXPECT_EQ(rig.control(1000 + i)->getSize(), KwSize(17, 13)) << i;
    }
    EXPECT_EQ(rig.control(1015)->getLocation(), KwPoint(fx + 244, b - 17));
    EXPECT_EQ(rig.control(1016)->getLocation(), KwPoint(fx + 263, b - 17));
    // 263 + 23 = 286, which leaves the same 4 pixels at the right as before the first cap.
    EXPECT_EQ(rig.control(1016)->getSize(), KwSize(23, 13));
}

} // namespace
