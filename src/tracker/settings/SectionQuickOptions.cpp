/*
 * Builds a panel of play mode, option and panning controls and turns their events into direct
 * calls on the player controller. init() has to run first, since it creates the container and the
 * panning dialog that event handling relies on. From then on handleEvent() routes the events:
 * dialog updates change the player's panning at once, a mode choice switches the player and
 * refreshes the panel, and an option box flips one option. update() goes the other way and copies
 * the controller's state into the controls. oldPanning holds the values to return to when the
 * dialog is cancelled.
 */
#include "settings/SectionQuickOptions.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "playback/PlayerController.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"
#include "shell/dialogs/DialogPanning.h"

#include <initializer_list>

namespace {

// The group's rows and the play modes behind them.
const PlayerController::PlayModes modeOfChoice[3] = {PlayerController::PlayModeFastTracker2,
                                                     PlayerController::PlayModeProTracker2,
                                                     PlayerController::PlayModeProTracker3};

bool isProTracker(PlayerController::PlayModes mode)
{
    return mode == PlayerController::PlayModeProTracker2 || mode == PlayerController::PlayModeProTracker3;
}

// A controller without a player reports mode 0; it is shown as FastTracker 2.
kw_int32 choiceOfMode(PlayerController::PlayModes mode)
{
    // The results are indices into modeOfChoice, so both must keep the same order: ProTracker 3
    // gives 2 here, and modeOfChoice[2] gives ProTracker 3 back.
    switch (mode) {
    case PlayerController::PlayModeProTracker2: return 1;
    case PlayerController::PlayModeProTracker3: return 2;
    case PlayerController::PlayModeFastTracker2: return 0;
    default: KW_ASSERT(mode == 0 && "false"); return 0;
    }
}

} // namespace

SectionQuickOptions::SectionQuickOptions(Tracker& owner)
    : SectionUpperLeft(owner, nullptr, nullptr), checkBoxKeepSettings(nullptr), dialogPanning(nullptr), oldPanning(nullptr)
{
}

SectionQuickOptions::~SectionQuickOptions()
{
    // Either pointer may still be null, if no panning was ever saved or the panel was never built;
    // delete accepts that.
    delete[] oldPanning;
    delete dialogPanning;
}

void SectionQuickOptions::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container =
        new KwContainer(ContainerQuickOptions, screen, this, KwPoint(x, y), KwSize(320, PanelHeight), false);
    container->setColor(TrackerConfig::colorThemeMain);
    sectionContainer = container;

    // Offsets are relative to the panel's corner, so the whole layout moves with x and y.
    auto at = [x, y](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y + dy); };
    auto text = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, bool underlined = false) {
        container->addControl(new KwStaticText(id, screen, nullptr, at(dx, dy), caption, true, underlined));
    };
    // Returns the new box so that a caller can keep the pointer. Only the keep-settings box is
    // kept; the others are looked up by ID.
    auto box = [&](kw_int32 id, kw_int32 dx, kw_int32 dy, bool checked) {
        KwCheckBox* b = new KwCheckBox(id, screen, this, at(dx, dy), checked);
        container->addControl(b);
        return b;
    };
    auto separator = [&](kw_int32 dx, kw_int32 dy, kw_int32 length, bool horizontal) {
        container->addControl(new KwSeperator(0, screen, at(dx, dy), static_cast<kw_uint32>(length),
                                              TrackerConfig::colorThemeMain, horizontal));
    };

    text(0, "Quick Options (experts only)", 2, 2, true);
    separator(274, 99, 18, false);
    separator(2, 99, 316, true);
    KwButton* exit = new KwButton(ButtonExit, screen, this, at(280, 103), KwSize(36, 11), true, true, true);
    exit->setText("Exit");
    container->addControl(exit);
    text(TextKeepSettings, "Keep settings (auto-adjust OFF)", 6, 105);
    checkBoxKeepSettings = box(CheckBoxKeepSettings, 258, 104, false);

    text(0, "Playback mode:", 4, 16);
    KwRadioGroup* modes = new KwRadioGroup(RadioPlayMode, screen, this, at(6, 26), KwSize(136, 42), 5);
    modes->setColor(TrackerConfig::colorThemeMain);
    // The rows must follow the order of modeOfChoice, because handleEvent() uses the chosen row as
    // an index into it.
    modes->addItem("Fasttracker 2.x");
    modes->addItem("Protracker 2.x");
    modes->addItem("Protracker 3.x");
    container->addControl(modes);

    // Measured from the right edge of the group.
    const kw_int32 right = 6 + modes->getSize().width;
    // If the group keeps the width of 136 it was given, right is 142, the separator stands at 148
    // and the captions start at 154.
    separator(right + 6, 14, 85, false);
    text(0, "Advanced:", right + 12, 16);
    text(TextAllow8xx, "Allow 8xx panning", right + 12, 31);
    // The tick given here only lasts until update() reads the real option from the controller.
    box(CheckBoxAllow8xx, right + 168, 30, true);
    text(TextAllowE8x, "Allow E8x panning", right + 12, 44);
    box(CheckBoxAllowE8x, right + 168, 43, true);
    text(TextPitchLimit, "PT 3 octaves limit", right + 12, 57);
    box(CheckBoxPitchLimit, right + 168, 56, true);
    text(TextDefaultPanning, "Default panning", right + 12, 70);
    KwButton* set = new KwButton(ButtonSetPanning, screen, this, at(right + 146, 69), KwSize(32, 11), true, true, true);
    set->setText("Set");
    container->addControl(set);

    screen->addControl(container);

    if (dialogPanning == nullptr)
        dialogPanning =
            new DialogPanning(screen, this, static_cast<kw_uint32>(TrackerConfig::numPlayerChannels));

    initialised = true;
    showSection(false);
}

bool SectionQuickOptions::keepSettings() const
{
    return checkBoxKeepSettings != nullptr && checkBoxKeepSettings->isChecked();
}

bool SectionQuickOptions::setKeepSettings(bool keep)
{
    if (checkBoxKeepSettings == nullptr)
        return false;
    checkBoxKeepSettings->checkIt(keep);
    return true;
}

void SectionQuickOptions::saveOldPanning()
{
    const kw_int32 channels = TrackerConfig::numPlayerChannels;
    // Allocated on the first save and reused by later ones, with one entry for each channel that
    // restoreOldPanning() runs over.
    if (oldPanning == nullptr)
        oldPanning = new kw_uint8[channels];
    for (kw_int32 i = 0; i < channels; i++)
        oldPanning[i] = tracker.playerController->getPanning(static_cast<kw_uint8>(i));
}

void SectionQuickOptions::restoreOldPanning()
{
    if (oldPanning == nullptr)
        return;
    for (kw_int32 i = 0; i < TrackerConfig::numPlayerChannels; i++)
        tracker.playerController->setPanning(static_cast<kw_uint8>(i), oldPanning[i]);
}

void SectionQuickOptions::enableProTrackerControls(bool enable)
{
    // The panel must be built, as the container and the listed controls are used straight away;
    // updateControlStates() checks the container before it calls this.
    for (kw_int32 id : {CheckBoxPitchLimit, TextPitchLimit, TextDefaultPanning, ButtonSetPanning})
        sectionContainer->getControlByID(id)->enable(enable);
}

void SectionQuickOptions::updateControlStates()
{
    if (sectionContainer == nullptr)
        return;
    const PlayerController::PlayModes mode = tracker.playerController->getPlayMode();
    choiceOfMode(mode);
    enableProTrackerControls(isProTracker(mode));
}

void SectionQuickOptions::show(bool show)
{
    // The enabled states are brought up to date before the base class shows the panel, so it does
    // not appear with those of an earlier play mode.
    if (show)
        updateControlStates();
    SectionUpperLeft::show(show);
}

void SectionQuickOptions::update(bool repaint)
{
    if (sectionContainer == nullptr)
        return;
    KwControl* group = sectionContainer->getControlByID(RadioPlayMode);
    KW_ASSERT(group != nullptr && "radioGroup");
    PlayerController* controller = tracker.playerController;
    static_cast<KwRadioGroup*>(group)->setChoice(choiceOfMode(controller->getPlayMode()));
    // Pairs each box with the option it shows. handleEvent() carries the same pairing in its case
    // labels, so a new option has to be added in both places.
    const struct
    {
        kw_int32 id;
        PlayerController::PlayModeOptions option;
    } boxes[3] = {{CheckBoxAllow8xx, PlayerController::PlayModeOptionAllow8xx},
                  {CheckBoxAllowE8x, PlayerController::PlayModeOptionAllowE8x},
                  {CheckBoxPitchLimit, PlayerController::PlayModeOptionPTPitchLimit}};
    for (const auto& b : boxes)
        static_cast<KwCheckBox*>(sectionContainer->getControlByID(b.id))
            ->checkIt(controller->isPlayModeOptionEnabled(b.option));
    if (repaint)
        tracker.screen->paintControl(sectionContainer, true);
}

kw_int32 SectionQuickOptions::handleEvent(KwObject* sender, KwEvent* event)
{
    PlayerController* controller = tracker.playerController;
    // Dialog events are handled first and leave at once, so the cast to KwControl below is never
    // reached with the dialog as sender.
    if (sender == dialogPanning) {
        if (event->getID() == evContentUpdated) {
            const kw_int32 channel = event->getInt();
            // Checked before the narrowing cast, which would turn a channel number of 256 into
            // channel 0.
            if (channel >= 0 && channel < TrackerConfig::numPlayerChannels)
                controller->setPanning(static_cast<kw_uint8>(channel),
                                       dialogPanning->getPanning(static_cast<kw_uint32>(channel)));
        } else if (event->getID() == evDialogCancelled) {
            // Edits reach the player while the dialog is still open, so cancelling has to write
            // back the values saved when it was opened.
            restoreOldPanning();
        }
        return 0;
    }
    if (sender == nullptr || sender == tracker.screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();

    if (event->getID() == evSelectionChanged && id == RadioPlayMode) {
        const kw_int32 choice = static_cast<KwRadioGroup*>(sender)->getChoice();
        KW_ASSERT(choice >= 0 && choice < 3 && "false");
        const PlayerController::PlayModes mode = modeOfChoice[choice];
        controller->switchPlayMode(mode, !keepSettings());
        enableProTrackerControls(isProTracker(mode));
        // The option boxes are read back from the controller after the switch, so they show what
        // it holds under the new mode.
        update(true);
        return 0;
    }
    if (event->getID() != evCommand)
        return 0;

    switch (id) {
    case ButtonExit: show(false); break;
    case CheckBoxAllow8xx:
    case CheckBoxAllowE8x:
    case CheckBoxPitchLimit: {
        const PlayerController::PlayModeOptions option =
            id == CheckBoxAllow8xx ? PlayerController::PlayModeOptionAllow8xx
                                   : (id == CheckBoxAllowE8x ? PlayerController::PlayModeOptionAllowE8x
                                                             : PlayerController::PlayModeOptionPTPitchLimit);
        // The new state is the opposite of the controller's; the tick itself is not read. Box and
        // controller must therefore agree beforehand, which update() sees to, or the tick would
        // end up showing the reverse of the option.
        controller->enablePlayModeOption(option, !controller->isPlayModeOptionEnabled(option));
        break;
    }
    case ButtonSetPanning:
        // Saved before the dialog opens, because its first update would already overwrite a value
        // in the player.
        saveOldPanning();
        for (kw_int32 i = 0; i < TrackerConfig::numPlayerChannels; i++)
            dialogPanning->setPanning(static_cast<kw_uint32>(i), controller->getPanning(static_cast<kw_uint8>(i)),
                                      false);
        dialogPanning->show(true);
        break;
    case CheckBoxKeepSettings:
        // The box has changed by the time its command arrives, so the message follows ticking and
        // not unticking.
        if (keepSettings())
            tracker.showMessageBoxSized(MessageBoxError,
                                        "Play mode auto-switching is now OFF\nRemember, these settings will now\n"
                                        "apply to all loaded modules.",
                                        Tracker::MessageBoxOkay, -1, -1, true);
        break;
    default: break;
    }
    return 0;
}
