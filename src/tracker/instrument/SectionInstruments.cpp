/*
 * Builds the instrument page of the tracker and keeps its controls in step with the selected
 * instrument and sample. The first call of show runs init, which creates the panels, sliders,
 * buttons, envelope editor and piano; the update methods later find most of them by ID. Data flows
 * one way here: values are read from the module, sample and envelope editors and written into the
 * controls, with currentInstrument and currentSample choosing what is read. The update methods
 * rely on two flags, initialised and visible, and leave the controls alone until both are set. Two
 * stores of predefined envelopes live beside the page and are exchanged as text.
 */
#include "instrument/SectionInstruments.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "instrument/EnvelopeContainer.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/PianoControl.h"
#include "pattern/PatternTools.h"
#include "sample/SampleEditor.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <initializer_list>

namespace {

KwFont* tinyFont()
{
    return KwFont::getFont(KwFont::FONT_TINY);
}

} // namespace

// The control pointers stay null until init has run, which is why methods that can be called
// earlier test them first. The two envelope stores, by contrast, exist from here on, so predefined
// envelopes can be read and set before the page has been shown.
SectionInstruments::SectionInstruments(Tracker& owner)
    : SectionAbstract(owner),
      sectionContainer(nullptr),
      envelopeContainer(nullptr),
      sampleContainer(nullptr),
      instrumentContainer(nullptr),
      envelopeEditorControl(nullptr),
      pianoControl(nullptr),
      currentEnvelopeType(EnvelopeTypeVolume),
      visible(false),
      predefinedVolumeEnvelopes(new EnvelopeContainer(TrackerConfig::numPredefinedEnvelopes)),
      predefinedPanningEnvelopes(new EnvelopeContainer(TrackerConfig::numPredefinedEnvelopes))
{
    responder = new DialogResponderInstruments(*this);
    // Each default text is decoded once and the result goes into all slots of its store, so the
    // slots of one type start out alike until setEncodedEnvelope replaces some of them.
    const TEnvelope volume = EnvelopeContainer::decodeEnvelope(TrackerConfig::defaultPredefinedVolumeEnvelope);
    const TEnvelope panning = EnvelopeContainer::decodeEnvelope(TrackerConfig::defaultPredefinedPanningEnvelope);
    for (kw_int32 i = 0; i < TrackerConfig::numPredefinedEnvelopes; i++) {
        predefinedVolumeEnvelopes->store(i, volume);
        predefinedPanningEnvelopes->store(i, panning);
    }
}

SectionInstruments::~SectionInstruments()
{
    delete predefinedVolumeEnvelopes;
    delete predefinedPanningEnvelopes;
}

// ---------------------------------------------------------------------------
// Building

void SectionInstruments::init()
{
    // The section stands on the bottom edge of the editor area. notifyTabSwitch uses the same
    // formula to put it back, so the two must be changed together.
    init(0, tracker.MAXEDITORHEIGHT() - SectionHeight);
}

// Creates all controls of the page with the section's top left corner at (x, y0). The lambdas
// share the variable panel: newPanel replaces it and add puts a control into whatever it points
// to, so the order of the statements below decides which panel owns which control. Moving a line
// past a newPanel call moves its control to another panel.
void SectionInstruments::init(kw_int32 x, kw_int32 y0)
{
    KwScreen* screen = tracker.screen;
    const kw_int32 screenWidth = screen->getWidth();
    sectionContainer = new KwTransparentContainer(ContainerSection, screen, this, KwPoint(x, y0),
                                                  KwSize(screenWidth, SectionHeight));

    // Offsets count from the section's corner and not from the panel's. The sample panel starts at
    // dy 73, for example, so its "Vol." label at dy 77 sits 4 pixels below the panel's top.
    auto at = [x, y0](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y0 + dy); };
    KwContainer* panel = nullptr;
    auto newPanel = [&](kw_int32 id, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h) {
        panel = new KwContainer(id, screen, this, at(dx, dy), KwSize(w, h), false);
        panel->setColor(TrackerConfig::colorThemeMain);
        sectionContainer->addControl(panel);
        return panel;
    };
    auto add = [&](KwControl* c) {
        panel->addControl(c);
        return c;
    };
    // Labels get ID 0 and no listener, since nothing looks them up or waits for events from them.
    // Text that changes later has to be made with value instead.
    auto label = [&](const char* caption, kw_int32 dx, kw_int32 dy, bool tiny = false) {
        KwStaticText* t = new KwStaticText(0, nullptr, nullptr, at(dx, dy), caption, true);
        if (tiny) {
            // Sized to the tiny text, so that it covers no button beside it.
            t->setFont(tinyFont());
            t->calcExtent();
        }
        add(t);
        return t;
    };
    // The caption is just a first text. The update methods replace it through the ID, so each ID
    // used here needs a matching line in one of them.
    auto value = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy) {
        KwStaticText* t = new KwStaticText(id, screen, this, at(dx, dy), caption, false);
        add(t);
        return t;
    };
    auto button = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h,
                      bool tiny = false, EventListenerInterface* listener = nullptr) {
        // Without a listener of its own the button reports to this section.
        KwButton* b = new KwButton(id, screen, listener != nullptr ? listener : this, at(dx, dy), KwSize(w, h),
                                   true, true, true);
        if (tiny)
            b->setFont(tinyFont());
        b->setText(caption);
        add(b);
        return b;
    };
    // The mode buttons: flat, in the panel's colour, pressed while chosen.
    auto modeButton = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h,
                          bool tiny) {
        // The pressed look is not kept here: updateEnvelopeEditor sets it from currentEnvelopeType
        // and update sets it from the piano's mode.
        KwButton* b = new KwButton(id, screen, this, at(dx, dy), KwSize(w, h), false, true, false);
        b->setColor(TrackerConfig::colorThemeMain);
        b->setTextColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
        if (tiny)
            b->setFont(tinyFont());
        b->setText(caption);
        add(b);
        return b;
    };
    auto checkBox = [&](kw_int32 id, kw_int32 dx, kw_int32 dy) {
        add(new KwCheckBox(id, screen, this, at(dx, dy), true));
    };
    auto slider = [&](kw_int32 id, kw_int32 dx, kw_int32 dy, kw_int32 length, kw_uint32 maximum) {
        KwSlider* s = new KwSlider(id, screen, this, at(dx, dy), length, true, false);
        // The maximum set here is also the range setSlider uses to place the bar, so it must cover
        // the largest value the update methods pass in.
        s->setMaxValue(maximum);
        s->setBarSize(16384, false);
        add(s);
    };
    const char* plus = TrackerConfig::stringButtonPlus;
    const char* minus = TrackerConfig::stringButtonMinus;

    // The envelope area.
    envelopeContainer = newPanel(ContainerEnvelope, 0, 0, 320, 73);
    envelopeEditorControl =
        new EnvelopeEditorControl(ControlEnvelope, screen, this, at(2, 12), KwSize(224, 59), true);
    envelopeEditorControl->setBorderColor(TrackerConfig::colorThemeMain);
    envelopeEditorControl->attachEnvelopeEditor(getEnvelopeEditor());
    add(envelopeEditorControl);
    modeButton(ButtonEnvelopeVolume, "Vol", 2, 1, 32, 11, false);
    modeButton(ButtonEnvelopePanning, "Pan", 34, 1, 32, 11, false);
    button(ButtonEnvelopeUndo, "Undo", 70, 2, 22, 9, true);
    button(ButtonEnvelopeRedo, "Redo", 93, 2, 22, 9, true);
    button(ButtonEnvelopeCopy, "Copy", 116, 2, 22, 9, true);
    button(ButtonEnvelopePaste, "Paste", 139, 2, 27, 9, true);
    label("Zoom", 169, 4, true)->setColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
    button(ButtonZoomIn, plus, 194, 2, 12, 9);
    button(ButtonZoomOut, minus, 207, 2, 12, 9);
    checkBox(CheckBoxEnvelope, 228, 2);
    label("On", 241, 3);
    button(ButtonEnvelopeAdd, "Add", 260, 2, 28, 11);
    button(ButtonEnvelopeDelete, "Del", 289, 2, 28, 11);
    checkBox(CheckBoxSustain, 228, 16);
    label("Sustain:", 241, 17);
    label("Point", 228, 29);
    value(TextSustainPoint, "00", 276, 29);
    button(ButtonSustainPlus, plus, 296, 28, 10, 9);
    button(ButtonSustainMinus, minus, 307, 28, 10, 9);
    checkBox(CheckBoxLoop, 228, 39);
    label("Loop:", 241, 40);
    label("Start", 228, 52);
    value(TextLoopStart, "00", 276, 52);
    button(ButtonLoopStartPlus, plus, 296, 51, 10, 9);
    button(ButtonLoopStartMinus, minus, 307, 51, 10, 9);
    label("End", 228, 62);
    value(TextLoopEnd, "00", 276, 62);
    button(ButtonLoopEndPlus, plus, 296, 61, 10, 9);
    button(ButtonLoopEndMinus, minus, 307, 61, 10, 9);

    // The current sample's settings.
    sampleContainer = newPanel(ContainerSample, 0, 73, 116, 38);
    label("Vol.", 4, 77);
    value(TextVolume, "FF", 44, 77);
    slider(SliderVolume, 62, 75, 51, 64);
    label("Pan.", 4, 89);
    value(TextPanning, "FF", 44, 89);
    slider(SliderPanning, 62, 87, 51, 255);
    label("Ft.", 4, 101);
    value(TextFinetune, "-128", 28, 101);
    // Fine-tune runs from -128 to 127 but the slider takes unsigned values, so it works on 0 to
    // 255 and updateSampleSliders adds 128.
    slider(SliderFinetune, 62, 99, 51, 255);

    newPanel(ContainerRelativeNote, 0, 111, 116, 38);
    label("Rel.note:", 4, 114);
    value(TextRelativeNote, "C-4", 80, 114);
    button(ButtonOctaveUp, "Octave up", 4, 124, 56, 10, true);
    button(ButtonNoteUp, "Note up", 59, 124, 54, 10, true);
    button(ButtonOctaveDown, "Octave dn", 4, 135, 56, 10, true);
    button(ButtonNoteDown, "Note dn", 59, 135, 54, 10, true);

    // The instrument's settings.
    instrumentContainer = newPanel(ContainerInstrument, 116, 73, 165, 76);
    label("Fadeout", 120, 77);
    value(TextFadeout, "FFF", 184, 77);
    // The last position is not an ordinary fadeout value: updateInstrumentSliders shows FadeoutCut
    // and anything above it there, with the text "cut".
    slider(SliderFadeout, 210, 75, 68, FadeoutCut);
    label("Vibspeed", 120, 92);
    value(TextVibratoRate, "FF", 192, 92);
    slider(SliderVibratoRate, 210, 90, 68, 255);
    label("Vibdepth", 120, 107);
    value(TextVibratoDepth, "F", 200, 107);
    slider(SliderVibratoDepth, 210, 105, 68, 15);
    label("Vibsweep", 120, 122);
    value(TextVibratoSweep, "FF", 192, 122);
    slider(SliderVibratoSweep, 210, 120, 68, 255);
    label("Type:", 120, 137);
    KwRadioGroup* types = new KwRadioGroup(RadioVibratoType, screen, this, at(158, 133), KwSize(204, 20), 5);
    types->setColor(TrackerConfig::colorThemeMain);
    types->setHorizontal(true);
    // The order of the four items matters, because updateInstrumentSliders hands the instrument's
    // vibratoType to setChoice unchanged.
    for (const char* item : {"\xfc\xfb", "\xfa\xf9", "\xf8\xf7", "\xf6\xf5"})
        types->addItem(item);
    add(types);

    newPanel(ContainerFiles, 281, 73, 39, 23);
    button(ButtonLoad, "Load", 283, 75, 34, 9, true);
    button(ButtonSave, "Save", 283, 85, 34, 9, true);
    newPanel(ContainerCopySwap, 281, 96, 39, 23);
    button(ButtonCopy, "Copy", 283, 98, 34, 9, true);
    button(ButtonSwap, "Swap", 283, 108, 34, 9, true);
    newPanel(ContainerNavigation, 281, 119, 39, 30);
    // This button and Exit report to the tracker itself and not to this section, so their events
    // have to be handled there.
    button(ButtonSampleEditor, "Smp.Ed.", 283, 121, 34, 12, true, &tracker);
    button(ButtonExit, "Exit", 283, 134, 34, 12, false, &tracker);

    // The piano.
    newPanel(ContainerPiano, 0, 149, screenWidth, 39);
    // The 96 keys are eight octaves of twelve, the most the piano control offers.
    pianoControl = new PianoControl(ControlPiano, screen, this, at(33, 150), KwSize(screenWidth - 34, 37), 96, true);
    pianoControl->setColor(TrackerConfig::colorThemeMain);
    pianoControl->mode = PianoControl::ModePlay;
    // Key 48 is 4 * 12, the first key of the fifth octave, so the view opens in the middle of the
    // keyboard and not at its low end.
    pianoControl->assureNoteVisible(48);
    add(pianoControl);
    modeButton(ButtonPianoPlay, "Play", 1, 150, 30, 12, true);
    modeButton(ButtonPianoEdit, "Edit", 1, 162, 30, 12, true);
    button(ButtonStop, "Stop", 2, 174, 28, 11, true);

    sectionContainer->adjustContainerSize();
    screen->addControl(sectionContainer);
    // Set only after the last control exists. The update methods test this flag and then use the
    // results of control() without checking them for null.
    initialised = true;
    showSection(false);
}

// ---------------------------------------------------------------------------
// Showing and updating

EnvelopeEditor* SectionInstruments::getEnvelopeEditor()
{
    return tracker.getEnvelopeEditor();
}

// The list box wins over the module editor's own index when both exist, so the page follows what
// is selected on screen. With neither, the answer is 0.
kw_int32 SectionInstruments::currentInstrument() const
{
    if (tracker.listBoxInstruments != nullptr)
        return tracker.listBoxInstruments->getSelectedIndex();
    return tracker.moduleEditor != nullptr ? tracker.moduleEditor->currentInstrumentIndex : 0;
}

kw_int32 SectionInstruments::currentSample() const
{
    if (tracker.listBoxSamples != nullptr)
        return tracker.listBoxSamples->getSelectedIndex();
    return tracker.moduleEditor != nullptr ? tracker.moduleEditor->currentSampleIndex : 0;
}

// Gives null before init has built the section. Callers cast the result with static_cast, so an ID
// must keep the control class that init gave it; a change of class there needs a change of the
// casts too.
KwControl* SectionInstruments::control(kw_int32 id) const
{
    return sectionContainer != nullptr ? sectionContainer->getControlByID(id) : nullptr;
}

void SectionInstruments::repaintPanel(kw_int32 id, bool push)
{
    if (KwControl* c = control(id))
        tracker.screen->paintControl(c, push);
}

void SectionInstruments::showSection(bool show)
{
    if (sectionContainer != nullptr)
        sectionContainer->show(show);
}

// Screen updates are paused over the whole switch, so the half-changed layout is not shown. The
// page is built on the first call, whichever way the flag points. With the pattern editor present,
// showing also hides the pattern and rearranges the instrument lists, and hiding reverses those
// two steps.
void SectionInstruments::show(bool show)
{
    KwScreen* screen = tracker.screen;
    screen->pauseUpdate(true);
    if (!initialised)
        init();
    SectionAbstract::show(show);
    // Must come before the calls below. update returns at once while visible is false, and
    // updateEnvelopeEditor detaches the envelope on hiding only because the flag is already
    // cleared.
    visible = show;
    sectionContainer->show(show);

    // The leading :: picks the ID from the global scope, as this control belongs to the tracker's
    // screen and not to the section. It may be absent, and then the steps that concern the pattern
    // are skipped.
    KwControl* grid = tracker.patternEditorControl != nullptr ? screen->getControlByID(::ControlPatternEditor) : nullptr;
    if (show) {
        if (grid != nullptr) {
            grid->hide(true);
            replaceInstrumentListBoxes(true, 52);
            tracker.hideInputControl(true);
        }
        update(false);
        showSection(true);
        screen->setFocus(screen->getControlByID(::ContainerInstrumentLists), true);
        screen->pauseUpdate(false);
    } else {
        if (grid != nullptr) {
            grid->show(true);
            replaceInstrumentListBoxes(false, 52);
        }
        showSection(false);
        // Hidden, the section lets the envelope go: it is attached afresh
        // (with a fresh undo stack) when the section is shown again.
        updateEnvelopeEditor(false, false);
        screen->pauseUpdate(false);
        screen->update();
    }
}

// Keeps the piano's sample in step with the selection, as that is the number edit mode writes into
// a clicked key.
void SectionInstruments::notifySampleSelect(kw_int32 index)
{
    if (pianoControl != nullptr)
        pianoControl->currentSample = index;
}

// Brings the page in line after a change of module tab: its position first, then the envelope,
// then the piano's sample. While the page is hidden, the envelope step does no more than detach
// the old envelope, and the position is left as it is.
void SectionInstruments::notifyTabSwitch()
{
    if (visible && sectionContainer != nullptr) {
        const kw_int32 y = tracker.MAXEDITORHEIGHT() - SectionHeight;
        const KwPoint& at = sectionContainer->getLocation();
        // move takes a distance, not a target. A section at y 100 that belongs at y 140 is moved
        // by 40, and one already in place is not touched.
        if (at.y != y)
            sectionContainer->move(KwPoint(0, y - at.y));
    }
    updateEnvelopeEditor(false, true);
    resetPianoAssignment();
}

bool SectionInstruments::isEnvelopeVisible() const
{
    return envelopeContainer != nullptr && envelopeContainer->isVisible();
}

void SectionInstruments::updateEnvelopeWindow(bool repaint)
{
    if (envelopeEditorControl != nullptr)
        tracker.screen->paintControl(envelopeEditorControl, repaint);
}

void SectionInstruments::resetEnvelopeEditor()
{
    if (envelopeEditorControl != nullptr)
        envelopeEditorControl->reset();
}

// Falls back to sample 0, so that edit mode does not go on writing a number chosen in another
// module.
void SectionInstruments::resetPianoAssignment()
{
    if (pianoControl != nullptr)
        pianoControl->currentSample = 0;
}

// The lists come first because currentInstrument and currentSample read their selection; the
// section refreshed after them then shows the right entries.
void SectionInstruments::updateAfterLoad()
{
    tracker.updateInstrumentsListBox(false);
    tracker.updateSamplesListBox(false);
    tracker.updateSampleEditorAndInstrumentSection(false);
}

// Stores the value and places the bar to match, on a scale where 65536 is the far end. With a
// range of 0 to 64, a volume of 16 gives 16 / 64 * 65536 = 16384. The value must lie within the
// slider's range, since the subtraction is unsigned. An empty range puts the bar at 0 and avoids a
// division by zero.
void SectionInstruments::setSlider(kw_int32 id, kw_uint32 v)
{
    KwSlider* s = static_cast<KwSlider*>(control(id));
    if (s == nullptr)
        return;
    s->setCurrentValue(v);
    const kw_uint32 low = s->getMinValue(), high = s->getMaxValue();
    const float range = static_cast<float>(high - low);
    const kw_int32 position =
        range > 0.0f ? static_cast<kw_int32>(static_cast<float>(v - low) / range * 65536.0f) : 0;
    s->setBarPosition(position, false);
}

// Brings the envelope area up to date. While the page is hidden or not yet built it detaches the
// envelope and stops. Otherwise it marks the chosen type, loads that envelope again if reAttach is
// set, and then reads the button and check box states from the editor. Pass reAttach when the
// instrument, sample or type has changed; without it the attached envelope and its undo state are
// kept.
void SectionInstruments::updateEnvelopeEditor(bool repaint, bool reAttach)
{
    EnvelopeEditor* editor = getEnvelopeEditor();
    if (!initialised || !visible) {
        // The stack of what was shown is kept; it is filed at the next attach.
        if (editor != nullptr)
            editor->detachEnvelope();
        return;
    }

    KwButton* volume = static_cast<KwButton*>(control(ButtonEnvelopeVolume));
    KwButton* panning = static_cast<KwButton*>(control(ButtonEnvelopePanning));
    // Stays -1 when currentEnvelopeType is neither volume nor panning. The mode buttons then keep
    // their state and no envelope is loaded.
    kw_int32 type = -1;
    if (currentEnvelopeType == EnvelopeTypeVolume || currentEnvelopeType == EnvelopeTypePanning) {
        type = currentEnvelopeType;
        volume->setPressed(type == EnvelopeTypeVolume);
        panning->setPressed(type == EnvelopeTypePanning);
        envelopeEditorControl->setEnvelopeType(static_cast<kw_uint8>(type));
    }
    // Has to happen before the editor is queried below, or the undo buttons, check boxes and point
    // numbers would describe the envelope attached before.
    if (reAttach && type != -1 && tracker.moduleEditor != nullptr)
        tracker.moduleEditor->reloadEnvelope(currentInstrument(), currentSample(), type);

    const bool hasEditor = editor != nullptr;
    control(ButtonEnvelopeUndo)->enable(hasEditor && editor->canUndo());
    control(ButtonEnvelopeRedo)->enable(hasEditor && editor->canRedo());
    control(ButtonEnvelopeCopy)->enable(hasEditor && editor->canCopy());
    // Paste depends on the clipboard, which is reached through the class and not through this
    // editor, so it does not matter which envelope the copy came from.
    control(ButtonEnvelopePaste)->enable(!EnvelopeEditor::getClipBoard()->isEmpty());

    // Guards the editor calls below. With no editor or no envelope the three boxes are disabled
    // and unchecked, and the point numbers show 0.
    const bool attached = hasEditor && editor->getEnvelope() != nullptr;
    KwCheckBox* on = static_cast<KwCheckBox*>(control(CheckBoxEnvelope));
    KwCheckBox* sustain = static_cast<KwCheckBox*>(control(CheckBoxSustain));
    KwCheckBox* loop = static_cast<KwCheckBox*>(control(CheckBoxLoop));
    for (KwCheckBox* box : {on, sustain, loop})
        box->enable(attached);
    on->checkIt(attached && editor->isEnvelopeEnabled());
    sustain->checkIt(attached && editor->isSustainEnabled());
    loop->checkIt(attached && editor->isLoopEnabled());
    static_cast<KwStaticText*>(control(TextSustainPoint))->setIntValue(attached ? editor->getSustainPtIndex() : 0, 2);
    static_cast<KwStaticText*>(control(TextLoopStart))->setIntValue(attached ? editor->getLoopStartPtIndex() : 0, 2);
    static_cast<KwStaticText*>(control(TextLoopEnd))->setIntValue(attached ? editor->getLoopEndPtIndex() : 0, 2);

    tracker.screen->paintControl(envelopeContainer, repaint);
}

// Shows the sample editor's volume, panning and fine-tune. Each value goes to both a slider and a
// text, and the panel is painted once at the end.
void SectionInstruments::updateSampleSliders(bool repaint)
{
    if (!initialised || !visible)
        return;
    SampleEditor* sampleEditor = tracker.getSampleEditor();
    if (sampleEditor == nullptr)
        return;
    const kw_int32 volume = sampleEditor->getFT2Volume();
    setSlider(SliderVolume, static_cast<kw_uint32>(volume));
    static_cast<KwStaticText*>(control(TextVolume))->setHexValue(volume, 2);
    const kw_int32 panning = sampleEditor->getPanning();
    setSlider(SliderPanning, static_cast<kw_uint32>(panning));
    static_cast<KwStaticText*>(control(TextPanning))->setHexValue(panning, 2);
    const kw_int32 finetune = sampleEditor->getFinetune();
    // Shifts the signed value into the slider's range: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255. The text below shows the value unshifted, with its sign.
    setSlider(SliderFinetune, static_cast<kw_uint32>(finetune + 128));
    static_cast<KwStaticText*>(control(TextFinetune))->setIntValue(finetune, 4, true);
    repaintPanel(ContainerSample, repaint);
}

// Shows fadeout and vibrato settings of the current instrument. If the module editor has no entry
// for it, the controls keep their previous values.
void SectionInstruments::updateInstrumentSliders(bool repaint)
{
    if (!initialised || !visible || tracker.moduleEditor == nullptr)
        return;
    ModuleEditor::EditorInstrument* instrument = tracker.moduleEditor->getInstrumentInfo(currentInstrument());
    if (instrument == nullptr)
        return;
    // Taken as an unsigned word, so a value with the top bit set counts as large and not as
    // negative.
    const kw_uint32 fadeout = static_cast<zp_uword>(instrument->fadeout);
    KwStaticText* fadeoutText = static_cast<KwStaticText*>(control(TextFadeout));
    // Values from FadeoutCut upwards share the slider's last position and one text, so the display
    // does not tell them apart.
    if (fadeout < static_cast<kw_uint32>(FadeoutCut)) {
        setSlider(SliderFadeout, fadeout);
        fadeoutText->setHexValue(static_cast<kw_int32>(fadeout), 3);
    } else {
        setSlider(SliderFadeout, FadeoutCut);
        fadeoutText->setText("cut");
    }
    setSlider(SliderVibratoRate, instrument->vibratoRate);
    static_cast<KwStaticText*>(control(TextVibratoRate))->setHexValue(instrument->vibratoRate, 2);
    setSlider(SliderVibratoDepth, instrument->vibratoDepth);
    static_cast<KwStaticText*>(control(TextVibratoDepth))->setHexValue(instrument->vibratoDepth, 1);
    setSlider(SliderVibratoSweep, instrument->vibratoSweep);
    static_cast<KwStaticText*>(control(TextVibratoSweep))->setHexValue(instrument->vibratoSweep, 2);
    static_cast<KwRadioGroup*>(control(RadioVibratoType))->setChoice(instrument->vibratoType);
    repaintPanel(ContainerInstrument, repaint);
}

// Refreshes the whole page from the current selection. The parts are called with repaint off and
// paint without pushing to the screen; a single push at the end covers them all. The envelope is
// always attached again here, so call updateEnvelopeEditor with reAttach false when just its
// buttons need refreshing.
void SectionInstruments::update(bool repaint)
{
    if (!initialised || !visible)
        return;
    updateEnvelopeEditor(false, true);
    updateSampleSliders(false);

    SampleEditor* sampleEditor = tracker.getSampleEditor();
    // Room for a three-character name such as "C-4" and the closing zero.
    char name[4];
    // Relative note 0 is shown as note 49, and 12 as note 61, an octave higher. Without a sample
    // editor the name for 0 is shown.
    PatternTools::getNoteName(name, static_cast<unsigned int>(
                                        (sampleEditor != nullptr ? sampleEditor->getRelNoteNum() : 0) + 49));
    static_cast<KwStaticText*>(control(TextRelativeNote))->setText(name);

    // The piano works on its own copy of the table, so a change of instrument reaches the keys
    // only when it is handed over again. With no module editor the table is cleared.
    pianoControl->setSampleTable(tracker.moduleEditor != nullptr
                                     ? tracker.moduleEditor->getSampleTable(currentInstrument())
                                     : nullptr);
    updateInstrumentSliders(false);

    KwButton* edit = static_cast<KwButton*>(control(ButtonPianoEdit));
    KwButton* play = static_cast<KwButton*>(control(ButtonPianoPlay));
    // The mode is held by the piano control alone; the two buttons are set from it, so exactly one
    // looks pressed in either mode.
    edit->setPressed(pianoControl->mode == PianoControl::ModeEdit);
    play->setPressed(pianoControl->mode == PianoControl::ModePlay);

    repaintPanel(ContainerPiano, false);
    repaintPanel(ContainerRelativeNote, false);
    tracker.screen->paintControl(pianoControl, false);
    if (repaint)
        tracker.screen->update();
}

// ---------------------------------------------------------------------------
// Predefined envelopes

EnvelopeContainer* SectionInstruments::store(EnvelopeTypes type) const
{
    if (type == EnvelopeTypeVolume)
        return predefinedVolumeEnvelopes;
    if (type == EnvelopeTypePanning)
        return predefinedPanningEnvelopes;
    // Only volume and panning have a store. getEncodedEnvelope and setEncodedEnvelope use the
    // result without a test, so their callers must pass one of these two types.
    KW_ASSERT(false);
    return nullptr;
}

kw_int32 SectionInstruments::getNumPredefinedEnvelopes() const
{
    return TrackerConfig::numPredefinedEnvelopes;
}

// Gives the envelope in a slot as text, or an empty string when the store returns none for that
// index.
KwString SectionInstruments::getEncodedEnvelope(EnvelopeTypes type, kw_int32 index) const
{
    const TEnvelope* e = store(type)->restore(index);
    return e != nullptr ? EnvelopeContainer::encodeEnvelope(*e) : KwString();
}

// The counterpart of getEncodedEnvelope: decodes the text and replaces the slot's envelope. Both
// stores were made with numPredefinedEnvelopes slots, so the index should run from 0 to one less
// than that.
void SectionInstruments::setEncodedEnvelope(EnvelopeTypes type, kw_int32 index, const KwString& text)
{
    store(type)->store(index, EnvelopeContainer::decodeEnvelope(text));
}
