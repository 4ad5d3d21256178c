// The application's message boxes and the remap box: geometry, buttons,
// answers through the router, and a box replaced from its own button.

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwUIConfig.h"
#include "dialogs/DialogResponder.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "support/TrackerRig.h"
#include "TestSections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;

namespace {

// The cast is unchecked, so it holds as long as the modal control is a message box container. With
// nothing modal the null passes through the cast, and callers compare the result with nullptr.
KwMessageBoxContainer* modalBox(TrackerRig& rig)
{
    return static_cast<KwMessageBoxContainer*>(rig.screen.getModalControl());
}

// Looks the ID up in whatever box is modal at the time of the call. After a box has been replaced,
// the same ID therefore gives the new box's control. Null can mean no modal box or no control with
// that ID, so a check that a button is absent needs the box known to be open.
KwControl* inBox(TrackerRig& rig, kw_int32 id)
{
    KwMessageBoxContainer* box = modalBox(rig);
    return box != nullptr ? box->getControlByID(id) : nullptr;
}

TEST(MessageBoxes, TheOkayBoxAt320)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4711, "Nothing to do.", Tracker::MessageBoxOkay, true);
    KwMessageBoxContainer* box = modalBox(rig);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box, rig.tracker->messageBoxContainer);
    EXPECT_EQ(box->getID(), 4711);
    // The box is centred on the 320x240 screen: (320 - 290) / 2 = 15 and (240 - 74) / 2 = 83.
    // KwRect takes the two corners, not a corner and a size.
    EXPECT_EQ(TrackerRig::rectOf(box), KwRect(15, 83, 15 + 290, 83 + 74));
    EXPECT_STREQ(box->getCaption().getStrBuffer(), "System request");
    KwStaticText* line = static_cast<KwStaticText*>(inBox(rig, 1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getLocation().y, 111);
    // The line is centred by its text: 14 characters of 8 pixels are 112, half of that is 56, and
    // 160 - 56 = 104.
    EXPECT_EQ(line->getLocation().x, 160 - 14 * 8 / 2);
    KwButton* okay = static_cast<KwButton*>(inBox(rig, 31000));
    ASSERT_NE(okay, nullptr);
    // A lone button of width 60 is centred, 160 - 30 = 130, and stands 26 pixels above the lower
    // edge of the box: 83 + 74 - 26 = 131.
    EXPECT_EQ(okay->getLocation(), KwPoint(130, 131));
    EXPECT_EQ(okay->getSize(), KwSize(60, 11));
    EXPECT_STREQ(okay->getText().getStrBuffer(), "Okay");
    EXPECT_EQ(inBox(rig, 31001), nullptr);

    // Its answer closes it.
    rig.click(okay);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
}

TEST(MessageBoxes, AThreeLineBoxSizesItself)
{
    TrackerRig rig;
    // A width and height of -1 leave the size to the box: it takes the usual 290 pixels and grows
    // in height with the three lines.
    rig.tracker->showMessageBoxSized(4712, "one\ntwo\nthree", Tracker::MessageBoxYesNoCancel, -1, -1, true);
    KwMessageBoxContainer* box = modalBox(rig);
    ASSERT_NE(box, nullptr);
    // Three lines need 12 * 3 + 62 = 98 pixels, and 120 - 98 / 2 = 71 keeps the box centred.
    EXPECT_EQ(TrackerRig::rectOf(box), KwRect(15, 71, 15 + 290, 71 + 98));
    // Text lines carry the IDs 1, 2, 3 from the top. The first lies 28 pixels below the box's
    // upper edge, 71 + 28 = 99, and the others follow 12 pixels apart at 111 and 123.
    for (kw_int32 i = 1; i <= 3; i++)
        EXPECT_EQ(inBox(rig, i)->getLocation().y, 99 + 12 * (i - 1)) << i;
    // Button IDs count from the left, 70 pixels apart, so the middle one stands where a lone Okay
    // would. All share the row 71 + 98 - 26 = 143.
    const struct
    {
        kw_int32 id;
        kw_int32 x;
        const char* caption;
    } buttons[] = {{31000, 60, "Yes"}, {31001, 130, "No"}, {31002, 200, "Cancel"}};
    for (const auto& b : buttons) {
        KwButton* button = static_cast<KwButton*>(inBox(rig, b.id));
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->getLocation(), KwPoint(b.x, 143)) << b.id;
        EXPECT_STREQ(button->getText().getStrBuffer(), b.caption);
    }
}

TEST(MessageBoxes, TheYesNoBoxAndABoxWithoutButtons)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4713, "Sure?", Tracker::MessageBoxYesNo, false);
    // Two buttons leave a gap of 10 pixels around the centre: the first runs from 95 to 155, the
    // second starts at 165.
    EXPECT_EQ(inBox(rig, 31000)->getLocation(), KwPoint(160 - 65, 131));
    EXPECT_EQ(inBox(rig, 31001)->getLocation(), KwPoint(160 + 5, 131));
    EXPECT_EQ(inBox(rig, 31002), nullptr);

    // A type of 9 gets no buttons, yet the box still opens. It also takes the place of box 4713,
    // which was never answered.
    rig.tracker->showMessageBox(4714, "Working...", static_cast<Tracker::MessageBoxTypes>(9), false);
    EXPECT_EQ(modalBox(rig)->getID(), 4714);
    // The ID check above has shown that a box is open, so a null here does mean a missing button.
    for (kw_int32 id = 31000; id <= 31002; id++)
        EXPECT_EQ(inBox(rig, id), nullptr);
}

TEST(MessageBoxes, AtOtherSizesTheBoxStaysCentred)
{
    TrackerRig rig(640, 480);
    rig.tracker->showMessageBox(4715, "Centred", Tracker::MessageBoxOkay, true);
    // The size stays as it is at 320x240 and the position alone moves: (640 - 290) / 2 = 175 and
    // (480 - 74) / 2 = 203.
    EXPECT_EQ(TrackerRig::rectOf(modalBox(rig)), KwRect(175, 203, 175 + 290, 203 + 74));
    rig.tracker->showMessageBoxSized(4716, "Wide", Tracker::MessageBoxOkay, 400, 100, true);
    // A width and height given by the caller are kept when the text needs less: (640 - 400) / 2 =
    // 120 and (480 - 100) / 2 = 190.
    EXPECT_EQ(TrackerRig::rectOf(modalBox(rig)), KwRect(120, 190, 120 + 400, 190 + 100));
}

// No line of a box is cut at its frame or lies behind its buttons: a line
// wider than the inside of the frame is wrapped after its last space that
// fits, and the box grows to hold its lines, also where the caller gave the
// one-line height. A line that fits stays one line in the 74-pixel box.
TEST(MessageBoxes, NoLineIsCutAtTheFrameOrHiddenByTheButtons)
{
    TrackerRig rig;
    const struct
    {
        const char* text;
        // Any other value goes to showMessageBoxSized: -1 lets the box choose its 290 pixels, 318
        // is taken as given.
        kw_int32 width; // 0: showMessageBox
        // The lines expected under the IDs 1, 2 and so on. A wrapped line keeps the space it was
        // broken after, so that space counts towards its width below.
        std::vector<std::string> lines;
    } cases[] = {
        {"Play mode auto-switching is now OFF", 0, {"Play mode auto-switching is now OFF"}},
        {"Please select only within one track.", 0, {"Please select only within one ", "track."}},
        {"120:00 recorded: the song never ends", 0, {"120:00 recorded: the song never ", "ends"}},
        {"Not saved: the name is blank or begins with a dot.", 0,
         {"Not saved: the name is blank or ", "begins with a dot."}},
        {"Error while saving.\nFile might be write protected.", 0,
         {"Error while saving.", "File might be write protected."}},
        {"12345 Instruments have been remapped", -1, {"12345 Instruments have been ", "remapped"}},
        {"Song's initial tempo cannot be kept\nSave anyway?", 318,
         {"Song's initial tempo cannot be kept", "Save anyway?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both ways of opening a box must wrap alike, so the cases are split between them. The
        // boxes are not answered: each one replaces the box of the case before.
        if (c.width == 0)
            rig.tracker->showMessageBox(4717, c.text, Tracker::MessageBoxOkay, true);
        else
            rig.tracker->showMessageBoxSized(4717, c.text, Tracker::MessageBoxYesNo, c.width, -1, true);
        KwMessageBoxContainer* box = modalBox(rig);
        ASSERT_NE(box, nullptr);
        const kw_int32 width = c.width > 0 ? c.width : 290;
        // One line gives 12 + 62 = 74, two lines give 86. The count is that of the wrapped lines,
        // not of the line breaks in the text.
        const kw_int32 height = 12 * static_cast<kw_int32>(c.lines.size()) + 62;
        // For two lines in a 290-pixel box this is (15, 77); for the 318-pixel box x is 160 - 159
        // = 1.
        const KwPoint at(160 - width / 2, 120 - height / 2);
        EXPECT_EQ(TrackerRig::rectOf(box), KwRect(at.x, at.y, at.x + width, at.y + height));
        const kw_int32 buttons = inBox(rig, 31000)->getLocation().y;
        EXPECT_EQ(buttons, at.y + height - 26);
        for (size_t i = 0; i < c.lines.size(); i++) {
            KwStaticText* line = static_cast<KwStaticText*>(inBox(rig, static_cast<kw_int32>(i) + 1));
            ASSERT_NE(line, nullptr) << i;
            EXPECT_EQ(std::string(line->getText().getStrBuffer()), c.lines[i]);
            const kw_int32 x = line->getLocation().x;
            EXPECT_GE(x, at.x + 3);
            // Characters are 8 pixels wide, the shadow adds one and the frame takes 3 on either
            // side. In a 290-pixel box 284 pixels remain: 35 characters need 281 and fit, 36 need
            // 289 and are wrapped.
            EXPECT_LE(x + 8 * static_cast<kw_int32>(c.lines[i].size()) + 1, at.x + width - 3) << "the shadow too";
            EXPECT_LE(line->getLocation().y + 8, buttons);
        }
        // The ID after the last line must be free, or the wrapping has left an extra line behind.
        EXPECT_EQ(inBox(rig, static_cast<kw_int32>(c.lines.size()) + 1), nullptr);
    }
}

// A listener put in front of the Tracker on a box's button: after the answer
// it opens the next box (an error after a failed action) while the old box's
// button is still handling its release.
class ReplacingListener : public EventListenerInterface
{
public:
    explicit ReplacingListener(Tracker& t) : tracker(t) {}
    // The Tracker answers first, so the next box is opened after the old answer has been dealt
    // with. Its result is handed back unchanged, and the button sees the same return value as
    // without this listener.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override
    {
        const kw_int32 result = tracker.handleEvent(sender, event);
        // The flag limits this to the first command; a later one passes through without opening
        // another box. The test also reads it to know that the listener was reached.
        if (event->getID() == evCommand && !replaced) {
            replaced = true;
            tracker.showMessageBox(29999, "Error while loading/unknown format", Tracker::MessageBoxOkay, true);
        }
        return result;
    }
    Tracker& tracker;
    bool replaced = false;
};

TEST(MessageBoxes, ABoxReplacedFromItsOwnButton)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4717, "Load it?", Tracker::MessageBoxYesNo, true);
    // This button belongs to the box that is about to be replaced, so the pointer is not used
    // again after the click.
    KwButton* yes = static_cast<KwButton*>(inBox(rig, 31000));
    ReplacingListener replacing(*rig.tracker);
    yes->setEventListener(&replacing);
    rig.click(yes);
    ASSERT_TRUE(replacing.replaced);
    // The new box stands; the old one was freed only after the click.
    ASSERT_NE(modalBox(rig), nullptr);
    EXPECT_EQ(modalBox(rig)->getID(), 29999);
    // The new box has a 31000 of its own, so the button is looked up again instead of reusing the
    // old pointer.
    rig.click(inBox(rig, 31000));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
}

TEST(MessageBoxes, AButtonActsOnceOnCommandAndTheHighOnesOnRepeat)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4718, "Hold", Tracker::MessageBoxOkay, true);
    KwButton* okay = static_cast<KwButton*>(inBox(rig, 31000));
    KwEvent repeat(evCommandRepeat);
    // The event goes straight to the Tracker with the button as its sender, without any mouse
    // input. The box must survive this step, or the closing below would prove nothing.
    rig.tracker->handleEvent(okay, &repeat);
    EXPECT_NE(rig.screen.getModalControl(), nullptr) << "31000 answers the command only";
    // This button is never added to the box. The Tracker gets it as the sender alone, and its ID
    // is enough to close the box that is open.
    KwButton high(31012, &rig.screen, rig.tracker, KwPoint(0, 0), KwSize(10, 10));
    rig.tracker->handleEvent(&high, &repeat);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr) << "31012 answers the repeat too";
}

TEST(MessageBoxes, TheRemapBoxAt320And640)
{
    TrackerRig rig;
    // The box takes its source from this selection. Index 2 is shown to the user as instrument 3,
    // since the caption counts from one.
    rig.tracker->listBoxInstruments->setSelectedIndex(2, false, true);
    rig.tracker->initAdvEdit();
    KwMessageBoxContainer* box = modalBox(rig);
    ASSERT_NE(box, nullptr);
    // The remap box is held in a member of its own, not in messageBoxContainer like the plain
    // boxes.
    EXPECT_EQ(box, rig.tracker->instrumentChooser);
    EXPECT_EQ(box->getID(), 30004);
    EXPECT_STREQ(box->getCaption().getStrBuffer(), "Instrument remapping");
    EXPECT_EQ(TrackerRig::rectOf(box), KwRect(5, 9, 5 + 310, 9 + 222));
    KwListBox* from = static_cast<KwListBox*>(inBox(rig, 21101));
    KwListBox* to = static_cast<KwListBox*>(inBox(rig, 21102));
    EXPECT_EQ(TrackerRig::rectOf(from), KwRect(8, 41, 8 + 150, 41 + 132));
    // The lists fill the inside of the 3-pixel frame: 8 to 158, a gap of 4, then 162 to 312, where
    // the box ends at 315.
    EXPECT_EQ(TrackerRig::rectOf(to), KwRect(162, 41, 162 + 150, 41 + 132));
    EXPECT_EQ(from->getSelectedIndex(), 2);
    EXPECT_EQ(to->getSelectedIndex(), 0);
    EXPECT_EQ(from->getNumItems(), rig.tracker->listBoxInstruments->getNumItems());
    // Four buttons stand 70 pixels apart in one row; 31002, which closes the box, lies below the
    // last of them.
    EXPECT_EQ(inBox(rig, 31003)->getLocation(), KwPoint(25, 193));
    EXPECT_EQ(inBox(rig, 31004)->getLocation(), KwPoint(95, 193));
    EXPECT_EQ(inBox(rig, 31005)->getLocation(), KwPoint(165, 193));
    EXPECT_EQ(inBox(rig, 31006)->getLocation(), KwPoint(235, 193));
    EXPECT_EQ(inBox(rig, 31002)->getLocation(), KwPoint(235, 210));
    EXPECT_STREQ(static_cast<KwStaticText*>(inBox(rig, 21107))->getText().getStrBuffer(), "Remap ins. 3 to 1");
    rig.click(inBox(rig, 31002));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);

    TrackerRig wide(640, 480);
    wide.tracker->initAdvEdit();
    box = modalBox(wide);
    // On the wider screen the box grows to 480 pixels but keeps its height of 222: (640 - 480) / 2
    // = 80 and (480 - 222) / 2 = 129.
    EXPECT_EQ(TrackerRig::rectOf(box), KwRect(80, 129, 80 + 480, 129 + 222));
    EXPECT_EQ(inBox(wide, 21101)->getSize(), KwSize(235, 132));
    // The 7 is the frame of 3 pixels plus the gap of 4 between the lists.
    EXPECT_EQ(inBox(wide, 21102)->getLocation().x, 80 + 235 + 7);
}

TEST(MessageBoxes, TheFrameFollowsTheDialogFrameFormula)
{
    for (kw_int32 bpp : {32, 16}) {
        TrackerRig rig(320, 240, bpp);
        rig.tracker->showMessageBox(4719, "Frame", Tracker::MessageBoxOkay, true);
        const KwColor c = KwUIConfig::color(KwUIConfig::ColorMessageBoxContainer);
        KwColor light = KwControl::lightColor(c), dark = KwControl::darkColor(c);
        // A 16-bit pixel keeps 5, 6 and 5 bits of red, green and blue. The masks drop the same low
        // bits from the expected colours, so the comparison can be exact.
        if (bpp == 16) {
            light = KwColor(light.r & 0xF8, light.g & 0xFC, light.b & 0xF8);
            dark = KwColor(dark.r & 0xF8, dark.g & 0xFC, dark.b & 0xF8);
        }
        EXPECT_EQ(rig.device.getPixel(15, 83), light) << bpp;
        EXPECT_EQ(rig.device.getPixel(15 + 289, 83 + 73), dark) << bpp;
        // Two pixels in from the left edge, the last column of the 3-pixel frame is dark, although
        // the outer corner on that side is light.
        EXPECT_EQ(rig.device.getPixel(17, 100), dark) << bpp;
    }
}

// A section's responder that opens the next box from its own Yes.
class ChainingResponder : public DialogResponder
{
public:
    // The next box is opened while the first answer is still being handled. The count keeps a
    // second Yes from opening yet another one.
    kw_int32 ActionOkay(KwObject*) override
    {
        answers++;
        if (section != nullptr && answers == 1)
            section->showMessageBox(2, "Second question", true);
        return 0;
    }
    // Filled in after construction, because the section is built with its responder and so must
    // come second.
    SectionAbstract* section = nullptr;
    int answers = 0;
};

class SectionWithResponder : public TestPanelSection
{
public:
    SectionWithResponder(Tracker& t, ChainingResponder* r) : TestPanelSection(t, 7600) { responder = r; }
};

TEST(MessageBoxes, ASectionsBoxReplacedFromItsOwnAnswer)
{
    TrackerRig rig(320, 240, 32, false);
    ChainingResponder* responder = new ChainingResponder();
    SectionWithResponder* section = new SectionWithResponder(*rig.tracker, responder);
    responder->section = section;
    // The section joins the list before startUp runs, which this test calls itself.
    rig.tracker->sections->add(section);
    rig.startUp();

    section->showMessageBox(1, "First question");
    KwDialogBase* first = section->getMessageBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rig.screen.getModalControl(), first->getMessageBoxContainer());
    // The section's Yes/No box answers No with 31002, and has no 31001.
    EXPECT_EQ(inBox(rig, 31001), nullptr);
    rig.click(inBox(rig, 31000));
    EXPECT_EQ(responder->answers, 1);
    KwDialogBase* second = section->getMessageBox();
    // Two different pointers show that the second question is a dialog of its own and not the
    // first one refilled.
    ASSERT_NE(second, first);
    EXPECT_EQ(rig.screen.getModalControl(), second->getMessageBoxContainer());
    EXPECT_NE(inBox(rig, 31001), nullptr) << "Yes, No and Cancel";
    rig.click(inBox(rig, 31002));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
}

} // namespace

namespace {

TEST(RemapBox, TheSongRemapCountsTheCellsAndTheLineFollowsTheLists)
{
    TrackerRig rig;
    TXMPattern* pattern = rig.tracker->moduleEditor->getPattern(0, false);
    ASSERT_NE(pattern, nullptr);
    // Cells lie row by row, channum of them to a row, so row * channum * cellSize is the first
    // channel of a row. The byte at offset 1 holds the instrument; rows 0 to 2 get instrument 2.
    const zp_uint32 cellSize = pattern->getCellSize();
    for (zp_uint32 row = 0; row < 3; row++)
        pattern->patdata[row * pattern->channum * cellSize + 1] = 2;

    rig.tracker->listBoxInstruments->setSelectedIndex(1, false, true);
    rig.tracker->initAdvEdit();
    KwListBox* to = static_cast<KwListBox*>(inBox(rig, 21102));
    // A click on its first row, then four steps down.
    rig.input.leftDown(to->getLocation().x + 20, to->getLocation().y + 3);
    rig.input.leftUp(to->getLocation().x + 20, to->getLocation().y + 3);
    ASSERT_EQ(to->getSelectedIndex(), 0);
    // From index 0 four steps lead to index 4, which the line shows as 5. The keys reach the list
    // because the click went there first.
    for (int i = 0; i < 4; i++)
        pressKey(rig.input, VK_DOWN);
    EXPECT_STREQ(static_cast<KwStaticText*>(inBox(rig, 21107))->getText().getStrBuffer(), "Remap ins. 2 to 5");

    rig.click(inBox(rig, 31005));
    // The remap box has given way to the box with the count, so the modal control is fetched
    // again.
    KwMessageBoxContainer* count = modalBox(rig);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getID(), 29999);
    EXPECT_STREQ(static_cast<KwStaticText*>(count->getControlByID(1))->getText().getStrBuffer(),
                 "3 Instruments have been remapped");
    // The stored value counts from one like the caption: list index 4 is written as 5.
    EXPECT_EQ(pattern->patdata[1], 5);
    rig.click(inBox(rig, 31000));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
}

} // namespace
