/*
 * Lays out the advanced editing panel and turns its button presses into calls on the pattern
 * editor, the module editor and the tool helper. init() must run before update() or any event,
 * because these use the container and the check boxes it stores. handleEvent() picks the action by
 * control ID and leaves the editing to the object it calls. For interpolating and splitting, the
 * returned value decides between a repaint and a message box.
 */
#include "pattern/SectionAdvancedEdit.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/ToolInvokeHelper.h"
#include "shell/Tracker.h"

#include <cstdio>
#include <initializer_list>

// The check box pointers stay null until init() creates the controls, while the split count starts
// at its lowest value, 1.
SectionAdvancedEdit::SectionAdvancedEdit(Tracker& owner)
    : SectionUpperLeft(owner), splitChannels(1), blockOnlyCheckBox(nullptr), insertNoteOffCheckBox(nullptr)
{
}

void SectionAdvancedEdit::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container =
        new KwContainer(ContainerAdvancedEdit, screen, this, KwPoint(x, y), KwSize(320, PanelHeight), false);
    container->setColor(TrackerConfig::colorThemeMain);
    sectionContainer = container;

    // Controls are placed in screen coordinates, so the panel's origin is added to each offset.
    auto at = [x, y](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y + dy); };
    auto text = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy) {
        container->addControl(new KwStaticText(id, screen, nullptr, at(dx, dy), caption, true));
    };
    auto button = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h) {
        KwButton* b = new KwButton(id, screen, this, at(dx, dy), KwSize(w, h), true, true, true);
        b->setText(caption);
        container->addControl(b);
    };
    auto separator = [&](kw_int32 dx, kw_int32 dy, kw_uint32 length, bool horizontal) {
        container->addControl(new KwSeperator(0, screen, at(dx, dy), length, TrackerConfig::colorThemeMain, horizontal));
    };
    // The order of the items matters: convert() adds the chosen index to the first enumerator of a
    // conversion group. Both groups start with "E8x" and differ only in the second item.
    auto choices = [&](kw_int32 id, kw_int32 dx, const char* second) {
        KwRadioGroup* group = new KwRadioGroup(id, screen, this, at(dx, 82), KwSize(80, 14), 5);
        group->setColor(TrackerConfig::colorThemeMain);
        group->setHorizontal(true);
        group->addItem("E8x");
        group->addItem(second);
        group->setChoice(0);
        container->addControl(group);
    };
    // Returns the box because handleEvent() reads its state through a stored pointer instead of an
    // ID lookup.
    auto checkBox = [&](kw_int32 id, kw_int32 dx, kw_int32 dy) {
        KwCheckBox* box = new KwCheckBox(id, screen, this, at(dx, dy), false);
        container->addControl(box);
        return box;
    };

    text(-1, "Advanced editing", 2, 2);
    button(ButtonRemapInstruments, "Remap Ins", 4, 16, 76, 11);
    button(ButtonInterpolate, "Interpol", 81, 16, 68, 11);
    separator(151, 0, 30, false);
    text(-1, "Volume scale", 155, 2);
    button(ButtonScaleTrack, "Track", 156, 16, 53, 11);
    button(ButtonScalePattern, "Patt", 210, 16, 52, 11);
    button(ButtonScaleBlock, "Block", 263, 16, 53, 11);
    separator(2, 30, 315, true);

    text(-1, "Split track options:", 2, 35);
    // Needs its own ID, unlike the captions with -1, because update() finds it again to replace
    // the 00 with the current count.
    text(TextSplitChannels, "Use subsequent 00 channels", 2, 47);
    button(ButtonSplitChannelsPlus, TrackerConfig::stringButtonPlus, 214, 45, 11, 9);
    button(ButtonSplitChannelsMinus, TrackerConfig::stringButtonMinus, 226, 45, 11, 9);
    text(-1, "Block only", 2, 59);
    blockOnlyCheckBox = checkBox(CheckBoxBlockOnly, 88, 57);
    text(-1, "Insert note off", 102, 59);
    insertNoteOffCheckBox = checkBox(CheckBoxInsertNoteOff, 227, 57);
    separator(240, 31, 38, false);
    button(ButtonSplit, "Split", 253, 41, 54, 20);
    separator(2, 69, 315, true);

    text(-1, "Panning conversion (entire song only)", 2, 74);
    choices(RadioConvert, 0, "80x");
    button(ButtonConvert, "Convert", 84, 85, 68, 11);
    choices(RadioRemove, 164, "8xx");
    button(ButtonRemove, "Remove", 248, 85, 68, 11);
    separator(2, 98, 315, true);
    separator(274, 98, 19, false);
    button(ButtonExit, "Exit", 280, 103, 36, 11);

    screen->addControl(container);
    initialised = true;
    showSection(false);
}

void SectionAdvancedEdit::update(bool repaint)
{
    // The lookup below is used without a null test, so this holds only once init() has added the
    // text control. The buffer has room for the longest int: 35 characters and the terminator.
    KW_ASSERT(sectionContainer != nullptr && "sectionContainer");
    char text[40];
    std::snprintf(text, sizeof(text), "Use subsequent %02i channels", static_cast<int>(splitChannels));
    static_cast<KwStaticText*>(sectionContainer->getControlByID(TextSplitChannels))->setText(text);
    if (repaint)
        tracker.screen->paintControl(sectionContainer, true);
}

void SectionAdvancedEdit::message(const char* text)
{
    tracker.showMessageBox(BoxMessage, text, Tracker::MessageBoxOkay, true);
}

kw_int32 SectionAdvancedEdit::radioChoice(kw_int32 id) const
{
    KwControl* c = sectionContainer->getControlByID(id);
    // -1 stands for a missing group; convert() accepts only 0 and 1 and so does nothing with it.
    return c != nullptr ? static_cast<KwRadioGroup*>(c)->getChoice() : -1;
}

void SectionAdvancedEdit::convert(bool remove)
{
    const kw_int32 choice = radioChoice(remove ? RadioRemove : RadioConvert);
    kw_int32 count = 0;
    if (choice == 0 || choice == 1) {
        // The choice is an offset from the first enumerator of its group, so in PanConversionTypes
        // the variant for the second radio item must directly follow each of the two named here.
        // Removing with the second item chosen gives PanConversionRemoveE8x + 1.
        const ModuleEditor::PanConversionTypes type = static_cast<ModuleEditor::PanConversionTypes>(
            (remove ? ModuleEditor::PanConversionRemoveE8x : ModuleEditor::PanConversionE8xTo8xx) + choice);
        count = tracker.moduleEditor->panConvertSong(type);
    }
    // Also reached with no usable radio choice, since count then keeps its initial 0.
    if (count == 0) {
        message("Nothing to do");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), remove ? "%i commands have been erased" : "%i commands have been converted",
                  static_cast<int>(count));
    message(text);
}

kw_int32 SectionAdvancedEdit::handleEvent(KwObject* sender, KwEvent* event)
{
    const EEventDescriptor what = event->getID();
    // The screen is turned away before the cast below, which needs the sender to be a control with
    // an ID.
    if ((what != evCommand && what != evCommandRepeat) || sender == nullptr || sender == tracker.screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();
    // Only "+", "-" and Remove act on a held button.
    if (what == evCommandRepeat && id != ButtonSplitChannelsPlus && id != ButtonSplitChannelsMinus &&
        id != ButtonRemove)
        return 0;

    PatternEditor* editor = tracker.getPatternEditor();
    switch (id) {
    case ButtonExit: show(false); break;
    case ButtonRemapInstruments: tracker.initAdvEdit(); break;
    case ButtonInterpolate:
        // 0 means that nothing was interpolated, so the pattern is not repainted and the user is
        // told what to select.
        if (editor->interpolateValuesInSelection() != 0)
            tracker.screen->paint(true, false);
        else
            message("Please select at least 2 values.");
        break;
    case ButtonScaleTrack:
    case ButtonScalePattern:
    case ButtonScaleBlock: {
        static const ToolInvokeHelper::ToolTypes tools[3] = {ToolInvokeHelper::ToolTypeTrackVolumeScale,
                                                             ToolInvokeHelper::ToolTypePatternVolumeScale,
                                                             ToolInvokeHelper::ToolTypeSelectionVolumeScale};
        // The table index comes from the ID, so the three scale buttons must keep consecutive IDs
        // in the order track, pattern, block: 32005 - 32003 = 2 picks the selection tool. Without
        // a helper the button does nothing.
        if (tracker.toolInvokeHelper != nullptr)
            tracker.toolInvokeHelper->invokeTool(tools[id - ButtonScaleTrack], -1);
        break;
    }
    case ButtonSplit: {
        const kw_int32 result =
            editor->splitTrack(splitChannels, blockOnlyCheckBox->isChecked(), insertNoteOffCheckBox->isChecked());
        // Only a negative result is a refusal; 0 still counts as done and repaints.
        if (result >= 0)
            tracker.screen->paint(true, false);
        else
            message("Please select only within one track.");
        break;
    }
    case ButtonSplitChannelsPlus: {
        // The limit is read from the current module at each press. One channel is the source, so 8
        // channels allow at most 7. The lower limit must be applied last: a module with one
        // channel gives 0 here and is brought back to 1.
        const kw_int32 channels = static_cast<kw_int32>(tracker.moduleEditor->getModule()->header.channum);
        splitChannels++;
        if (splitChannels >= channels)
            splitChannels = channels - 1;
        if (splitChannels <= 0)
            splitChannels = 1;
        update(true);
        break;
    }
    case ButtonSplitChannelsMinus:
        // Decrements first and then corrects, so pressing at 1 leaves 1.
        if (--splitChannels <= 0)
            splitChannels = 1;
        update(true);
        break;
    case ButtonConvert: convert(false); break;
    case ButtonRemove: convert(true); break;
    default: break;
    }
    return 0;
}
