// The quick options: the play mode with or without its defaults, the three
// player options, the controls only ProTracker modes use, the keep-settings
// notice and the panning dialog working on the player at once.

#include "SettingsTestSupport.h"

#include "config/TrackerConfig.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "playback/PlayerController.h"
#include "settings/SectionQuickOptions.h"
#include "shell/SectionSwitcher.h"
#include "shell/dialogs/DialogPanning.h"
#include "support/TempFile.h"

#include <string>
#include <vector>

using namespace zt_test;

namespace {

typedef SectionQuickOptions Q;
typedef PlayerController PC;

// Puts the quick options on screen before a test body runs. The base class is constructed first,
// so the tracker and its input exist when the key is pressed. A test that wants the panel closed
// has to click Exit itself.
struct QuickRig : SettingsRig
{
    QuickRig() { pressKey('O', ModCtrl | ModAlt); }

    SectionQuickOptions& quick() const { return *tracker->sectionQuickOptions; }
    PlayerController& player() const { return *tracker->playerController; }
    KwControl* q(kw_int32 id) const { return control(Q::ContainerQuickOptions, id); }
    void clickQ(kw_int32 id) { click(Q::ContainerQuickOptions, id); }

    // Clicks a row of the radio group by position, because the rows are not controls with ids of
    // their own. The row pitch is the font's character height plus 5, so with a font 8 pixels high
    // row 2 is clicked 4 + 2 * 13 = 30 pixels below the group's top. A change to the group's
    // layout has to be followed here.
    void chooseMode(kw_int32 row)
    {
        KwRadioGroup* r = static_cast<KwRadioGroup*>(q(Q::RadioPlayMode));
        const kw_int32 y = r->getLocation().y + 4 + row * static_cast<kw_int32>(r->getFont()->getCharHeight() + 5);
        input.leftDown(r->getLocation().x + 7, y);
        input.leftUp(r->getLocation().x + 7, y);
    }

    // Asks the player, while checked() below asks the box on the panel. Tests compare the two to
    // catch a panel that has drifted from the player's state.
    bool option(PC::PlayModeOptions o) const { return player().isPlayModeOptionEnabled(o); }
    bool checked(kw_int32 id) const { return static_cast<KwCheckBox*>(q(id))->isChecked(); }

    // Collects the texts of the modal box from the ids 1 to 9, in id order, and skips ids that
    // have no control. The result is empty when nothing modal is up. The cast is unchecked, so use
    // it only on boxes whose low ids are static texts.
    std::vector<std::string> messageLines() const
    {
        std::vector<std::string> lines;
        KwControl* modal = screen.getModalControl();
        if (modal == nullptr || !modal->isContainer())
            return lines;
        for (kw_int32 id = 1; id < 10; id++)
            if (KwControl* t = static_cast<KwContainer*>(modal)->getControlByID(id))
                lines.push_back(static_cast<KwStaticText*>(t)->getText().getStrBuffer());
        return lines;
    }
};

} // namespace

TEST(QuickOptions, OpensAsThePanelAtTheBottom)
{
    QuickRig rig;
    EXPECT_TRUE(rig.shown(Q::ContainerQuickOptions));
    EXPECT_EQ(rig.control(Q::ContainerQuickOptions)->getLocation(), KwPoint(0, 240 - 118));
    // Compares addresses: the switcher must hold the tracker's own section, not merely one of the
    // same kind.
    EXPECT_EQ(rig.tracker->sectionSwitcher->getCurrentUpperSection(), &rig.quick());
    rig.clickQ(Q::ButtonExit);
    EXPECT_FALSE(rig.shown(Q::ContainerQuickOptions));
}

TEST(QuickOptions, PlayModesWithAndWithoutTheirDefaults)
{
    // The row is the position in the radio group: 0 is FastTracker 2, 1 ProTracker 2 and 2
    // ProTracker 3. Without keep, the three options must take the mode's defaults. The ProTracker
    // controls follow the mode in both halves of the table, so keeping settings must not affect
    // whether they are enabled.
    const struct
    {
        kw_int32 row;
        bool keep;
        PC::PlayModes mode;
        bool allow8xx, allowE8x, pitchLimit;
        bool proTrackerControls;
    } cases[] = {
        {1, false, PC::PlayModeProTracker2, false, false, true, true},
        {2, false, PC::PlayModeProTracker3, false, false, true, true},
        {0, false, PC::PlayModeFastTracker2, true, false, false, false},
        // Kept settings leave the options as they were set below.
        {1, true, PC::PlayModeProTracker2, true, true, false, true},
        {0, true, PC::PlayModeFastTracker2, true, true, false, false},
        {2, true, PC::PlayModeProTracker3, true, true, false, true},
    };
    for (const auto& c : cases) {
        QuickRig rig;
        // Starts in a mode other than the one to be chosen, so that the click is a real change:
        // row 0 starts from ProTracker 2, the others from FastTracker 2.
        rig.player().switchPlayMode(c.row == 0 ? PC::PlayModeProTracker2 : PC::PlayModeFastTracker2, false);
        // Set after the switch above so that nothing it does can overwrite them. The three values
        // are the reverse of the ProTracker defaults in the table. For FastTracker 2 only E8x
        // differs from the default, so that option alone tells kept from not kept there.
        rig.player().enablePlayModeOption(PC::PlayModeOptionAllow8xx, true);
        rig.player().enablePlayModeOption(PC::PlayModeOptionAllowE8x, true);
        rig.player().enablePlayModeOption(PC::PlayModeOptionPTPitchLimit, false);
        if (c.keep) {
            rig.clickQ(Q::CheckBoxKeepSettings);
            // Checking the box raises a modal notice, which has to be closed before the radio
            // group can be clicked.
            rig.click(static_cast<KwContainer*>(rig.screen.getModalControl())->getControlByID(KwDialogBase::ButtonOkay));
        }
        rig.chooseMode(c.row);
        const std::string label = std::to_string(c.row) + (c.keep ? " kept" : "");
        EXPECT_EQ(rig.player().getPlayMode(), c.mode) << label;
        EXPECT_EQ(rig.option(PC::PlayModeOptionAllow8xx), c.allow8xx) << label;
        EXPECT_EQ(rig.option(PC::PlayModeOptionAllowE8x), c.allowE8x) << label;
        EXPECT_EQ(rig.option(PC::PlayModeOptionPTPitchLimit), c.pitchLimit) << label;
        // The boxes must agree with the player after the switch, including where the mode change
        // altered an option without a click on its box.
        EXPECT_EQ(rig.checked(Q::CheckBoxAllow8xx), c.allow8xx) << label;
        EXPECT_EQ(rig.checked(Q::CheckBoxAllowE8x), c.allowE8x) << label;
        EXPECT_EQ(rig.checked(Q::CheckBoxPitchLimit), c.pitchLimit) << label;
        for (kw_int32 id : {Q::TextPitchLimit, Q::CheckBoxPitchLimit, Q::TextDefaultPanning, Q::ButtonSetPanning})
            EXPECT_EQ(rig.q(id)->isEnabled(), c.proTrackerControls) << label << " " << id;
        for (kw_int32 id : {Q::CheckBoxAllow8xx, Q::CheckBoxAllowE8x})
            EXPECT_TRUE(rig.q(id)->isEnabled()) << label << " " << id;
        // Choosing a mode must leave the keep flag as it was.
        EXPECT_EQ(rig.quick().keepSettings(), c.keep);
    }
}

TEST(QuickOptions, TheBoxesSwitchTheirOptions)
{
    QuickRig rig;
    // Row 1 is ProTracker 2. In FastTracker 2 the pitch limit box is disabled and could not be
    // clicked.
    rig.chooseMode(1);
    const struct
    {
        kw_int32 box;
        PC::PlayModeOptions option;
    } boxes[] = {{Q::CheckBoxAllow8xx, PC::PlayModeOptionAllow8xx},
                 {Q::CheckBoxAllowE8x, PC::PlayModeOptionAllowE8x},
                 {Q::CheckBoxPitchLimit, PC::PlayModeOptionPTPitchLimit}};
    for (const auto& b : boxes) {
        // Compared with the state found rather than a fixed value, so the test does not depend on
        // the mode's defaults. The second click puts the option back before the next box is tried.
        const bool was = rig.option(b.option);
        rig.clickQ(b.box);
        EXPECT_NE(rig.option(b.option), was) << b.box;
        EXPECT_EQ(rig.checked(b.box), rig.option(b.option)) << b.box;
        rig.clickQ(b.box);
        EXPECT_EQ(rig.option(b.option), was) << b.box;
    }
    // Reopened, the panel shows the controller's state.
    rig.clickQ(Q::ButtonExit);
    // The mode is changed on the player while the panel is closed, so reopening has to read the
    // state afresh. Choice 0 is the FastTracker 2 row, for which the panning button is disabled.
    rig.player().switchPlayMode(PC::PlayModeFastTracker2, true);
    rig.pressKey('O', ModCtrl | ModAlt);
    EXPECT_EQ(static_cast<KwRadioGroup*>(rig.q(Q::RadioPlayMode))->getChoice(), 0);
    EXPECT_FALSE(rig.q(Q::ButtonSetPanning)->isEnabled());
}

TEST(QuickOptions, CheckingKeepSettingsShowsTheNoticeUncheckingDoesNot)
{
    QuickRig rig;
    rig.clickQ(Q::CheckBoxKeepSettings);
    EXPECT_TRUE(rig.quick().keepSettings());
    EXPECT_EQ(rig.messageLines(), (std::vector<std::string>{"Play mode auto-switching is now OFF",
                                                            "Remember, these settings will now",
                                                            "apply to all loaded modules."}));
    rig.click(static_cast<KwContainer*>(rig.screen.getModalControl())->getControlByID(KwDialogBase::ButtonOkay));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    rig.clickQ(Q::CheckBoxKeepSettings);
    EXPECT_FALSE(rig.quick().keepSettings());
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);

    // The flag goes to the configuration and comes back from it.
    EXPECT_TRUE(rig.quick().setKeepSettings(true));
    ASSERT_TRUE(rig.tracker->shutDown());
    EXPECT_EQ(rig.value("PLAYMODEKEEPSETTINGS"), "1");
    // Stores 0, takes a second database from that state, then puts 1 back. The two databases
    // passed to applySettings therefore differ in this key, and the flag, still true in the
    // section, has to follow the changed one.
    rig.live().store("PLAYMODEKEEPSETTINGS", 0u);
    TrackerSettingsDatabase changed(rig.live());
    rig.live().store("PLAYMODEKEEPSETTINGS", 1u);
    rig.tracker->applySettings(&changed, &rig.live(), false, false);
    EXPECT_FALSE(rig.quick().keepSettings());
}

TEST(QuickOptions, AnUnbuiltPanelRefusesTheFlag)
{
    // The section is made directly on a tracker that was never started, so its controls do not
    // exist. The setter has to report false and leave the flag alone.
    Tracker tracker;
    SectionQuickOptions section(tracker);
    EXPECT_FALSE(section.keepSettings());
    EXPECT_FALSE(section.setKeepSettings(true));
    EXPECT_FALSE(section.keepSettings());
}

TEST(QuickOptions, ThePanningDialogIsHeardAtOnceCancelRestoresOkayKeeps)
{
    // Each answer gets a rig of its own, so panning changed in the first round cannot reach the
    // second. ButtonNo is the dialog's Cancel.
    for (kw_int32 answer : {KwDialogBase::ButtonNo, KwDialogBase::ButtonOkay}) {
        QuickRig rig;
        // The panning button is enabled only in the ProTracker modes.
        rig.chooseMode(1);
        const kw_int32 channels = TrackerConfig::numPlayerChannels;
        std::vector<kw_uint8> before;
        for (kw_int32 i = 0; i < channels; i++)
            before.push_back(rig.player().getPanning(static_cast<kw_uint8>(i)));
        rig.clickQ(Q::ButtonSetPanning);
        // The pointer is used again after the dialog has closed, to read isShown() and the panning
        // values. The section therefore has to keep the dialog object alive beyond closing.
        DialogPanning* dialog = rig.quick().getPanningDialog();
        ASSERT_TRUE(dialog->isShown());
        for (kw_int32 i = 0; i < channels; i++)
            EXPECT_EQ(dialog->getPanning(static_cast<kw_uint32>(i)), before[i]) << i;

        // Channel 1's "+" moves it right from hard left, and the player has
        // it at once.
        KwContainer* frame = dialog->getMessageBoxContainer();
        KwControl* slider = frame->getControlByID(DialogPanning::SliderFirst);
        ASSERT_NE(slider, nullptr);
        // Aims 5 pixels inside the slider's right edge at half its height, where the "+" button
        // is. A slider at x 100 and 80 wide is clicked at x 175.
        const KwPoint p(slider->getLocation().x + slider->getSize().width - 5,
                        slider->getLocation().y + slider->getSize().height / 2);
        rig.input.leftDown(p.x, p.y);
        rig.input.leftUp(p.x, p.y);
        // A precondition for the check below: channel 0 must have started at 0 for a value above 0
        // to prove a move to the right.
        ASSERT_EQ(before[0], 0);
        const kw_uint8 moved = rig.player().getPanning(0);
        EXPECT_GT(moved, 0);
        EXPECT_EQ(moved, dialog->getPanning(0));
        // "Mono" sets every channel at once.
        rig.click(frame->getControlByID(DialogPanning::ButtonMono));
        // Checks that player and dialog agree, not which value "Mono" chooses.
        for (kw_int32 i = 0; i < channels; i++)
            EXPECT_EQ(rig.player().getPanning(static_cast<kw_uint8>(i)), dialog->getPanning(static_cast<kw_uint32>(i)))
                << i;

        rig.click(frame->getControlByID(answer));
        EXPECT_FALSE(dialog->isShown());
        for (kw_int32 i = 0; i < channels; i++) {
            // By now both the "+" click and "Mono" have reached the player, so Cancel has to undo
            // two changes on channel 0. For Okay the reference is the closed dialog, which still
            // holds its last values.
            const kw_uint8 now = rig.player().getPanning(static_cast<kw_uint8>(i));
            if (answer == KwDialogBase::ButtonNo)
                EXPECT_EQ(now, before[i]) << "Cancel restores channel " << i;
            else
                EXPECT_EQ(now, dialog->getPanning(static_cast<kw_uint32>(i))) << "Okay keeps channel " << i;
        }
    }
}

TEST(QuickOptions, KeepSettingsHoldsThePlayModeWhenASongLoads)
{
    for (bool keep : {false, true}) {
        QuickRig rig;
        TempFile file(".mod");
        {
            // Writes a four channel MOD file with an editor separate from the tracker's. The inner
            // scope destroys that editor before the file is loaded.
            ModuleEditor song;
            song.createNewSong(4);
            song.getPattern(0, false);
            ASSERT_TRUE(song.saveSong(file.path(), ModuleEditor::ModSaveTypeMOD));
        }
        // The load would switch to ProTracker 2, so the test proves something only if the player
        // starts in another mode.
        ASSERT_EQ(rig.player().getPlayMode(), PC::PlayModeFastTracker2);
        // ProTracker 2 has E8x off by default. After the load the option is therefore on exactly
        // when the settings were kept, which is why it is compared with keep itself.
        rig.player().enablePlayModeOption(PC::PlayModeOptionAllowE8x, true);
        rig.quick().setKeepSettings(keep);
        KwString path(file.path());
        // The event's payload is a pointer to the string, so the event is given the address of
        // that pointer and the size of a pointer. Both locals stay alive until raiseEvent has
        // returned.
        KwString* pointer = &path;
        KwEvent drop(evFileDropped, &pointer, sizeof(pointer));
        rig.screen.raiseEvent(&drop);
        // Proves that the dropped song is already loaded when raiseEvent returns. Without it, an
        // unchanged play mode could simply mean that nothing was loaded.
        ASSERT_EQ(rig.tracker->moduleEditor->getModule()->header.channum, 4);
        EXPECT_EQ(rig.player().getPlayMode(), keep ? PC::PlayModeFastTracker2 : PC::PlayModeProTracker2) << keep;
        EXPECT_EQ(rig.option(PC::PlayModeOptionAllowE8x), keep) << keep;
    }
}

// --- The keys ---------------------------------------------------------------------------------

TEST(SettingsKeys, WhatOpensByKeyModifiersAndEditMode)
{
    // In the ZarvoTracker mode the panels need Ctrl and Alt together, in the FastTracker mode Ctrl
    // alone. The rows with 0 are near misses that must open neither panel.
    const struct
    {
        kw_uint16 key;
        kw_uint32 modifiers;
        EditModes mode;
        kw_int32 opens; // the panel's container, or 0
    } cases[] = {
        {'C', ModCtrl | ModAlt, EditModeZarvoTracker, S::ContainerSettings},
        {'O', ModCtrl | ModAlt, EditModeZarvoTracker, Q::ContainerQuickOptions},
        {'C', ModCtrl, EditModeZarvoTracker, 0},
        {'C', ModCtrl, EditModeFastTracker, S::ContainerSettings},
        {'O', ModCtrl, EditModeFastTracker, Q::ContainerQuickOptions},
        {'C', ModAlt, EditModeFastTracker, 0},
    };
    for (const auto& c : cases) {
        // Each combination is tried twice, the second time under a modal box, where the same key
        // must open nothing.
        for (bool modal : {false, true}) {
            SettingsRig rig;
            rig.tracker->switchEditMode(c.mode);
            if (modal)
                rig.tracker->showMessageBox(29999, "A box", Tracker::MessageBoxOkay, true);
            rig.pressKey(c.key, c.modifiers);
            const std::string label = std::string(1, static_cast<char>(c.key)) + " " + std::to_string(c.modifiers) +
                                      " mode " + std::to_string(c.mode) + (modal ? " under a box" : "");
            EXPECT_EQ(rig.shown(S::ContainerSettings), !modal && c.opens == S::ContainerSettings) << label;
            EXPECT_EQ(rig.shown(Q::ContainerQuickOptions), !modal && c.opens == Q::ContainerQuickOptions) << label;
            // Opening the settings also has to leave a copy of the settings database in the
            // tracker.
            if (!modal && c.opens == S::ContainerSettings) {
                ASSERT_NE(rig.tracker->settingsDatabaseCopy, nullptr) << label;
            }
        }
    }

    // One panel at a time: the quick options replace the settings screen.
    SettingsRig rig;
    rig.open();
    rig.pressKey('O', ModCtrl | ModAlt);
    EXPECT_FALSE(rig.shown(S::ContainerSettings));
    EXPECT_TRUE(rig.shown(Q::ContainerQuickOptions));
}
