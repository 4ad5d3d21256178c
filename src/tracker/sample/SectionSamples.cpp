/*
 * Builds the sample panel from layout tables, turns its button and radio events into calls on the
 * document's SampleEditor, the waveform control or the player, and redraws the panel from their
 * state. init must have run before the widgets exist, and show runs it on first use. Events enter
 * through handleEvent; commands go on to handleCommand, and edits that need a confirmation finish
 * in the dialog responder. Results return as an evEditorNotification from the waveform control,
 * which leads to realUpdate, where fields, captions and enabled states are set. The playing note,
 * the offset format and the choice between loop and selection offsets are kept here and read on
 * each redraw.
 */
#include "sample/SectionSamples.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "pattern/PatternTools.h"
#include "playback/PlayerController.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "shell/SectionSwitcher.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Indexed by offsetFormat, so the order must match the cases in offsetText: 0 hexadecimal, 1
// decimal, 2 time.
const char offsetTypes[3] = {'H', 'D', 'T'};

// Bits that can be combined in ButtonRow::flags, so each new one needs the next power of two.
// Tiny, Vertical and Theme only change the look. ToApplication makes the tracker the listener
// instead of the section, so such a button never reaches handleCommand.
enum ButtonFlags
{
    Tiny = 1,
    Vertical = 2,
    Theme = 4,
    NoUpdate = 8,
    ToApplication = 16
};

// One line of the button table. The position is relative to the group named by its id, and init
// adds the group's screen position to it: Stop at 2, 26 in the play group at 0, 92 lands at 2, 118
// from the section's corner. A null caption is replaced in init by the configured plus or minus
// string.
struct ButtonRow
{
    kw_int32 group, id;
    const char* caption;
    kw_int32 x, y, w, h;
    kw_int32 flags;
};

// Every button of the section, by group; positions inside the group.
const ButtonRow buttonRows[] = {
    {SectionSamples::ContainerPlay, SectionSamples::ButtonStop, "Stop", 2, 26, 34, 11, 0},
    {SectionSamples::ContainerPlay, SectionSamples::ButtonNoteUp, "Up", 38, 14, 18, 11, 0},
    {SectionSamples::ContainerPlay, SectionSamples::ButtonNoteDown, "Dn", 38, 26, 18, 11, 0},
    {SectionSamples::ContainerPlay, SectionSamples::ButtonPlayWave, "Wav", 58, 2, 26, 11, 0},
    {SectionSamples::ContainerPlay, SectionSamples::ButtonPlayRange, "Rng", 58, 14, 26, 11, 0},
    {SectionSamples::ContainerPlay, SectionSamples::ButtonPlayDisplay, "Dsp", 58, 26, 26, 11, 0},
    {SectionSamples::ContainerView, SectionSamples::ButtonShowRange, "Show rng", 2, 2, 66, 11, 0},
    {SectionSamples::ContainerView, SectionSamples::ButtonRangeAll, "Rng all", 2, 14, 66, 11, 0},
    {SectionSamples::ContainerView, SectionSamples::ButtonUndo, "Undo", 2, 26, 32, 11, Tiny},
    {SectionSamples::ContainerView, SectionSamples::ButtonRedo, "Redo", 35, 26, 33, 11, Tiny},
    {SectionSamples::ContainerView, SectionSamples::ButtonZoomOut, "Zoom out", 69, 2, 66, 11, 0},
    {SectionSamples::ContainerView, SectionSamples::ButtonShowAll, "Show all", 69, 14, 66, 11, 0},
    {SectionSamples::ContainerView, SectionSamples::ButtonRedoFilter, "Redo filter", 69, 26, 66, 11, Tiny},
    {SectionSamples::ContainerClipboard, SectionSamples::ButtonCut, "Cut", 2, 2, 42, 11, 0},
    {SectionSamples::ContainerClipboard, SectionSamples::ButtonCopy, "Copy", 2, 14, 42, 11, 0},
    {SectionSamples::ContainerClipboard, SectionSamples::ButtonPaste, "Paste", 2, 26, 42, 11, 0},
    {SectionSamples::ContainerCropVolDraw, SectionSamples::ButtonCrop, "Crop", 2, 2, 43, 11, 0},
    {SectionSamples::ContainerCropVolDraw, SectionSamples::ButtonVolume, "Vol", 2, 14, 43, 11, 0},
    {SectionSamples::ContainerCropVolDraw, SectionSamples::ButtonDraw, "Draw", 2, 26, 43, 11, NoUpdate},
    {SectionSamples::ContainerMenu, SectionSamples::ButtonMenu, "Menu", 2, 2, 12, 47, Vertical},
    {SectionSamples::ContainerZoom, SectionSamples::ButtonZoomInSmall, "+", 2, 2, 11, 10, 0},
    {SectionSamples::ContainerZoom, SectionSamples::ButtonZoomOutSmall, "-", 2, 13, 11, 9, 0},
    {SectionSamples::ContainerFiles, SectionSamples::ButtonInstrumentEditor, "Ins.Ed.", 2, 14, 34, 10,
     Tiny | ToApplication},
    {SectionSamples::ContainerFiles, SectionSamples::ButtonExit, "Exit", 37, 14, 26, 10, Tiny | ToApplication},
    {SectionSamples::ContainerFiles, SectionSamples::ButtonLoad, "Load", 2, 2, 30, 11, Tiny},
    {SectionSamples::ContainerFiles, SectionSamples::ButtonSave, "Save", 33, 2, 30, 11, Tiny},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonClear, "Clear", 126, 2, 43, 11, 0},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonMinimize, "Min", 126, 14, 27, 11, 0},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonOffsetFormat, "H", 154, 14, 15, 11, Theme},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonRepeatStartPlus, nullptr, 126, 26, 13, 11, 0},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonRepeatStartMinus, nullptr, 140, 26, 13, 11, 0},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonRepeatLengthPlus, nullptr, 126, 38, 13, 11, 0},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonRepeatLengthMinus, nullptr, 140, 38, 13, 11, 0},
    {SectionSamples::ContainerOffsets, SectionSamples::ButtonOffsetKind, "Rep", 154, 26, 15, 23, Tiny | Vertical | Theme},
};

// A group's rectangle relative to the section's top left corner.
struct GroupRow
{
    kw_int32 id, x, y, w, h;
};

// The groups tile an area 320 wide and 184 high without gaps: the middle row, for instance, is 87
// + 138 + 47 + 48 = 320 wide, and the lowest groups end at 132 + 52 = 184. That height has to stay
// equal to SectionHeight, which init uses to place the section, so changing one rectangle means
// adjusting its neighbours.
const GroupRow groupRows[] = {
    {SectionSamples::ContainerWaveform, 0, 0, 320, 92},     {SectionSamples::ContainerPlay, 0, 92, 87, 40},
    {SectionSamples::ContainerView, 87, 92, 138, 40},       {SectionSamples::ContainerClipboard, 225, 92, 47, 40},
    {SectionSamples::ContainerCropVolDraw, 272, 92, 48, 40}, {SectionSamples::ContainerMenu, 0, 132, 17, 52},
    {SectionSamples::ContainerLoopType, 17, 132, 65, 52},   {SectionSamples::ContainerBitDepth, 82, 132, 50, 25},
    {SectionSamples::ContainerZoom, 132, 132, 16, 25},      {SectionSamples::ContainerFiles, 82, 157, 66, 27},
    {SectionSamples::ContainerOffsets, 148, 132, 172, 52},
};

// The repaint order of a refresh.
const kw_int32 repaintOrder[] = {SectionSamples::ContainerFiles,      SectionSamples::ContainerClipboard,
                                 SectionSamples::ContainerCropVolDraw, SectionSamples::ContainerView,
                                 SectionSamples::ContainerPlay,       SectionSamples::ContainerLoopType,
                                 SectionSamples::ContainerBitDepth,   SectionSamples::ContainerOffsets};

} // namespace

// No widgets are created here; the container and waveform pointers stay null until init, which is
// why several methods test them. A playNote of 48 is the neutral note: elsewhere playNote - 48 is
// passed on as the note offset, so it starts at zero.
SectionSamples::SectionSamples(Tracker& owner)
    : SectionAbstract(owner, nullptr, nullptr),
      sectionContainer(nullptr),
      visible(false),
      sampleEditorControl(nullptr),
      playNote(48),
      showRangeOffsets(false),
      offsetFormat(0)
{
    responder = new DialogResponderSamples(*this);
}

// Asks the tracker each time instead of keeping a pointer, so the section always works on the
// editor the tracker currently returns.
SampleEditor* SectionSamples::editor() const
{
    return tracker.getSampleEditor();
}

// ---------------------------------------------------------------------------
// Building

void SectionSamples::init()
{
    // Puts the section's lower edge on the editor's lower edge by starting SectionHeight above it.
    init(0, tracker.MAXEDITORHEIGHT() - SectionHeight);
}

// Creates the widgets in dependency order: groups first, because the helpers below look them up by
// id, then the waveform, buttons, texts and radio groups. The container is added to the screen
// only when it is filled. The finished section is left hidden, and show reveals it.
void SectionSamples::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    sectionContainer = new KwTransparentContainer(ContainerSection, screen, this, KwPoint(0, 0),
                                                  KwSize(screen->getWidth(), screen->getHeight()));
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);

    // Groups are placed in screen coordinates, with the section's origin already added, and the
    // controls in them are too.
    for (const GroupRow& g : groupRows) {
        KwContainer* group = new KwContainer(g.id, screen, this, KwPoint(x + g.x, y + g.y), KwSize(g.w, g.h), false);
        group->setColor(TrackerConfig::colorThemeMain);
        group->getBackground()->setColor(TrackerConfig::colorThemeMain);
        sectionContainer->addControl(group);
    }
    // Finds a group already in the section container. The result is used without a null test, so
    // an id given in buttonRows or in the calls below must also have an entry in groupRows.
    auto group = [&](kw_int32 id) { return static_cast<KwContainer*>(sectionContainer->getControlByID(id)); };
    // Turns a position inside a group into a screen position by adding the group's own location.
    auto at = [&](kw_int32 id, kw_int32 dx, kw_int32 dy) {
        const KwPoint& o = group(id)->getLocation();
        return KwPoint(o.x + dx, o.y + dy);
    };

    // The waveform sits two pixels inside its 320 by 92 group on every side, hence 316 by 88. It
    // also receives the offset format here, since setOffsetFormat may have been called before the
    // control existed.
    sampleEditorControl = new SampleEditorControl(ControlWaveform, screen, this, at(ContainerWaveform, 2, 2),
                                                  KwSize(316, 88), true);
    sampleEditorControl->attachSampleEditor(editor());
    sampleEditorControl->setBorderColor(TrackerConfig::colorThemeMain);
    sampleEditorControl->setOffsetFormat(offsetFormat);
    group(ContainerWaveform)->addControl(sampleEditorControl);

    for (const ButtonRow& b : buttonRows) {
        // The cast gives both branches of the conditional a common type; Tracker and this section
        // are different classes that share only the listener interface here.
        EventListenerInterface* listener = (b.flags & ToApplication) ? static_cast<EventListenerInterface*>(&tracker)
                                                                      : this;
        KwButton* button = new KwButton(b.id, screen, listener, at(b.group, b.x, b.y), KwSize(b.w, b.h), true, true,
                                        (b.flags & NoUpdate) == 0);
        if (b.flags & Tiny)
            button->setFont(tiny);
        if (b.flags & Vertical)
            button->setVerticalText(true);
        if (b.flags & Theme) {
            button->setColor(TrackerConfig::colorThemeMain);
            button->setTextColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
        }
        // Only the four repeat buttons have no caption in the table. The two that increase a value
        // get the plus string and the other two the minus string; a new row with a null caption
        // would also get minus unless its id is added to this test.
        const char* caption = b.caption;
        if (caption == nullptr)
            caption = (b.id == ButtonRepeatStartPlus || b.id == ButtonRepeatLengthPlus) ? TrackerConfig::stringButtonPlus
                                                                                         : TrackerConfig::stringButtonMinus;
        button->setText(caption);
        group(b.group)->addControl(button);
    }

    // Adds a label or number field to a group. With a null listener the text reports its events to
    // nobody; passing the section makes it clickable, as the repeat labels and fields need for
    // switching between loop and selection offsets.
    auto text = [&](kw_int32 groupId, kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, bool shadow,
                    EventListenerInterface* listener) {
        KwStaticText* t = new KwStaticText(id, screen, listener, at(groupId, dx, dy), caption, shadow);
        group(groupId)->addControl(t);
        return t;
    };
    text(ContainerPlay, TextPlayLabel, "Play:", 4, 2, true, nullptr);
    text(ContainerPlay, TextPlayNote, "C-5", 8, 16, false, this);
    text(ContainerOffsets, TextDisplayLabel, "Display", 2, 4, true, nullptr);
    text(ContainerOffsets, TextLengthLabel, "Length", 2, 16, true, nullptr);
    text(ContainerOffsets, TextRepeatLabel, "Repeat", 2, 28, true, this);
    text(ContainerOffsets, TextReplenLabel, "Replen.", 2, 40, true, this);
    // The eight digits are placeholders as wide as the text offsetText normally produces;
    // realUpdate overwrites them.
    text(ContainerOffsets, TextDisplay, "12345678", 60, 4, false, this);
    text(ContainerOffsets, TextLength, "12345678", 60, 16, false, this);
    text(ContainerOffsets, TextRepeat, "12345678", 60, 28, false, this);
    text(ContainerOffsets, TextReplen, "12345678", 60, 40, false, this);

    struct Radio
    {
        kw_int32 groupId, id, x, y, w, h;
        std::initializer_list<const char*> items;
    };
    // The order of the items is their meaning: the index of a loop item is the loop type given to
    // the editor, and index 1 of the depth group stands for 16-bit. Reordering them would change
    // what handleEvent and realUpdate read and set.
    for (const Radio& r : {Radio{ContainerLoopType, RadioLoopType, 3, 1, 65, 50, {"No loop", "Forward", "Ping-pong", "One shot"}},
                           Radio{ContainerBitDepth, RadioBitDepth, 1, -1, 49, 25, {"8-bit", "16-bit"}}}) {
        KwRadioGroup* radio = new KwRadioGroup(r.id, screen, this, at(r.groupId, r.x, r.y), KwSize(r.w, r.h), 5);
        radio->setColor(TrackerConfig::colorThemeMain);
        radio->setFont(tiny);
        for (const char* item : r.items)
            radio->addItem(item);
        group(r.groupId)->addControl(radio);
    }

    sectionContainer->adjustContainerSize();
    screen->addControl(sectionContainer);
    // Set only after every control exists, because realUpdate looks controls up by id and uses
    // them without null tests once this is true.
    initialised = true;
    showSection(false);
}

// ---------------------------------------------------------------------------
// Showing and refreshing

void SectionSamples::showSection(bool show)
{
    if (sectionContainer != nullptr)
        sectionContainer->show(show);
}

// Swaps the pattern grid for this section or back while screen updates are paused, so the steps in
// between are not shown. The visible flag is set before update runs, since realUpdate fills in the
// widgets only when it is set. When hiding, update still attaches the selected sample but leaves
// the widgets alone.
void SectionSamples::show(bool show)
{
    KwScreen* screen = tracker.screen;
    screen->pauseUpdate(true);
    SectionAbstract::show(show);
    visible = show;
    if (!initialised)
        init();
    // The lists move up over the main menu whether or not the screen has a
    // pattern grid yet.
    KwControl* grid = screen->getControlByID(ControlPatternEditor);
    if (show) {
        if (grid != nullptr)
            grid->hide(true);
        replaceInstrumentListBoxes(true, 56);
        tracker.hideInputControl(true);
    } else {
        if (grid != nullptr)
            grid->show(true);
        replaceInstrumentListBoxes(false, 52);
    }
    update(true);
    showSection(show);
    if (show) {
        if (KwControl* lists = screen->getControlByID(ContainerInstrumentLists))
            screen->setFocus(lists, false);
        screen->pauseUpdate(false);
    } else {
        screen->pauseUpdate(false);
        screen->update();
    }
}

// Attaches the sample selected in the lists again and then redraws. Use it when the selection or
// the module may have changed; refresh is enough when only the view or the section's own state
// did.
void SectionSamples::update(bool repaint)
{
    realUpdate(repaint, false, true);
}

// Redraws from the sample already attached. Like update, it does nothing while the application's
// message box is modal.
void SectionSamples::refresh(bool repaint)
{
    realUpdate(repaint, false, false);
}

// Takes the instrument and sample from the list boxes, using index 0 when a list does not exist
// yet or has nothing selected.
void SectionSamples::attachCurrentSample()
{
    const kw_int32 instrument = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex() : 0;
    const kw_int32 sample = tracker.listBoxSamples != nullptr ? tracker.listBoxSamples->getSelectedIndex() : 0;
    tracker.moduleEditor->reloadSample(instrument < 0 ? 0 : instrument, sample < 0 ? 0 : sample);
}

// Attaches the selected sample first if the editor has none, so that a command started from here
// has something to work on. The result is null until init has run; handlers reached from the
// section's own controls can use it directly because those controls exist only after init.
SampleEditorControl* SectionSamples::getSampleEditorControl(bool attachSample)
{
    if (attachSample && sampleEditorControl != nullptr && editor()->getSample() == nullptr)
        attachCurrentSample();
    return sampleEditorControl;
}

void SectionSamples::resetSampleEditor()
{
    if (sampleEditorControl != nullptr)
        sampleEditorControl->reset();
}

// The lists are brought up to date first because update reads their selection to decide which
// sample to attach. Each step passes false, so nothing here asks for an immediate screen update.
void SectionSamples::updateAfterLoad()
{
    tracker.updateInstrumentsListBox(false);
    tracker.updateSamplesListBox(false);
    tracker.updateSampleEditorAndInstrumentSection(false);
    update(false);
}

void SectionSamples::catchUpAfterBox()
{
    // A load or an edit answered under the box would stay unseen: the box
    // only keeps the section from being painted over it.
    realUpdate(false, true, true);
}

void SectionSamples::setOffsetFormat(kw_uint32 format)
{
    // The settings file may hold anything; the formats are 0, 1 and 2.
    offsetFormat = format > 2 ? 2 : format;
    if (sampleEditorControl != nullptr)
        sampleEditorControl->setOffsetFormat(offsetFormat);
}

// Steps through hexadecimal, decimal and time and back to hexadecimal, without a redraw; the
// caller has to refresh.
void SectionSamples::toggleOffsetFormat()
{
    setOffsetFormat((offsetFormat + 1) % 3);
}

bool SectionSamples::isEmptySample() const
{
    return !editor()->isEditableSample();
}

// Moves the section so that its bottom meets the editor's bottom again. The value given to move is
// a distance, not a position: with the bottom at 480 and an editor height of 460 it is 20 lines
// up. A hidden section is left where it is.
void SectionSamples::notifyTabSwitch()
{
    if (!visible || sectionContainer == nullptr)
        return;
    const kw_int32 bottom = sectionContainer->getLocation().y + sectionContainer->getSize().height;
    sectionContainer->move(KwPoint(0, tracker.MAXEDITORHEIGHT() - bottom));
}

void SectionSamples::updateSampleWindow(bool update)
{
    if (sampleEditorControl == nullptr)
        return;
    tracker.screen->paintControl(sampleEditorControl, false);
    if (update)
        tracker.screen->update();
}

// Formats a value to fit the eight-column fields. Hexadecimal always fits in 32 bits; decimal
// keeps only the last eight digits, so 123456789 shows as 23456789. Time depends on the playing
// note, because the same number of samples lasts longer at a lower pitch.
KwString SectionSamples::offsetText(kw_uint32 value) const
{
    char text[64];
    switch (offsetFormat) {
    case 0: std::snprintf(text, sizeof(text), "%08X", value); break;
    case 1: std::snprintf(text, sizeof(text), "%08u", value % 100000000u); break;
    case 2: {
        char time[64];
        // The remainder keeps the time below 10000 seconds, which is under 167 minutes, before the
        // text is shortened.
        SampleEditorControl::formatMillis(time, editor()->convertSmpPosToMillis(value, playNote - 48) % 10000000u);
        // Shortening goes from the least important part up. A text such as 12m34.567s first
        // becomes 12m34s; if it were still longer than eight characters, everything after the
        // minutes would be dropped, and the last resort is a fixed word of exactly eight
        // characters.
        if (std::strlen(time) > 8) {
            // Too long: the seconds' fraction goes, then the seconds.
            if (char* point = std::strrchr(time, '.')) {
                point[0] = 's';
                point[1] = '\0';
            }
        }
        if (std::strlen(time) > 8) {
            if (char* m = std::strrchr(time, 'm'))
                m[1] = '\0';
        }
        if (std::strlen(time) > 8)
            std::strcpy(time, "toolarge");
        // Pads on the left, so shorter times line up with the right edge of the field.
        std::snprintf(text, sizeof(text), "%8s", time);
        break;
    }
    default: text[0] = '\0'; break;
    }
    return KwString(text);
}

void SectionSamples::setOffsetText(kw_int32 id, kw_uint32 value)
{
    if (offsetFormat > 2)
        return;
    if (KwControl* c = sectionContainer->getControlByID(id))
        static_cast<KwStaticText*>(c)->setText(offsetText(value));
}

// The one place where the widgets are filled from the document. With force it runs even while the
// application's message box is modal; otherwise it stops there and catchUpAfterBox makes up for it
// later. With reload it attaches the selected sample before the visibility test, so the editor
// follows the lists even when the section is hidden.
void SectionSamples::realUpdate(bool repaint, bool force, bool reload)
{
    if (!initialised)
        return;
    KwScreen* screen = tracker.screen;
    if (!force && tracker.messageBoxContainer != nullptr &&
        screen->getModalControl() == static_cast<KwControl*>(tracker.messageBoxContainer))
        return;
    if (reload)
        attachCurrentSample();
    if (!visible)
        return;

    SampleEditor* e = editor();
    SampleEditorControl* w = sampleEditorControl;
    w->setPlayNoteOffset(playNote - 48);
    // Masked to two bits so that the index stays within the four items of the group.
    static_cast<KwRadioGroup*>(sectionContainer->getControlByID(RadioLoopType))->setChoice(e->getLoopType() & 3);
    static_cast<KwRadioGroup*>(sectionContainer->getControlByID(RadioBitDepth))->setChoice(e->is16Bit() ? 1 : 0);

    const TXMSample* s = e->getSample();
    // Without a sample the length is 0, which also clamps both selection offsets below to 0.
    const kw_uint32 length = s != nullptr ? s->samplen : 0;
    setOffsetText(TextLength, length);
    setOffsetText(TextDisplay, static_cast<kw_uint32>(w->getCurrentDisplayRange()));
    const char format[2] = {offsetTypes[offsetFormat % 3], '\0'};
    static_cast<KwButton*>(sectionContainer->getControlByID(ButtonOffsetFormat))->setText(format);

    KwStaticText* repeatLabel = static_cast<KwStaticText*>(sectionContainer->getControlByID(TextRepeatLabel));
    KwStaticText* replenLabel = static_cast<KwStaticText*>(sectionContainer->getControlByID(TextReplenLabel));
    KwButton* kind = static_cast<KwButton*>(sectionContainer->getControlByID(ButtonOffsetKind));
    if (showRangeOffsets) {
        kind->setText("Rng");
        repeatLabel->setText("RStart");
        replenLabel->setText("REnd");
        // The ends may come in either order, depending on how the selection was made, and two
        // negative values mean there is none. They are sorted and limited to the sample: 500 and
        // -1 in a sample of 300 frames give 0 and 300. The 64-bit type matters, because comparing
        // a negative 32-bit value with the unsigned length would turn it into a huge number.
        const kw_int32 a = e->getSelectionStart(), b = e->getSelectionEnd();
        if (a < 0 && b < 0) {
            for (kw_int32 id : {TextRepeat, TextReplen})
                static_cast<KwStaticText*>(sectionContainer->getControlByID(id))->setText("--------");
        } else {
            int64_t lo = a < b ? a : b, hi = a > b ? a : b;
            lo = lo < 0 ? 0 : lo;
            hi = hi < 0 ? 0 : hi;
            lo = lo > length ? length : lo;
            hi = hi > length ? length : hi;
            setOffsetText(TextRepeat, static_cast<kw_uint32>(lo));
            setOffsetText(TextReplen, static_cast<kw_uint32>(hi));
        }
    } else {
        kind->setText("Rep");
        repeatLabel->setText("Repeat");
        replenLabel->setText("Replen.");
        setOffsetText(TextRepeat, static_cast<kw_uint32>(w->getRepeatStart()));
        setOffsetText(TextReplen, static_cast<kw_uint32>(w->getRepeatLength()));
    }

    char note[8];
    // Note numbers handed to getNoteName start at 1, while playNote runs from 0 to 95.
    PatternTools::getNoteName(note, static_cast<unsigned int>(playNote + 1));
    static_cast<KwStaticText*>(sectionContainer->getControlByID(TextPlayNote))->setText(note);

    auto clickable = [&](kw_int32 id, bool on) {
        static_cast<KwButton*>(sectionContainer->getControlByID(id))->setClickable(on);
    };
    const bool hasSample = !e->isEmptySample();
    for (kw_int32 id : {ButtonRangeAll, ButtonShowAll, ButtonVolume, ButtonDraw, ButtonPlayWave, ButtonPlayDisplay,
                        ButtonSave})
        clickable(id, hasSample);
    clickable(ButtonZoomOut, w->canZoomOut());
    for (kw_int32 id : {ButtonShowRange, ButtonCrop, ButtonPlayRange})
        clickable(id, w->hasValidSelection());
    clickable(ButtonRedoFilter, e->tool_canApplyLastFilter());
    clickable(ButtonUndo, e->canUndo());
    clickable(ButtonRedo, e->canRedo());
    // Cut and copy need a selection with some width; crop, show range and play range are enabled
    // by hasValidSelection alone.
    const bool nonEmptySelection = e->getSelectionEnd() != e->getSelectionStart() && w->hasValidSelection();
    clickable(ButtonCut, nonEmptySelection);
    clickable(ButtonCopy, nonEmptySelection);
    clickable(ButtonPaste, e->canPaste());

    // These paints are passed false and only collected; a single screen update at the end shows
    // them together, and only if repaint was asked for. The waveform is painted separately because
    // its group is not in repaintOrder.
    for (kw_int32 id : repaintOrder)
        screen->paintControl(sectionContainer->getControlByID(id), false);
    screen->paintControl(sampleEditorControl, false);
    if (repaint)
        screen->update();
}

// ---------------------------------------------------------------------------
// Events

void SectionSamples::handleConvertSampleResolution()
{
    SampleEditor* e = getSampleEditorControl(true)->getSampleEditor();
    KwRadioGroup* radio = static_cast<KwRadioGroup*>(sectionContainer->getControlByID(RadioBitDepth));
    // The depth already chosen changes nothing.
    if ((radio->getChoice() == 1) == e->is16Bit())
        return;
    if (!e->isEditableSample()) {
        e->convertSampleResolution(false);
        update(true);
        return;
    }
    // Shown as it was until the question is answered.
    radio->setChoice(e->is16Bit() ? 1 : 0);
    showMessageBox(MessageBoxConvert, "Convert sample data?", true);
}

// Carries out one button or text command. Those that only change the view or the section's state
// refresh at once, while edits rely on the notification that follows a change in the document. For
// a held button, repeat is true.
void SectionSamples::handleCommand(kw_int32 id, bool repeat)
{
    SampleEditor* e = editor();
    SampleEditorControl* w = sampleEditorControl;
    PlayerController* player = tracker.playerController;
    // Commands that must run once per click. Anything not listed repeats while the button is held,
    // such as the note steps, the repeat offset steps and the small zoom buttons; without the
    // list, holding Undo or a toggle would fire it again and again.
    static const kw_int32 commandOnly[] = {ButtonShowRange, ButtonRangeAll, ButtonZoomOut, ButtonShowAll,
                                           ButtonRedoFilter, ButtonCut, ButtonCopy, ButtonPaste, ButtonCrop,
                                           ButtonVolume, ButtonDraw, ButtonLoad, ButtonSave, ButtonClear,
                                           ButtonMinimize, ButtonUndo, ButtonRedo, TextRepeat, TextReplen,
                                           TextRepeatLabel, TextReplenLabel, ButtonOffsetKind, ButtonOffsetFormat,
                                           ButtonMenu};
    if (repeat)
        for (kw_int32 c : commandOnly)
            if (c == id)
                return;

    switch (id) {
    case ButtonStop: player->stopSample(); break;
    case ButtonNoteUp:
        if (playNote < 95)
            playNote++;
        refresh(true);
        break;
    case ButtonNoteDown:
        if (playNote > 0)
            playNote--;
        refresh(true);
        break;
    case ButtonPlayWave:
        if (e->getSample() != nullptr)
            player->playSample(*e->getSample(), playNote, -1, -1);
        break;
    case ButtonPlayRange: {
        const TXMSample* s = e->getSample();
        const kw_int32 a = e->getSelectionStart(), b = e->getSelectionEnd();
        if (s == nullptr || (a < 0 && b < 0))
            break;
        const int64_t length = s->samplen;
        int64_t lo = a < b ? a : b, hi = a > b ? a : b;
        // Limits both ends to the sample as realUpdate does for the display, so the part played is
        // the part whose offsets are shown.
        lo = lo < 0 ? 0 : (lo > length ? length : lo);
        hi = hi < 0 ? 0 : (hi > length ? length : hi);
        player->playSample(*s, playNote, static_cast<kw_int32>(lo), static_cast<kw_int32>(hi));
        break;
    }
    case ButtonPlayDisplay:
        if (e->getSample() != nullptr) {
            const kw_int32 p = w->getCurrentPosition();
            player->playSample(*e->getSample(), playNote, p, p + w->getCurrentDisplayRange());
        }
        break;
    case ButtonShowRange:
        w->showRange();
        refresh(true);
        break;
    case ButtonRangeAll: w->rangeAll(true); break;
    case ButtonRangeClear: w->rangeClear(true); break;
    case ButtonZoomOut:
        w->zoomOut(2.0f, -1);
        refresh(true);
        break;
    case ButtonShowAll:
        w->showAll();
        refresh(true);
        break;
    case ButtonRedoFilter: e->tool_applyLastFilter(); break;
    case ButtonCut: e->cut(); break;
    case ButtonCopy: e->copy(); break;
    case ButtonPaste: e->paste(); break;
    case ButtonCrop:
        // Crop, clear and minimise share one pattern: when the operation is not possible the
        // section is only brought up to date, with undo available it runs at once, and without
        // undo it asks first because it could not be taken back. The answer arrives in ActionOkay.
        if (!e->isEditableSample() || !w->hasValidSelection())
            update(true);
        else if (e->isUndoStackEnabled())
            e->cropSample();
        else
            showMessageBox(MessageBoxCrop, "Crop sample?");
        break;
    case ButtonVolume: getSampleEditorControl(true)->executeMenuCommand(SampleEditorControl::MenuCommandIDVolumeBoost); break;
    case ButtonDraw: {
        SampleEditorControl* c = getSampleEditorControl(true);
        // Draw mode belongs to the waveform control; the button is then set to match it and
        // repainted here, since no refresh sets its pressed state.
        c->setDrawMode(!c->isDrawMode());
        KwButton* b = static_cast<KwButton*>(sectionContainer->getControlByID(ButtonDraw));
        b->setPressed(c->isDrawMode());
        tracker.screen->paintControl(b, true);
        break;
    }
    case ButtonLoad: tracker.loadType(FileTypeSampleAllSamples); break;
    case ButtonSave:
        if (isEmptySample())
            tracker.showMessageBox(MessageBoxEmpty, "Sample is empty.", Tracker::MessageBoxOkay);
        else
            tracker.saveType(tracker.getCurrentSelectedSampleSaveType());
        break;
    case ButtonClear:
        if (!e->isEditableSample())
            update(true);
        else if (e->isUndoStackEnabled())
            e->clearSample();
        else
            showMessageBox(MessageBoxClear, "Clear sample?");
        break;
    case ButtonMinimize:
        if (!e->canMinimize())
            update(true);
        else if (e->isUndoStackEnabled())
            e->minimizeSample();
        else
            showMessageBox(MessageBoxMinimize, "Minimize sample?");
        break;
    case ButtonRepeatStartPlus:
    case ButtonRepeatStartMinus:
    case ButtonRepeatLengthPlus:
    case ButtonRepeatLengthMinus:
        // The same four buttons move the selection's ends or the sample's loop, depending on which
        // offsets are shown. In selection mode Length means the end, not a length. Only that
        // branch refreshes here; the loop is changed through the editor.
        if (showRangeOffsets) {
            if (id == ButtonRepeatStartPlus)
                w->increaseRangeStart();
            else if (id == ButtonRepeatStartMinus)
                w->decreaseRangeStart();
            else if (id == ButtonRepeatLengthPlus)
                w->increaseRangeEnd();
            else
                w->decreaseRangeEnd();
            refresh(true);
        } else if (id == ButtonRepeatStartPlus) {
            e->increaseRepeatStart();
        } else if (id == ButtonRepeatStartMinus) {
            e->decreaseRepeatStart();
        } else if (id == ButtonRepeatLengthPlus) {
            e->increaseRepeatLength();
        } else {
            e->decreaseRepeatLength();
        }
        break;
    case ButtonUndo: e->undo(); break;
    case ButtonRedo: e->redo(); break;
    case ButtonZoomInSmall: {
        SampleEditorControl* c = getSampleEditorControl(true);
        c->zoomIn(0.75f, -1);
        c->notifyUpdate();
        break;
    }
    case ButtonZoomOutSmall: {
        SampleEditorControl* c = getSampleEditorControl(true);
        c->zoomOut(1.25f, -1);
        c->notifyUpdate();
        break;
    }
    case TextRepeat:
    case TextReplen:
    case TextRepeatLabel:
    case TextReplenLabel:
    case ButtonOffsetKind:
        // Clicking either label, either number or the side button has the same effect, and it also
        // changes what the four plus and minus buttons act on.
        showRangeOffsets = !showRangeOffsets;
        refresh(true);
        break;
    case ButtonOffsetFormat:
        setOffsetFormat((offsetFormat + 1) % 3);
        refresh(true);
        break;
    case ButtonMenu: {
        SampleEditorControl* c = getSampleEditorControl(true);
        KwControl* button = sectionContainer->getControlByID(ButtonMenu);
        c->invokeContextMenu(button->getLocation(), false);
        break;
    }
    default: break;
    }
}

// Receives the events of the controls that name the section as their listener. It always returns
// 0.
kw_int32 SectionSamples::handleEvent(KwObject* sender, KwEvent* event)
{
    // The screen itself can be a sender but is not treated as a control, so it is sorted out
    // before the cast; the cases below that need a control ignore such events.
    KwControl* control = sender != nullptr && sender != tracker.screen ? static_cast<KwControl*>(sender) : nullptr;
    switch (event->getID()) {
    case evCommand:
    case evCommandRepeat:
        if (control != nullptr)
            handleCommand(control->getID(), event->getID() == evCommandRepeat);
        break;
    case evSelectionChanged:
        if (control == nullptr)
            break;
        if (control->getID() == RadioLoopType) {
            // The event's data points to the chosen index, which is the loop type itself; the mask
            // keeps it between 0 and 3.
            editor()->setLoopType(static_cast<kw_uint8>(*static_cast<const kw_int32*>(event->getDataPtr()) & 3));
            refresh(true);
        } else if (control->getID() == RadioBitDepth) {
            handleConvertSampleResolution();
        }
        break;
    case evEditorNotification:
        // A change reported by the waveform control is drawn even under a modal message box. The
        // sample is not attached again, since the notification concerns the one already being
        // edited.
        if (control == sampleEditorControl)
            realUpdate(true, true, false);
        break;
    case evChangesNotified: tracker.updateWindowTitle(); break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Answers of the confirmation boxes

kw_int32 SectionSamples::DialogResponderSamples::ActionOkay(KwObject* sender)
{
    SampleEditorControl* control = section.getSampleEditorControl(true);
    SampleEditor* e = control->getSampleEditor();
    switch (static_cast<KwDialogBase*>(sender)->getID()) {
    case MessageBoxConvert:
        e->convertSampleResolution(true);
        // Shows the whole sample again, because the conversion may leave the earlier view or zoom
        // out of step with the data.
        control->showAll();
        break;
    case MessageBoxClear: e->clearSample(); break;
    case MessageBoxMinimize: e->minimizeSample(); break;
    case MessageBoxCrop: e->cropSample(); break;
    default: break;
    }
    return 0;
}

// For the depth question No is an answer, not a cancel: the resolution still changes, with false
// passed for converting the data. For the other boxes No leaves the sample as it is.
kw_int32 SectionSamples::DialogResponderSamples::ActionNo(KwObject* sender)
{
    if (static_cast<KwDialogBase*>(sender)->getID() == MessageBoxConvert) {
        SampleEditorControl* control = section.getSampleEditorControl(true);
        control->getSampleEditor()->convertSampleResolution(false);
        control->showAll();
    }
    return 0;
}
