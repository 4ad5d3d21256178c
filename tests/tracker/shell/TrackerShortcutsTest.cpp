// Keys raised on the screen as the platform raises them, through the
// Tracker's shortcut processing: message boxes answering Return and Escape,
// the keys of both layouts that go to the lists, and the edit-mode switch.
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "shell/KwKeyBindings.h"
#include "shell/TrackerControlIDs.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zt_test;

namespace {

// Each test starts a fresh TrackerRig, brings the Tracker into a known state, raises keys and then
// looks at two things: what the key did, and the ID the key's event was left with. An ID of evNone
// means the key was swallowed, evKeyPress that it was passed on. pressKey holds the modifiers
// through a Held while it sends the press and the release. For the box tests showBox puts a modal
// box on the screen whose controls report to a RecordingListener, and commands turns that record
// into the button IDs clicked.
struct Held
{
    // The parameter hides the member of the same name, so the body needs this->bits to pass on the
    // converted value.
    explicit Held(kw_uint32 bits) : bits(static_cast<KeyModifiers>(bits)) { setKeyModifier(this->bits); }
    // Clears just the bits this object set. The modifier state lies outside the rig, so bits left
    // set would reach the keys that follow.
    ~Held() { clearKeyModifier(bits); }
    KeyModifiers bits;
};

// One key press as the platform raises it; the event as the screen left it.
EEventDescriptor pressKey(TrackerRig& rig, kw_uint16 key, kw_uint32 modifiers = 0, kw_uint16 scan = 0)
{
    // Lives until the function returns, so the modifiers are down for the press and for the
    // release.
    Held held(modifiers);
    const KwKeyData data = {key, scan, 0};
    KwEvent down(evKeyPress, &data, sizeof(data));
    rig.screen.raiseEvent(&down);
    // The screen gets a pointer to the event and may change it, so the ID is read after
    // raiseEvent, not taken from what was sent.
    const EEventDescriptor left = down.getID();
    KwEvent up(evKeyRelease, &data, sizeof(data));
    rig.screen.raiseEvent(&up);
    return left;
}

// A modal box with the given buttons, each reporting to the recorder.
KwMessageBoxContainer* showBox(TrackerRig& rig, RecordingListener& answers, const std::vector<kw_int32>& ids,
                               bool withEditedList = false)
{
    // The caller gets the box and has to take it off the screen before deleting it, as the screen
    // keeps it as its modal control until then.
    KwMessageBoxContainer* box =
        new KwMessageBoxContainer(30000, &rig.screen, &answers, KwPoint(20, 60), KwSize(280, 80), "Test");
    // Buttons are 60 wide and start 65 apart: three of them lie at 30, 95 and 160 and end at 220,
    // inside the box, which spans 20 to 300. They are added in the order of ids, which lets a case
    // test that this order does not matter.
    kw_int32 x = 30;
    for (kw_int32 id : ids) {
        box->addControl(new KwButton(id, &rig.screen, &answers, KwPoint(x, 110), KwSize(60, 11)));
        x += 65;
    }
    if (withEditedList) {
        KwListBox* field = new KwListBox(5, &rig.screen, &answers, KwPoint(30, 90), KwSize(200, 12), true, true, false, false);
        // The item has to be there before the cursor can be placed at the end of its text.
        field->addItem("name");
        box->addControl(field);
        field->placeCursorAtEnd();
    }
    rig.screen.setModalControl(box, false);
    return box;
}

// Keeps the order of the clicks and skips other kinds of event. The cast is unchecked and relies
// on each evCommand coming from a control, which holds as long as the listener is given only to
// the box and what is in it.
std::vector<kw_int32> commands(const RecordingListener& answers)
{
    std::vector<kw_int32> ids;
    for (const RecordedEvent& e : answers.events)
        if (e.id == evCommand)
            ids.push_back(static_cast<KwControl*>(e.sender)->getID());
    return ids;
}

} // namespace

// Return clicks 31000 and does nothing where that button is absent. Escape clicks 31002 if the box
// has it, even when 31001 was added first, and falls back to 31001 otherwise. A key that finds no
// button leaves the record empty.
TEST(TrackerShortcuts, MessageBoxesAnswerReturnAndEscape)
{
    struct Case
    {
        const char* name;
        std::vector<kw_int32> buttons;
        kw_uint16 key;
        std::vector<kw_int32> clicked;
    };
    const Case cases[] = {
        {"yes/no, Return", {31000, 31002}, VK_RETURN, {31000}},
        {"yes/no, Escape", {31000, 31002}, VK_ESCAPE, {31002}},
        {"yes/no/cancel, Escape is Cancel", {31000, 31001, 31002}, VK_ESCAPE, {31002}},
        {"cancel before no", {31002, 31001}, VK_ESCAPE, {31002}},
        {"only a No", {31000, 31001}, VK_ESCAPE, {31001}},
        {"no Yes", {31001}, VK_RETURN, {}},
        {"other keys", {31000, 31002}, 'A', {}},
    };
    for (const Case& c : cases) {
        TrackerRig rig;
        RecordingListener answers;
        KwMessageBoxContainer* box = showBox(rig, answers, c.buttons);
        // Raised by hand instead of through pressKey, so the clicks recorded come from the press
        // alone, with no release after it.
        const KwKeyData data = {c.key, 0, 0};
        KwEvent down(evKeyPress, &data, sizeof(data));
        rig.screen.raiseEvent(&down);
        // Comparing the whole list also catches a button that was clicked twice, or a second
        // button clicked along with the right one.
        EXPECT_EQ(commands(answers), c.clicked) << c.name;
        // An answered key is swallowed: it must not act again elsewhere.
        if (!c.clicked.empty()) {
            EXPECT_EQ(down.getID(), evNone) << c.name;
        }
        // The box leaves the screen first, so that the screen does not hold a pointer to a deleted
        // control.
        rig.screen.setModalControl(nullptr, false);
        delete box;
    }
}

TEST(TrackerShortcuts, AListBeingEditedInABoxKeepsItsKeys)
{
    TrackerRig rig;
    RecordingListener answers;
    KwMessageBoxContainer* box = showBox(rig, answers, {31000, 31002}, true);
    const KwKeyData data = {VK_RETURN, 28, 0};
    KwEvent down(evKeyPress, &data, sizeof(data));
    // Called directly, not through the screen, because the return value matters here: it is true
    // although no button was clicked and the event keeps its ID, which leaves Return to the list.
    EXPECT_TRUE(rig.tracker->processMessageBoxShortcuts(&down));
    EXPECT_TRUE(commands(answers).empty());
    EXPECT_EQ(down.getID(), evKeyPress);
    rig.screen.setModalControl(nullptr, false);
    delete box;
}

TEST(TrackerShortcuts, TheShellsYesNoBoxClosesOnEscape)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4711, "Really?", Tracker::MessageBoxYesNo);
    ASSERT_NE(rig.screen.getModalControl(), nullptr);
    EXPECT_EQ(pressKey(rig, VK_ESCAPE), evNone);
    // Both Escapes come back as evNone, so only this check between them shows that the first one
    // went to the box and closed it.
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    // With the box gone the next Escape is the own layout's Stop again.
    EXPECT_EQ(pressKey(rig, VK_ESCAPE), evNone);
}

TEST(TrackerShortcuts, OwnLayoutSpaceMovesTheFocusAndFunctionKeysPassOn)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    ASSERT_EQ(t.editMode, EditModeZarvoTracker);
    // Starts with no focus at all, so the first Space has to bring it to the grid and the second
    // moves it on to the list.
    rig.screen.setFocus(nullptr, false);
    // Space gives the grid the focus, and from the grid to the list.
    EXPECT_EQ(pressKey(rig, VK_SPACE), evNone);
    EXPECT_TRUE(rig.screen.hasFocus(t.patternEditorControl));
    EXPECT_EQ(pressKey(rig, VK_SPACE), evNone);
    EXPECT_TRUE(rig.screen.hasFocus(t.listBoxInstruments));
    // F5 without modifiers is no binding: the grid takes it from anywhere
    // (the octave) and leaves it to the focused list as well.
    EXPECT_EQ(pressKey(rig, VK_F1 + 4), evKeyPress);
    // The function key's number is the octave: VK_F1 + 4 is F5 and gives 5, VK_F1 + 2 is F3 and
    // gives 3. The focus is on the instrument list by now.
    EXPECT_EQ(t.getPatternEditor()->getCurrentOctave(), 5);
    EXPECT_EQ(pressKey(rig, VK_F1 + 2), evKeyPress);
    EXPECT_EQ(t.getPatternEditor()->getCurrentOctave(), 3);
    // A letter without a binding and without modifiers is not swallowed
    // here; with Ctrl it does nothing at all.
    EXPECT_EQ(pressKey(rig, 'K', 0, 37), evKeyPress);
    EXPECT_EQ(pressKey(rig, 'K', ModCtrl, 37), evKeyPress);
}

TEST(TrackerShortcuts, FastTrackerKeysGoToTheLists)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    t.switchEditMode(EditModeFastTracker);
    // Compares pointers: the Tracker switches between whole binding sets and does not rewrite one.
    ASSERT_EQ(t.currentKeyBindings, t.fasttrackerKeyBindings);
    ModuleEditor* doc = t.moduleEditor;
    doc->insertNewOrderPosition(0);
    doc->insertNewOrderPosition(0);
    // The order positions were inserted in the document, and the list box has to be brought up to
    // date before its items are counted or stepped through.
    t.updateSongInfo(false);
    ASSERT_GE(t.listBoxOrders->getNumItems(), 3);

    // Steps are measured from the index found, so the start selection is not fixed here, but an
    // entry after it must exist.
    const kw_int32 instrument = t.listBoxInstruments->getSelectedIndex();
    EXPECT_EQ(pressKey(rig, VK_DOWN, ModShift), evNone);
    EXPECT_EQ(t.listBoxInstruments->getSelectedIndex(), instrument + 1);
    EXPECT_EQ(pressKey(rig, VK_UP, ModShift), evNone);
    EXPECT_EQ(t.listBoxInstruments->getSelectedIndex(), instrument);

    const kw_int32 sample = t.listBoxSamples->getSelectedIndex();
    EXPECT_EQ(pressKey(rig, VK_DOWN, ModCtrl | ModShift), evNone);
    EXPECT_EQ(t.listBoxSamples->getSelectedIndex(), sample + 1);

    const kw_int32 order = t.listBoxOrders->getSelectedIndex();
    EXPECT_EQ(pressKey(rig, VK_RIGHT, ModShift), evNone);
    EXPECT_EQ(t.listBoxOrders->getSelectedIndex(), order + 1);
    EXPECT_EQ(pressKey(rig, VK_LEFT, ModShift), evNone);
    EXPECT_EQ(t.listBoxOrders->getSelectedIndex(), order);

    // With Ctrl the same arrow keys step the document's pattern, where Shift stepped the order
    // list.
    const kw_int32 pattern = doc->currentPatternIndex;
    EXPECT_EQ(pressKey(rig, VK_RIGHT, ModCtrl), evNone);
    EXPECT_EQ(doc->currentPatternIndex, pattern + 1);
    EXPECT_EQ(pressKey(rig, VK_LEFT, ModCtrl), evNone);
    EXPECT_EQ(doc->currentPatternIndex, pattern);

    // Back in the own layout the instrument list has the focus.
    t.switchEditMode(EditModeZarvoTracker);
    EXPECT_EQ(t.currentKeyBindings, t.ownKeyBindings);
    EXPECT_TRUE(rig.screen.hasFocus(t.listBoxInstruments));
}

TEST(TrackerShortcuts, OrderAndInstrumentSteppingWraps)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    t.moduleEditor->insertNewOrderPosition(0);
    t.moduleEditor->insertNewOrderPosition(0);
    t.updateSongInfo(false);
    // With three orders last is 2, and the selection goes 2, 2, 0, 2, 1: the argument false stops
    // at the end of the list, true goes round it in either direction.
    const kw_int32 last = t.listBoxOrders->getNumItems() - 1;
    t.setOrderListIndex(last);
    t.selectNextOrder(false);
    EXPECT_EQ(t.listBoxOrders->getSelectedIndex(), last);
    t.selectNextOrder(true);
    EXPECT_EQ(t.listBoxOrders->getSelectedIndex(), 0);
    t.selectPreviousOrder(true);
    EXPECT_EQ(t.listBoxOrders->getSelectedIndex(), last);
    t.selectPreviousOrder(false);
    EXPECT_EQ(t.listBoxOrders->getSelectedIndex(), last - 1);

    const kw_int32 instrument = t.listBoxInstruments->getSelectedIndex();
    t.selectNextInstrument();
    EXPECT_EQ(t.listBoxInstruments->getSelectedIndex(), instrument + 1);
    t.selectPreviousInstrument();
    EXPECT_EQ(t.listBoxInstruments->getSelectedIndex(), instrument);
}

namespace {

// Pixels of a list's first row in the given colour.
int firstRowPixels(TrackerRig& rig, const KwListBox* list, const KwColor& colour)
{
    // Reads six pixel lines, y + 2 to y + 7, and leaves out two pixels at the left and right
    // edges. Text drawn over the bar lowers the count, so callers can only ask for zero or more
    // than zero. The selected item has to be in the first row.
    const KwPoint p = list->getLocation();
    int n = 0;
    for (kw_int32 y = p.y + 2; y < p.y + 8; y++)
        for (kw_int32 x = p.x + 2; x < p.x + list->getSize().width - 2; x++)
            n += rig.device.getPixel(x, y) == colour;
    return n;
}

} // namespace

TEST(TrackerShortcuts, OnlyTheOwnLayoutDimsTheSelectionOfAnUnfocusedList)
{
    TrackerRig rig;
    FrameDumpOnFailure dump(rig.device);
    Tracker& t = *rig.tracker;
    ASSERT_NE(t.patternEditorControl, nullptr);
    const KwColor& bright = KwUIConfig::color(KwUIConfig::ColorSelection);
    const KwColor& grey = KwUIConfig::color(KwUIConfig::ColorGrayedOutSelection);
    // Half of each component, rounded down, so 255 becomes 127. This is the colour looked for on
    // an unfocused list's selection in the own layout.
    const KwColor dim(grey.r / 2, grey.g / 2, grey.b / 2);

    // The sample list comes into view in the instrument list's place.
    struct Case
    {
        kw_int32 page;
        bool flip;
        KwListBox* list;
    } cases[] = {{ButtonPageInstruments, false, t.listBoxInstruments},
                 {ButtonPageInstruments, true, t.listBoxSamples},
                 {ButtonPageSong, false, t.listBoxOrders}};
    // The own layout comes round a second time to show that the dimming returns after the other
    // layout was in use.
    for (EditModes mode : {EditModeZarvoTracker, EditModeFastTracker, EditModeZarvoTracker}) {
        t.switchEditMode(mode);
        for (const Case& c : cases) {
            rig.click(ContainerTabBar, c.page);
            if (c.flip)
                t.flipInstrumentListBoxes();
            // Set after the tab click and the flip, so that the grid has the focus when the lists
            // are painted. The pixels are read from that paint.
            rig.screen.setFocus(t.patternEditorControl, false);
            rig.screen.paint();
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", list " << c.list->getID());
            // A hidden list would have the pixels of whatever lies in its place counted, so the
            // case ends here.
            ASSERT_TRUE(c.list->isVisible());
            if (mode == EditModeZarvoTracker) {
                EXPECT_GT(firstRowPixels(rig, c.list, dim), 0);
                EXPECT_EQ(firstRowPixels(rig, c.list, bright), 0);
            } else {
                EXPECT_EQ(firstRowPixels(rig, c.list, dim), 0);
                EXPECT_GT(firstRowPixels(rig, c.list, bright), 0);
            }
            // Flips back, so the next case and the next mode find the instrument list in its place
            // again.
            if (c.flip)
                t.flipInstrumentListBoxes();
        }
    }
}
