// The application's hooks for its small dialogs: the instrument chooser's
// layouts, the quit box (by button, Return and Escape, through the main
// screen's "Exit"), and a dialog in the shared slot replaced from its own
// button's handler.

#include "DialogTestSupport.h"
#include "controls/KwSeperator.h"
#include "document/ModuleEditor.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;
using namespace dialog_test;

namespace {

// Builds the copy chooser without showing it. The tracker holds the box in instrumentChooser and
// replaces it on the next call, so a returned pointer should not be used after another chooser has
// been built. The default of -1 passes no selection for that list.
KwMessageBoxContainer* copyChooser(TrackerRig& rig, kw_int32 instrument = -1, kw_int32 sample = -1)
{
    rig.tracker->initInstrumentChooser(MessageBoxChooserCopy, "Copy ins", "Copy smp", "Copy instrument/sample\xef",
                                       "Copy ins. 1 to 1", "Copy smp. 0 to 0", instrument, sample, 0);
    return rig.tracker->instrumentChooser;
}

// Edges may touch: a control that ends exactly on the box's border still counts as inside. Every
// control is walked by position, so those without a known ID, such as the separators, are covered
// too.
void expectInside(const KwMessageBoxContainer* box)
{
    const KwRect outer = rectOf(box);
    for (kw_int32 i = 0; i < box->getControls().size(); i++) {
        const KwRect r = rectOf(box->getControls().get(i));
        EXPECT_TRUE(r.x1 >= outer.x1 && r.y1 >= outer.y1 && r.x2 <= outer.x2 && r.y2 <= outer.y2)
            << "control " << box->getControls().get(i)->getID() << " at " << r.x1 << "," << r.y1 << " to " << r.x2
            << "," << r.y2;
    }
}

// Returns the texts in the order the controls stand in the box, so a comparison also fixes the
// order in which they were added.
std::vector<std::string> staticTexts(const KwMessageBoxContainer* box)
{
    std::vector<std::string> texts;
    for (kw_int32 i = 0; i < box->getControls().size(); i++)
        if (const KwStaticText* t = dynamic_cast<const KwStaticText*>(box->getControls().get(i)))
            texts.push_back(t->getText().getStrBuffer());
    return texts;
}

TEST(InstrumentChooser, OneDocumentAt320)
{
    TrackerRig rig;
    KwMessageBoxContainer* box = copyChooser(rig);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr) << "built, not shown";
    EXPECT_EQ(box->getID(), 21000);
    EXPECT_STREQ(box->getCaption().getStrBuffer(), "Copy instrument/sample\xef");
    // On the small screen the chooser takes all of the 320 by 240 pixels.
    EXPECT_EQ(rectOf(box), KwRect(0, 0, 320, 240));

    // Headings at 18 and 119, lines at 103 and 204; the lines' groups are
    // 16 + 8 + 10 characters of text plus 38 wide, centred on 160.
    expectPlaces(box, {{31012, 81, 17, 14, 10, "+"},
                       {31013, 96, 17, 14, 10, "-"},
                       {21101, 3, 28, 155, 70, nullptr},
                       {31008, 241, 17, 24, 10, "Play"},
                       {21103, 162, 28, 154, 70, nullptr},
                       {21107, 5, 103, 129, 9, nullptr},
                       {31003, 153, 101, 68, 11, "Copy ins"},
                       {31005, 231, 101, 84, 11, "Copy ins++"},
                       {31014, 65, 118, 14, 10, "+"},
                       {31015, 80, 118, 14, 10, "-"},
                       {21102, 3, 129, 155, 70, nullptr},
                       {31009, 225, 118, 24, 10, "Play"},
                       {21104, 162, 129, 154, 70, nullptr},
                       {21108, 5, 204, 129, 9, nullptr},
                       {31004, 153, 202, 68, 11, "Copy smp"},
                       {31006, 231, 202, 84, 11, "Copy smp++"},
                       {31002, 125, 223, 70, 11, "Cancel"}});
    EXPECT_EQ(staticTexts(box), (std::vector<std::string>{"From Ins:", "From Smp:", "Copy ins. 1 to 1", "To Ins:",
                                                          "To Smp:", "Copy smp. 0 to 0"}));
    // 223 + 11 = 234, which leaves 6 pixels below the Cancel button.
    EXPECT_EQ(box->getControlByID(31002)->getLocation().y + box->getControlByID(31002)->getSize().height, 234);
    expectInside(box);
    // The module list 21105 and the exchange button 31007 belong to the layout for two documents,
    // which TwoDocuments checks.
    EXPECT_EQ(box->getControlByID(21105), nullptr);
    EXPECT_EQ(box->getControlByID(31007), nullptr);

    // The separators under both lines, in the box's colour.
    std::vector<KwRect> separators;
    // Picked out by type, since the test has no ID to ask for them by.
    for (kw_int32 i = 0; i < box->getControls().size(); i++)
        if (dynamic_cast<const KwSeperator*>(box->getControls().get(i)) != nullptr)
            separators.push_back(rectOf(box->getControls().get(i)));
    // Each is 2 high, starts 12 below the top of its line (103 + 12 = 115, 204 + 12 = 216) and
    // keeps 4 pixels from both sides of the box.
    EXPECT_EQ(separators, (std::vector<KwRect>{KwRect(4, 115, 316, 117), KwRect(4, 216, 316, 218)}));

    // The lists: instruments counted from 1, samples from 0, filled from
    // the document.
    const KwListBox* instruments = static_cast<const KwListBox*>(box->getControlByID(21101));
    // The lower right list, so the number base is checked on one list from each half of the
    // chooser.
    const KwListBox* samples = static_cast<const KwListBox*>(box->getControlByID(21104));
    EXPECT_EQ(instruments->getRowNumberBase(), 1);
    EXPECT_EQ(samples->getRowNumberBase(), 0);
    EXPECT_EQ(instruments->getNumItems(), rig.tracker->moduleEditor->getModule()->header.insnum);
    // The sample list has the 16 sample places of one instrument and not the samples of the whole
    // module.
    EXPECT_EQ(samples->getNumItems(), 16);
}

TEST(InstrumentChooser, OneDocumentAt640)
{
    TrackerRig rig(640, 480);
    KwMessageBoxContainer* box = copyChooser(rig);
    // 480 wide and 380 high, centred; lists 235 and 234 wide, 140 high.
    EXPECT_EQ(rectOf(box), KwRect(80, 50, 560, 430));
    // The same plan as at 320 with half the width now 240 instead of 160: "Play" stood at 5 + 160
    // + 76 = 241 and now stands at 80 + 5 + 240 + 76 = 401. The lists keep 4 pixels between them
    // (83 + 235 = 318, then 322), and Cancel still ends 6 above the bottom edge, at 424 of 430.
    expectPlaces(box, {{21101, 83, 78, 235, 140, nullptr},
                       {21103, 322, 78, 234, 140, nullptr},
                       {31008, 80 + 5 + 240 + 76, 67, 24, 10, "Play"},
                       {21102, 83, 249, 235, 140, nullptr},
                       {21104, 322, 249, 234, 140, nullptr},
                       {21107, 80 + 240 - 155, 223, 129, 9, nullptr},
                       {31002, 285, 413, 70, 11, "Cancel"}});
    expectInside(box);
}

TEST(InstrumentChooser, TwoDocuments)
{
    TrackerRig rig;
    TabManager* tabs = rig.tracker->tabManager;
    // A second document beside the first; the program itself keeps one.
    tabs->documents.add(new TabManager::Document(tabs->createModuleEditor(), rig.tracker->playerController));
    // The chooser is built after this check, because the second document has to be there when the
    // layout is chosen.
    ASSERT_EQ(tabs->getNumTabs(), 2);
    KwMessageBoxContainer* box = copyChooser(rig);
    EXPECT_EQ(rectOf(box), KwRect(0, 0, 320, 240));
    // Module lists on the left, the instrument and sample lists stacked on
    // the right, each 70 / 2 - 6 = 29 high.
    expectPlaces(box, {{21105, 3, 28, 155, 70, nullptr},
                       {31007, 108, 17, 50, 10, "From<->To"},
                       {21101, 162, 28, 154, 29, nullptr},
                       {31012, 241, 17, 14, 10, "+"},
                       {21103, 162, 69, 154, 29, nullptr},
                       {31008, 241, 58, 24, 10, "Play"},
                       {21106, 3, 129, 155, 70, nullptr},
                       {21102, 162, 129, 154, 29, nullptr},
                       {31014, 225, 118, 14, 10, "+"},
                       {21104, 162, 170, 154, 29, nullptr},
                       {31009, 225, 159, 24, 10, "Play"},
                       {31002, 125, 223, 70, 11, "Cancel"}});
    // Two buttons share the ID 31007, so a lookup by ID cannot give both. The loop collects them
    // in their order in the box, the upper one first.
    std::vector<std::string> exchange;
    for (kw_int32 i = 0; i < box->getControls().size(); i++)
        if (box->getControls().get(i)->getID() == 31007)
            exchange.push_back(textOf(box->getControls().get(i)));
    EXPECT_EQ(exchange, (std::vector<std::string>{"From<->To", "To<->From"}));
    EXPECT_EQ(static_cast<KwListBox*>(box->getControlByID(21105))->getNumItems(), 0) << "the module lists stay empty";
    // The lists of the document's contents are filled even though no module can be picked in the
    // lists beside them.
    EXPECT_GT(static_cast<KwListBox*>(box->getControlByID(21101))->getNumItems(), 0);
    EXPECT_EQ(static_cast<KwListBox*>(box->getControlByID(21104))->getNumItems(), 16);
    expectInside(box);
}

TEST(InstrumentChooser, SelectionsAndReplacement)
{
    TrackerRig rig;
    ModuleEditor* doc = rig.tracker->moduleEditor;
    // Gives row 3, selected further down, an instrument to stand for. The loop ends because each
    // allocation raises insnum.
    while (doc->getModule()->header.insnum < 6)
        doc->allocateInstrument();

    // Negative selections leave each list its own.
    KwMessageBoxContainer* plain = copyChooser(rig);
    // Both selections are copied out at once, since the next call replaces the box they are read
    // from.
    const kw_int32 defaultInstrument = static_cast<KwListBox*>(plain->getControlByID(21101))->getSelectedIndex();
    const kw_int32 defaultSample = static_cast<KwListBox*>(plain->getControlByID(21103))->getSelectedIndex();
    EXPECT_EQ(defaultInstrument, 0);
    EXPECT_EQ(defaultSample, 0);

    // A second call leaves one chooser, with the given selections.
    KwMessageBoxContainer* box = copyChooser(rig, 3, 5);
    EXPECT_EQ(rig.tracker->instrumentChooser, box);
    EXPECT_EQ(static_cast<KwListBox*>(box->getControlByID(21101))->getSelectedIndex(), 3);
    EXPECT_EQ(static_cast<KwListBox*>(box->getControlByID(21103))->getSelectedIndex(), 5);
    // The given selections go to the two source lists; the target list keeps its first row.
    EXPECT_EQ(static_cast<KwListBox*>(box->getControlByID(21102))->getSelectedIndex(), 0);

    // The remap box shares the member: the chooser replaces it, also while
    // it is the modal control.
    rig.tracker->initAdvEdit();
    // The remap box is modal and sits in the same member, which is the state the next call has to
    // cope with.
    ASSERT_EQ(rig.screen.getModalControl(), rig.tracker->instrumentChooser);
    ASSERT_EQ(rig.tracker->instrumentChooser->getID(), 30004);
    rig.tracker->initInstrumentChooser(MessageBoxChooserSwap, "Swap ins", "Swap smp", "Swap instrument/sample\xef",
                                       "Swap ins. 1 with 1", "Swap smp. 0 with 0", -1, -1, 0);
    // The replaced box must also give up being the modal control, or the screen would go on
    // sending its input to a box that is no longer in use. The new chooser is again only built.
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    // Swap and copy choosers differ in their ID, 21001 against 21000, which lets a handler tell
    // them apart.
    EXPECT_EQ(rig.tracker->instrumentChooser->getID(), 21001);
}

TEST(InstrumentChooser, ItsButtonsReportToTheApplicationWhileModal)
{
    TrackerRig rig;
    KwMessageBoxContainer* box = copyChooser(rig);
    // The chooser comes unshown, so the test makes it modal itself before clicking in it.
    rig.screen.setModalControl(box, true);
    for (kw_int32 id : {31002, 31003, 31004, 31005, 31006, 31008, 31009, 31012, 31013, 31014, 31015}) {
        const KwControl* button = box->getControlByID(id);
        // Fatal, because the next line asks the button for its listener.
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->getEventListener(), rig.tracker) << id;
    }
    for (kw_int32 id : {21101, 21102, 21103, 21104})
        EXPECT_EQ(box->getControlByID(id)->getEventListener(), rig.tracker) << id;
    // The box needs the tracker as its listener as well as its controls do, so that both kinds of
    // event arrive in one place.
    EXPECT_EQ(box->getEventListener(), rig.tracker);
    rig.click(box->getControlByID(31002));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr) << "Cancel closes the chooser";
}

TEST(QuitBox, CaptionsAndAnswers)
{
    TrackerRig rig;
    rig.tracker->showQuitMessageBox("Quit ZarvoTracker?", nullptr, nullptr);
    KwMessageBoxContainer* box = modalFrame(rig);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), 30006);
    // The same place as the zap dialog: 290 by 74, centred on the screen.
    EXPECT_EQ(rectOf(box), KwRect(15, 83, 305, 157));
    EXPECT_EQ(staticTextOf(inFrame(box, 1)), "Quit ZarvoTracker?");
    // A null caption falls back to "Yes" or "No", each on its own, as the "Only one" box below
    // shows. The two buttons span 95 to 225, so their middle is 160, the middle of the screen.
    expectPlaces(box, {{31000, 95, 131, 60, 11, "Yes"}, {31001, 165, 131, 60, 11, "No"}});

    rig.tracker->showQuitMessageBox("Really?", "Leave", "Stay");
    // Fetched again after each call, since a new quit box takes the place of the one before.
    box = modalFrame(rig);
    EXPECT_EQ(staticTextOf(inFrame(box, 1)), "Really?");
    expectPlaces(box, {{31000, 95, 131, 60, 11, "Leave"}, {31001, 165, 131, 60, 11, "Stay"}});
    rig.tracker->showQuitMessageBox("Only one", "Go", nullptr);
    expectPlaces(modalFrame(rig), {{31000, 95, 131, 60, 11, "Go"}, {31001, 165, 131, 60, 11, "No"}});

    struct Case
    {
        const char* name;
        bool key;
        // A key code when key is set, otherwise the ID of the button to click.
        kw_int32 what;
        bool quits;
    } const cases[] = {{"Yes", false, 31000, true},
                       {"No", false, 31001, false},
                       {"Return", true, VK_RETURN, true},
                       {"Escape", true, VK_ESCAPE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that a shutdown requested by one answer cannot be mistaken
        // for the result of the next.
        TrackerRig r;
        // The main screen's "Exit" asks.
        r.click(ContainerTabBar, ButtonExit);
        ASSERT_NE(modalFrame(r), nullptr);
        ASSERT_EQ(modalFrame(r)->getID(), 30006);
        EXPECT_EQ(staticTextOf(inFrame(modalFrame(r), 1)), "Quit ZarvoTracker?");
        if (c.key)
            pressKey(r.input, static_cast<kw_uint16>(c.what));
        else
            r.click(inFrame(modalFrame(r), c.what));
        EXPECT_EQ(r.screen.getModalControl(), nullptr);
        // The quit shows as a request noted by the test's device, so the test program itself goes
        // on running.
        EXPECT_EQ(r.device.shutDownRequested, c.quits);
    }
}

TEST(QuitBox, TheExitKeyAsksOnlyWithoutAnotherBox)
{
    TrackerRig rig;
    rig.tracker->showMessageBox(4711, "Busy.", Tracker::MessageBoxOkay, true);
    KwControl* busy = rig.screen.getModalControl();
    rig.tracker->eventKeyDownBinding_ExitApplication();
    // The very same box is still modal: the key neither replaced it nor put a question over it.
    EXPECT_EQ(rig.screen.getModalControl(), busy);
    // Once the busy box is answered, the same key does ask.
    rig.click(inFrame(modalFrame(rig), 31000));
    rig.tracker->eventKeyDownBinding_ExitApplication();
    ASSERT_NE(modalFrame(rig), nullptr);
    EXPECT_EQ(modalFrame(rig)->getID(), 30006);
    // Asking alone must not request the shutdown; that takes a confirming answer.
    EXPECT_FALSE(rig.device.shutDownRequested);
}

// A responder that, from its own Okay, opens the zap dialog in the slot it
// sits in: the dialog and the responder running must live on until the
// event is over.
TEST(DialogSlot, ReplacedFromItsOwnButtonsHandler)
{
    TrackerRig rig;
    RecordingResponder* responder = new RecordingResponder();
    Tracker* tracker = rig.tracker;
    // Runs inside the click on the first dialog's own button. The tracker pointer is captured by
    // value because the function is stored in the responder and called later.
    responder->onAction = [tracker](const std::string& action, KwObject*) {
        if (action == "okay")
            tracker->showZapDialog();
    };
    responder->answer = 0;
    // The first button of a yes/no box, 31000, reports as "okay", which is what the handler above
    // waits for.
    KwDialogBase* first = new KwDialogBase(&rig.screen, responder, 99, "Next?", KwDialogBase::BoxYesNo);
    // Dialog and responder go into the slot together, so that they are also replaced together.
    rig.tracker->replaceDialog(first, responder);
    first->show(true);
    rig.click(inFrame(modalFrame(rig), 31000));
    ASSERT_NE(rig.tracker->dialog, nullptr);
    // Only the address is compared; after the replacement first must not be read through any more.
    EXPECT_NE(rig.tracker->dialog, first);
    ASSERT_NE(modalFrame(rig), nullptr);
    EXPECT_EQ(modalFrame(rig), rig.tracker->dialog->getMessageBoxContainer()) << "the zap dialog is up";
    // The Pattern button 31005 tells the zap dialog from the yes/no box, which has no such button.
    EXPECT_EQ(modalFrame(rig)->getControlByID(31005) != nullptr, true);

    // The zap dialog replaced by a second Zap from its Cancel's handler is
    // the same road; Escape closes it.
    pressKey(rig.input, VK_ESCAPE);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    // The second call finds the first dialog still modal and has to hand the modal place over to
    // its successor.
    rig.tracker->showZapDialog();
    rig.tracker->showZapDialog();
    EXPECT_EQ(modalFrame(rig), rig.tracker->dialog->getMessageBoxContainer());
}

} // namespace
