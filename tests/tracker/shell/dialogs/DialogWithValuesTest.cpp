// The value dialog on the running application's screen: its layout for one
// and two numbers, and numbers typed, stepped and answered through real
// keys and clicks (Return and Escape pass the application's shortcuts, as
// in the program).

#include "shell/dialogs/DialogWithValues.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zt_test;
using namespace dialog_test;

namespace {

// A value dialog on a running application (loops of cases share one).
struct ValueRig
{
    // The dialog is built but not shown, so a test can set ranges, steps and numbers first and
    // then call show itself. Lookups by id already work before that.
    explicit ValueRig(TrackerRig& shared,
                      DialogWithValues::ValueStyles style = DialogWithValues::ValueStyleOneValue)
        : rig(shared), dialog(new DialogWithValues(&rig.screen, &responder, 4242, "Enter a number", style))
    {
        // The caller's responder reads the numbers in its okay action.
        responder.onAction = [this](const std::string& action, KwObject*) {
            // Both numbers are taken while the action runs, so a text still being edited must have
            // been committed before the responder is called. In the one-number style answeredTwo
            // carries no meaning for the tests.
            if (action == "okay") {
                answeredOne = dialog->getValueOne();
                answeredTwo = dialog->getValueTwo();
            }
        };
    }

    KwMessageBoxContainer* frame() const { return dialog->getMessageBoxContainer(); }
    KwListBox* list(kw_int32 id) const { return static_cast<KwListBox*>(inFrame(frame(), id)); }
    void click(kw_int32 id) { rig.click(inFrame(frame(), id)); }
    // Backspace until the field being edited is empty, then the text.
    void retype(const std::string& text)
    {
        // Twelve is more than any text edited in these tests has, and the surplus presses must do
        // nothing on an empty field. Backspace removes what is left of the cursor, so the cursor
        // has to stand at the end first.
        for (int i = 0; i < 12; i++)
            pressKey(rig.input, VK_BACK);
        typeKeys(rig.input, text);
    }

    // Held by reference so that many dialogs can run one after another on the same application;
    // the TrackerRig must outlive this object.
    TrackerRig& rig;
    RecordingResponder responder;
    std::unique_ptr<DialogWithValues> dialog;
    // No case expects -999, so a responder that was never asked shows up in the comparison.
    float answeredOne = -999.0f;
    float answeredTwo = -999.0f;
};

// Expected places of the on-screen keys, measured from the frame's left and bottom edges so that
// both dialog heights can use them.
std::vector<ControlPlace> keypadPlaces(kw_int32 x, kw_int32 bottom)
{
    std::vector<ControlPlace> places;
    // The position in this list gives the id: "0" is 1009, "+" 1010, "-" 1011, "." 1012, "<" 1013
    // and ">" 1014.
    static const char* const captions[] = {"1", "2", "3", "4", "5", "6", "7", "8",
                                           "9", "0", "+", "-", ".", "<", ">"};
    // Keys are 17 wide but only 16 apart, so neighbours share one column of pixels.
    for (kw_int32 k = 0; k < 15; k++)
        places.push_back({1000 + k, x + 4 + 16 * k, bottom - 17, 17, 13, captions[k]});
    // The overlap goes on here: ">" ends at x + 245 and "Del" starts at x + 244. "Back" ends at x
    // + 286, which leaves the same margin of 4 as on the left.
    places.push_back({1015, x + 244, bottom - 17, 20, 13, "Del"});
    places.push_back({1016, x + 263, bottom - 17, 23, 13, "Back"});
    return places;
}

TEST(DialogWithValues, OneNumberLayout)
{
    TrackerRig rig;
    ValueRig v(rig);
    KwMessageBoxContainer* frame = v.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getID(), 4242);
    EXPECT_STREQ(frame->getCaption().getStrBuffer(), "System request");
    // 290 x 125, centred; the caller's text centred 28 below the top.
    const kw_int32 x = 15, y = 58, bottom = y + 125;
    // The top is 120 - 125 / 2 with the half cut to 62, hence 58; halving the free space of 240 -
    // 125 instead would give 57.
    EXPECT_EQ(rectOf(frame), KwRect(x, y, x + 290, bottom));
    EXPECT_EQ(staticTextOf(inFrame(frame, 1)), "Enter a number");
    EXPECT_EQ(inFrame(frame, 1)->getLocation(), KwPoint(160 - 14 * 8 / 2, y + 28));

    // The initial range is -2147483648 to 2147483648: 11 characters, a
    // field 98 wide centred with its buttons.
    std::vector<ControlPlace> places = {
        {100, 94, y + 60, 98, 12, nullptr},   {101, 194, y + 60, 16, 11, "+"},
        {102, 211, y + 60, 16, 11, "-"},      {31000, x + 145 - 65, bottom - 41, 60, 11, "Ok"},
        {31002, x + 150, bottom - 41, 60, 11, "Cancel"}};
    for (const ControlPlace& k : keypadPlaces(x, bottom))
        places.push_back(k);
    // The first row is 98 + 2 + 16 + 1 + 16 = 133 wide from the field to the end of "-", so it
    // starts at 160 - 66 = 94.
    expectPlaces(frame, places);
    EXPECT_EQ(inFrame(frame, 200), nullptr);
    EXPECT_EQ(inFrame(frame, 2), nullptr) << "no caption until one is set";
    EXPECT_EQ(itemOf(v.list(100)), "0");

    v.dialog->setValueOneCaption("Volume");
    KwControl* caption = inFrame(frame, 2);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getLocation(), KwPoint(160 - 6 * 8 / 2, y + 48));
    // A second caption must reuse control 2 and centre it again: nine characters start at 160 - 36
    // = 124, where six started at 136.
    v.dialog->setValueOneCaption("Amplitude");
    EXPECT_EQ(staticTextOf(inFrame(frame, 2)), "Amplitude");
    EXPECT_EQ(inFrame(frame, 2)->getLocation().x, 160 - 9 * 8 / 2);

    // Tab with a single number changes nothing.
    v.dialog->show(true);
    ASSERT_EQ(v.rig.screen.getModalControl(), frame);
    // Showing the dialog opens the first field for editing, which is why other tests can type
    // right after show.
    EXPECT_TRUE(v.list(100)->isEditing());
    pressKey(v.rig.input, VK_TAB);
    EXPECT_TRUE(v.list(100)->isEditing());
    EXPECT_EQ(itemOf(v.list(100)), "0");
}

TEST(DialogWithValues, TwoNumbersLayout)
{
    TrackerRig rig;
    ValueRig v(rig, DialogWithValues::ValueStyleTwoValues);
    KwMessageBoxContainer* frame = v.frame();
    const kw_int32 x = 15, y = 42, bottom = y + 157;
    // The second number adds 32 to the height, 125 + 32 = 157, and the top moves up to 120 - 78 =
    // 42. Its row and caption lie the same 32 below those of the first.
    EXPECT_EQ(rectOf(frame), KwRect(x, y, x + 290, bottom));
    // A field is 8 per character plus 10 wide. With 82 the row measures 82 + 2 + 16 + 1 + 16 = 117
    // and starts at 160 - 58 = 102.
    v.dialog->setValueTwoRange(-10000.0f, 10000.0f, 2);
    v.dialog->setValueTwoCaption("Second");
    // "-10000.00" is 9 characters: the second field is 82 wide.
    std::vector<ControlPlace> places = {
        {100, 94, y + 60, 98, 12, nullptr},  {101, 194, y + 60, 16, 11, "+"},
        {102, 211, y + 60, 16, 11, "-"},     {200, 102, y + 92, 82, 12, nullptr},
        {201, 186, y + 92, 16, 11, "+"},     {202, 203, y + 92, 16, 11, "-"},
        {31000, x + 80, bottom - 41, 60, 11, "Ok"}, {31002, x + 150, bottom - 41, 60, 11, "Cancel"}};
    for (const ControlPlace& k : keypadPlaces(x, bottom))
        places.push_back(k);
    expectPlaces(frame, places);
    EXPECT_EQ(itemOf(v.list(200)), "0.00");
    EXPECT_EQ(inFrame(frame, 3)->getLocation(), KwPoint(160 - 6 * 8 / 2, y + 80));
}

// Range and decimals against the text shown.
TEST(DialogWithValues, RangesClampAndDecimalsShape)
{
    // The stored number keeps its precision and only the text is rounded. -3.25 and 12.5 lie
    // exactly halfway, and the expected texts take the even digit, "-3.2" and "12"; 1.005f is
    // slightly below 1.005 and so shows as "1.00".
    struct Case
    {
        float start, end;
        int decimals;
        float set;
        const char* shown;
        float stored;
    } const cases[] = {
        {0.0f, 100.0f, 2, 250.0f, "100.00", 100.0f},
        {0.0f, 100.0f, 2, -1.0f, "0.00", 0.0f},
        {-10.0f, 10.0f, 1, -3.25f, "-3.2", -3.25f},
        {0.0f, 2.0f, 2, 1.005f, "1.00", 1.005f},
        {0.0f, 1000.0f, 0, 12.5f, "12", 12.5f},
        {-5.0f, 5.0f, 3, 2.0f, "2.000", 2.0f},
    };
    TrackerRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ValueRig v(rig, DialogWithValues::ValueStyleOneValue);
        // The range goes first, so that setValueOne has to do the clamping; the last block of this
        // test takes the other order.
        v.dialog->setValueOneRange(c.start, c.end, c.decimals);
        v.dialog->setValueOne(c.set);
        EXPECT_EQ(itemOf(v.list(100)), c.shown);
        EXPECT_FLOAT_EQ(v.dialog->getValueOne(), c.stored);
    }

    // A new range clamps the number already there.
    ValueRig v(rig);
    // 50 passes here because the initial range is so wide; the narrower range then has to pull it
    // down to 10.
    v.dialog->setValueOne(50.0f);
    v.dialog->setValueOneRange(0.0f, 10.0f, 0);
    EXPECT_EQ(itemOf(v.list(100)), "10");
    EXPECT_EQ(v.dialog->getValueOne(), 10.0f);
}

// Typed texts, committed by Return or taken by Ok, against the number the
// responder reads.
TEST(DialogWithValues, TypedTexts)
{
    // A text without a number counts as 0 and is then clamped, so "abc" gives 0 in -10 to 10 but 5
    // in 5 to 10. "nan" must end the same way, although a NaN compares false with both bounds and
    // would slip through a simple clamp. Overflow and infinity land on the nearer end of the
    // range, and "7x" keeps its leading number. 12345678 is below 2^24, so a float holds it
    // exactly.
    struct Case
    {
        const char* typed;
        float start, end;
        int decimals;
        float expected;
    } const cases[] = {
        {"abc", -10.0f, 10.0f, 0, 0.0f},        {"abc", 5.0f, 10.0f, 0, 5.0f},
        {"nan", -10.0f, 10.0f, 0, 0.0f},        {"nan", 5.0f, 10.0f, 0, 5.0f},
        {"-nan", -10.0f, 10.0f, 0, 0.0f},       {"1e50", 0.0f, 100.0f, 0, 100.0f},
        {"inf", -1.0f, 1.0f, 0, 1.0f},          {"-inf", -1.0f, 1.0f, 0, -1.0f},
        {"-1e50", -2147483648.0f, 2147483648.0f, 0, -2147483648.0f},
        {"-3.5", -10.0f, 10.0f, 1, -3.5f},      {"7x", 0.0f, 100.0f, 0, 7.0f},
        // Eight characters at most: the ninth is not taken.
        {"123456789", 0.0f, 1e9f, 0, 12345678.0f},
    };
    TrackerRig rig;
    // The two ways differ in who commits the text: Return does it in the field, while a click on
    // Ok finds the edit still open and has to take it along.
    for (bool withReturn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (withReturn ? " Return" : " Ok"));
            ValueRig v(rig, DialogWithValues::ValueStyleOneValue);
            v.dialog->setValueOneRange(c.start, c.end, c.decimals);
            v.dialog->show(true);
            v.retype(c.typed);
            if (withReturn) {
                // The first Return commits the text, the second is Ok.
                pressKey(v.rig.input, VK_RETURN);
                // After the first Return the field is closed, but the dialog must still be up and
                // the responder not yet called.
                EXPECT_FALSE(v.list(100)->isEditing());
                EXPECT_TRUE(v.responder.actions.empty());
                EXPECT_EQ(v.rig.screen.getModalControl(), v.frame());
                pressKey(v.rig.input, VK_RETURN);
            } else {
                v.click(31000);
            }
            // Exactly one answer is allowed; an "okay" already sent by the committing Return would
            // make two.
            ASSERT_EQ(v.responder.actions, std::vector<std::string>{"okay"});
            EXPECT_FALSE(std::isnan(v.answeredOne));
            EXPECT_FLOAT_EQ(v.answeredOne, c.expected);
            EXPECT_EQ(v.rig.screen.getModalControl(), nullptr);
        }
    }
}

TEST(DialogWithValues, StepsStopAtTheRangeEnds)
{
    {
        TrackerRig rig;
        ValueRig v(rig);
        v.dialog->setValueOneRange(0.0f, 100.0f, 3);
        v.dialog->setValueOneIncreaseStep(0.01f);
        // One step from here would reach 100.005, so the click has to stop at 100 exactly, and the
        // next click must not move it.
        v.dialog->setValueOne(99.995f);
        v.dialog->show(true);
        v.click(101);
        EXPECT_EQ(v.dialog->getValueOne(), 100.0f);
        EXPECT_EQ(itemOf(v.list(100)), "100.000");
        v.click(101);
        EXPECT_EQ(v.dialog->getValueOne(), 100.0f);
    }
    {
        // Held, "-" repeats its step down to the range start and stays.
        TrackerRig rig;
        ValueRig v(rig);
        v.dialog->setValueOneRange(0.0f, 100.0f, 0);
        v.dialog->setValueOne(5.0f);
        v.dialog->show(true);
        // Four steps of 1 take the number from 5 to 1.
        v.rig.hold(inFrame(v.frame(), 102), 28);
        EXPECT_EQ(v.dialog->getValueOne(), 1.0f) << "a press and three repeats";
        // A single step reaches 0; the remaining repeats of this longer hold test the stop at the
        // lower end.
        v.rig.hold(inFrame(v.frame(), 102), 26 + 20);
        EXPECT_EQ(v.dialog->getValueOne(), 0.0f);
        EXPECT_EQ(itemOf(v.list(100)), "0");
    }
    {
        // The second row's buttons step the second number only.
        TrackerRig rig;
        ValueRig v(rig, DialogWithValues::ValueStyleTwoValues);
        v.dialog->setValueTwoRange(-3.0f, 3.0f, 1);
        v.dialog->setValueTwoIncreaseStep(0.5f);
        v.dialog->show(true);
        // Two steps of 0.5 down from the initial 0 give -1.0.
        v.click(202);
        v.click(202);
        EXPECT_EQ(v.dialog->getValueTwo(), -1.0f);
        // The first number must stay untouched, as both rows have buttons of the same kind.
        EXPECT_EQ(v.dialog->getValueOne(), 0.0f);
        EXPECT_EQ(itemOf(v.list(200)), "-1.0");
        v.click(201);
        EXPECT_EQ(itemOf(v.list(200)), "-0.5");
    }
}

TEST(DialogWithValues, TabMovesTheEditingBetweenTheFields)
{
    TrackerRig rig;
    ValueRig v(rig, DialogWithValues::ValueStyleTwoValues);
    v.dialog->setValueOneRange(0.0f, 100.0f, 0);
    v.dialog->setValueTwoRange(0.0f, 100.0f, 0);
    v.dialog->show(true);
    v.retype("12");
    // Tab both commits the text and hands the editing over, so the next retype reaches field 200
    // without a click.
    pressKey(v.rig.input, VK_TAB);
    EXPECT_EQ(v.dialog->getValueOne(), 12.0f) << "Tab commits the first field";
    EXPECT_FALSE(v.list(100)->isEditing());
    EXPECT_TRUE(v.list(200)->isEditing());
    EXPECT_EQ(v.frame()->getFocusedControl(), v.list(200));
    v.retype("34");
    // From the last field Tab wraps round to the first.
    pressKey(v.rig.input, VK_TAB);
    EXPECT_EQ(v.dialog->getValueTwo(), 34.0f);
    EXPECT_TRUE(v.list(100)->isEditing());
    EXPECT_EQ(v.frame()->getFocusedControl(), v.list(100));
    v.retype("56");
    // The first field is being edited for the second time, so Ok must replace the committed 12
    // with 56 and leave the 34 of the other field alone.
    v.click(31000);
    EXPECT_EQ(v.answeredOne, 56.0f);
    EXPECT_EQ(v.answeredTwo, 34.0f);
}

TEST(DialogWithValues, CancelKeepsTheOldNumbers)
{
    {
        TrackerRig rig;
        ValueRig v(rig);
        v.dialog->setValueOneRange(0.0f, 100.0f, 0);
        v.dialog->setValueOne(5.0f);
        v.dialog->show(true);
        // The 77 is never committed; it exists only as text in the open field when Cancel is
        // clicked.
        v.retype("77");
        v.click(31002);
        EXPECT_EQ(v.responder.actions, std::vector<std::string>{"cancel"});
        EXPECT_EQ(v.dialog->getValueOne(), 5.0f);
        EXPECT_EQ(v.rig.screen.getModalControl(), nullptr);
    }
    {
        // Escape first drops the edit in the field, then cancels.
        TrackerRig rig;
        ValueRig v(rig);
        v.dialog->setValueOne(5.0f);
        v.dialog->show(true);
        v.retype("77");
        // The field takes the first Escape: its text goes back to the stored 5 and no action is
        // sent. Only with no edit open does the key reach the dialog.
        pressKey(v.rig.input, VK_ESCAPE);
        EXPECT_TRUE(v.responder.actions.empty());
        EXPECT_EQ(itemOf(v.list(100)), "5");
        pressKey(v.rig.input, VK_ESCAPE);
        EXPECT_EQ(v.responder.actions, std::vector<std::string>{"cancel"});
        EXPECT_EQ(v.dialog->getValueOne(), 5.0f);
    }
}

TEST(DialogWithValues, TheKeypadTypesIntoTheField)
{
    TrackerRig rig;
    ValueRig v(rig);
    v.dialog->setValueOneRange(-100.0f, 100.0f, 2);
    v.dialog->show(true);
    EXPECT_EQ(itemOf(v.list(100)), "0.00");
    // One "Back" for each of the four characters of "0.00", with the cursor at the end when the
    // edit opens.
    for (int i = 0; i < 4; i++)
        v.click(1016); // Back
    // An empty text is allowed while editing; nothing puts a 0 back in.
    EXPECT_EQ(itemOf(v.list(100)), "");
    for (kw_int32 key : {1011, 1000, 1001, 1004}) // "-", "1", "2", "5"
        v.click(key);
    // The raw text is shown here: neither the two decimals nor the lower limit of -100 is applied
    // before the commit.
    EXPECT_EQ(itemOf(v.list(100)), "-125");
    // "<" then ".": the point goes in before the 5, nothing is deleted.
    v.click(1013);
    v.click(1012);
    EXPECT_EQ(itemOf(v.list(100)), "-12.5");
    // "<" twice, "Del" takes the 2, ">" and "9" after the point.
    v.click(1013);
    v.click(1013);
    // With | as the cursor, the two "<" lead from "-12.|5" to "-1|2.5". "Del" removes the
    // character to the right, giving "-1|.5"; ">" makes it "-1.|5" and the 9 then goes in before
    // the 5.
    v.click(1015);
    v.click(1014);
    v.click(1008);
    EXPECT_EQ(itemOf(v.list(100)), "-1.95");
    v.click(31000);
    EXPECT_FLOAT_EQ(v.answeredOne, -1.95f);
    EXPECT_EQ(itemOf(v.list(100)), "-1.95");
}

// A click into either field edits that field: the digits typed go there,
// the field left keeps what was typed into it, and Tab goes on from the
// field clicked. Each row clicks into the fields in its order, typing a
// number after each click.
TEST(DialogWithValues, AClickIntoAFieldEditsIt)
{
    // Both numbers start at 1, so a field that no row types into is expected to answer 1.
    const struct
    {
        const char* what;
        std::vector<std::pair<kw_int32, std::string>> clicks; // field, then typed
        float one, two;
    } rows[] = {
        {"the second field alone", {{200, "0.5"}}, 1.0f, 0.5f},
        {"the second, then the first", {{200, "7"}, {100, "3"}}, 3.0f, 7.0f},
        {"the first where it edits already, then the second", {{100, "4"}, {200, "8.25"}}, 4.0f, 8.25f},
        {"the second twice", {{200, "9"}, {200, "6"}}, 1.0f, 6.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own application and dialog, so neither an open edit nor the focus
        // carries over from the row before.
        TrackerRig rig;
        ValueRig v(rig, DialogWithValues::ValueStyleTwoValues);
        v.dialog->setValueOneRange(0.0f, 100.0f, 2);
        v.dialog->setValueTwoRange(0.0f, 100.0f, 2);
        v.dialog->setValueOne(1.0f);
        v.dialog->setValueTwo(1.0f);
        v.dialog->show(true);
        for (const auto& click : row.clicks) {
            v.click(click.first);
            // Only one of the two fields may be in edit at a time, so the other one is checked
            // after every click as well.
            const kw_int32 other = click.first == 100 ? 200 : 100;
            EXPECT_TRUE(v.list(click.first)->isEditing()) << click.first;
            EXPECT_FALSE(v.list(other)->isEditing()) << other;
            EXPECT_EQ(v.frame()->getFocusedControl(), v.list(click.first));
            // The cursor stands where the click was.
            pressKey(v.rig.input, VK_END);
            v.retype(click.second);
            // The text is compared as typed, "7" and not "7.00", since the decimals are applied
            // only on commit.
            EXPECT_EQ(itemOf(v.list(click.first)), click.second);
        }
        // Ok takes the text of the field still open; the number in the other one must have been
        // stored when the click left it.
        v.click(31000);
        EXPECT_EQ(v.answeredOne, row.one);
        EXPECT_EQ(v.answeredTwo, row.two);
    }

    // Tab goes on from the field clicked.
    TrackerRig rig;
    ValueRig v(rig, DialogWithValues::ValueStyleTwoValues);
    v.dialog->show(true);
    v.click(200);
    pressKey(v.rig.input, VK_END);
    v.retype("5");
    // If Tab still counted from the first field, the editing would end up in field 200 instead of
    // field 100.
    pressKey(v.rig.input, VK_TAB);
    EXPECT_EQ(v.dialog->getValueTwo(), 5.0f);
    EXPECT_TRUE(v.list(100)->isEditing());
    EXPECT_FALSE(v.list(200)->isEditing());
    EXPECT_EQ(v.frame()->getFocusedControl(), v.list(100));
}

} // namespace
