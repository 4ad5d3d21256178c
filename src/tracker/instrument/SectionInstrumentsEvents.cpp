// What the instruments section does with its controls' events.
#include "instrument/SectionInstruments.h"

#include "controls/KwCheckBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSlider.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/FileTypes.h"
#include "document/ModuleEditor.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/PianoControl.h"
#include "playback/PlayerController.h"
#include "sample/SampleEditor.h"
#include "shell/InputControlListener.h"
#include "shell/TabManager.h"
#include "shell/Tracker.h"

#include <cstdio>

namespace {

// The buttons that also act while they auto-repeat.
bool repeats(kw_int32 id)
{
    // Buttons that open something, such as Load, Save, Copy and Swap, are left to the default
    // case. Holding one down must not open it again on each repeat.
    switch (id) {
    case SectionInstruments::ButtonEnvelopeUndo:
    case SectionInstruments::ButtonEnvelopeRedo:
    case SectionInstruments::ButtonEnvelopeCopy:
    case SectionInstruments::ButtonEnvelopePaste:
    case SectionInstruments::ButtonEnvelopeAdd:
    case SectionInstruments::ButtonEnvelopeDelete:
    case SectionInstruments::ButtonSustainPlus:
    case SectionInstruments::ButtonSustainMinus:
    case SectionInstruments::ButtonLoopStartPlus:
    case SectionInstruments::ButtonLoopStartMinus:
    case SectionInstruments::ButtonLoopEndPlus:
    case SectionInstruments::ButtonLoopEndMinus:
    case SectionInstruments::ButtonOctaveUp:
    case SectionInstruments::ButtonOctaveDown:
    case SectionInstruments::ButtonNoteUp:
    case SectionInstruments::ButtonNoteDown:
    case SectionInstruments::ButtonStop:
    case SectionInstruments::ButtonZoomIn:
    case SectionInstruments::ButtonZoomOut:
        return true;
    default:
        return false;
    }
}

} // namespace

// Sorts events by kind first and by sender second. Most senders are told apart by id, but the
// envelope view and the piano by pointer. The result is 0 on every path.
kw_int32 SectionInstruments::handleEvent(KwObject* sender, KwEvent* event)
{
    if (!initialised || sender == nullptr)
        return 0;
    // The cast is unchecked and happens before the event kind is known, so whatever sends events
    // here must be a KwControl.
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();

    switch (event->getID()) {
    case evChangesNotified:
        tracker.updateWindowTitle();
        break;

    case evEditorNotification:
        // Compares pointers because the view's id is also that of its container. Other senders of
        // this notification are ignored.
        if (sender == envelopeEditorControl)
            updateEnvelopeEditor(true, false);
        break;

    case evSelectionChanged:
        if (id == RadioVibratoType) {
            ModuleEditor::EditorInstrument* instrument =
                tracker.moduleEditor->getInstrumentInfo(currentInstrument());
            // Without an instrument record there is nothing to write, and leaving here also keeps
            // the module from being marked as changed.
            if (instrument == nullptr)
                break;
            tracker.setChanged();
            instrument->vibratoType =
                static_cast<zp_ubyte>(static_cast<KwRadioGroup*>(sender)->getChoice());
            // The record is edited in place and this call receives only the index, so the new
            // vibrato type has to be stored before it.
            tracker.moduleEditor->updateInstrumentData(currentInstrument());
            updateInstrumentSliders(true);
        } else if (sender == pianoControl) {
            tracker.inputControlListener->sendNote(event->getInt(), -1);
        }
        break;

    case evContentUpdated:
        if (sender == pianoControl) {
            tracker.setChanged();
            // The piano holds the edited note-to-sample map, so the whole table is handed over
            // rather than the single key that changed.
            tracker.moduleEditor->updateSampleTable(currentInstrument(), pianoControl->getSampleTable());
        } else {
            // Any sender other than the piano is taken for a slider here. handleSlider reads its
            // value before looking at the id, so a control of another class must not send this
            // event.
            handleSlider(id);
        }
        break;

    case evCommand:
    case evCommandRepeat:
        // A first press passes for every button. Only its repeats are filtered, through the list
        // in repeats().
        if (event->getID() == evCommandRepeat && !repeats(id))
            break;
        handleCommand(id, event->getID() == evCommandRepeat);
        break;

    default:
        break;
    }
    return 0;
}

// Works in two stages. Volume, panning and finetune belong to the sample, go through the sample
// editor and return early. The remaining sliders change the instrument record and share the steps
// at the end.
void SectionInstruments::handleSlider(kw_int32 id)
{
    KwSlider* slider = static_cast<KwSlider*>(control(id));
    if (slider == nullptr)
        return;
    // Taken as a signed number so that the finetune subtraction below can go under zero.
    const kw_int32 v = static_cast<kw_int32>(slider->getCurrentValue());
    SampleEditor* sampleEditor = tracker.getSampleEditor();
    switch (id) {
    case SliderVolume:
        sampleEditor->setFT2Volume(v);
        updateSampleSliders(true);
        return;
    case SliderPanning:
        sampleEditor->setPanning(v);
        updateSampleSliders(true);
        return;
    case SliderFinetune:
        // The slider counts from zero while finetune is signed around the middle: position 0 gives
        // -128, 128 gives 0 and 255 gives 127.
        sampleEditor->setFinetune(v - 128);
        updateSampleSliders(true);
        return;
    default:
        break;
    }

    ModuleEditor::EditorInstrument* instrument = tracker.moduleEditor->getInstrumentInfo(currentInstrument());
    if (instrument == nullptr)
        return;
    switch (id) {
    case SliderFadeout:
        // The cut position is stored as 0x7FFF instead of its own number. Position 4095 is stored
        // as 4095, while 4096 becomes 32767. Code that sets the slider from the record has to map
        // this back.
        instrument->fadeout = v == FadeoutCut ? 0x7FFF : static_cast<zp_uword>(v);
        break;
    case SliderVibratoRate:
        instrument->vibratoRate = static_cast<zp_ubyte>(v);
        break;
    case SliderVibratoDepth:
        instrument->vibratoDepth = static_cast<zp_ubyte>(v);
        break;
    case SliderVibratoSweep:
        instrument->vibratoSweep = static_cast<zp_ubyte>(v);
        break;
    default:
        // An unknown id leaves before the shared steps, so it neither marks the module as changed
        // nor updates the instrument.
        return;
    }
    tracker.setChanged();
    tracker.moduleEditor->updateInstrumentData(currentInstrument());
    updateInstrumentSliders(true);
}

// How a case ends matters: those that break run the full update at the bottom, and those that
// return skip it. A new command that changes what the controls show should break, unless it
// refreshes them in another way.
void SectionInstruments::handleCommand(kw_int32 id, bool)
{
    EnvelopeEditor* editor = getEnvelopeEditor();
    SampleEditor* sampleEditor = tracker.getSampleEditor();
    switch (id) {
    case ButtonPianoEdit:
        pianoControl->mode = PianoControl::ModeEdit;
        break;
    case ButtonPianoPlay:
        pianoControl->mode = PianoControl::ModePlay;
        break;
    case ButtonEnvelopeUndo:
        editor->undo();
        return;
    case ButtonEnvelopeRedo:
        editor->redo();
        return;
    case ButtonEnvelopeCopy:
        editor->makeCopy();
        break;
    case ButtonEnvelopePaste:
        editor->pasteCopy();
        break;
    case ButtonEnvelopeAdd:
        editor->addPoint();
        break;
    case ButtonEnvelopeDelete:
        editor->deletePoint();
        break;
    case ButtonSustainPlus:
        editor->selectNextSustainPoint();
        break;
    case ButtonSustainMinus:
        editor->selectPreviousSustainPoint();
        break;
    case ButtonLoopStartPlus:
        editor->selectNextLoopStartPoint();
        break;
    case ButtonLoopStartMinus:
        editor->selectPreviousLoopStartPoint();
        break;
    case ButtonLoopEndPlus:
        editor->selectNextLoopEndPoint();
        break;
    case ButtonLoopEndMinus:
        editor->selectPreviousLoopEndPoint();
        break;
    case ButtonEnvelopeVolume:
    case ButtonEnvelopePanning:
        // One case serves both buttons, so the id decides the type. The member and the editor are
        // set together, because the update afterwards relies on the section's current type.
        currentEnvelopeType = id == ButtonEnvelopeVolume ? EnvelopeTypeVolume : EnvelopeTypePanning;
        editor->setEnvelopeType(currentEnvelopeType);
        break;
    case CheckBoxEnvelope:
        // The state is read from the check box instead of flipping the envelope's own flag, so
        // what is shown and what is stored cannot drift apart. The next two cases do the same.
        editor->enableEnvelope(static_cast<KwCheckBox*>(control(id))->isChecked());
        break;
    case CheckBoxSustain:
        editor->enableSustain(static_cast<KwCheckBox*>(control(id))->isChecked());
        break;
    case CheckBoxLoop:
        editor->enableLoop(static_cast<KwCheckBox*>(control(id))->isChecked());
        break;
    case ButtonOctaveUp:
        // Relative notes count in semitones, so an octave is a step of 12 and the note buttons
        // below use 1.
        sampleEditor->increaseRelNoteNum(12);
        break;
    case ButtonOctaveDown:
        sampleEditor->increaseRelNoteNum(-12);
        break;
    case ButtonNoteUp:
        sampleEditor->increaseRelNoteNum(1);
        break;
    case ButtonNoteDown:
        sampleEditor->increaseRelNoteNum(-1);
        break;
    case ButtonLoad:
        tracker.loadType(FileTypeInstrumentAllInstruments);
        return;
    case ButtonSave:
        tracker.saveType(FileTypeInstrumentXI);
        return;
    case ButtonCopy:
    case ButtonSwap:
        openChooser(id == ButtonSwap);
        return;
    case ButtonStop:
        // The player counts instruments from one, so the first instrument, index 0, is stopped as
        // 1.
        tracker.playerController->stopInstrument(currentInstrument() + 1);
        return;
    case ButtonZoomIn:
        // The scale runs opposite to the zoom. Zooming in asks for half of it, for example 256
        // after 512, and zooming out asks for double.
        envelopeEditorControl->setScale(envelopeEditorControl->getScale() / 2);
        break;
    case ButtonZoomOut:
        envelopeEditorControl->setScale(envelopeEditorControl->getScale() * 2);
        break;
    default:
        return;
    }
    update(true);
}

// Copy and swap share one chooser and differ only in texts and id. The current instrument and
// sample are the source.
void SectionInstruments::openChooser(bool swap)
{
    char instrumentLine[100], sampleLine[100];
    const kw_int32 instrument = currentInstrument();
    const kw_int32 sample = currentSample();
    // Numbers appear in hexadecimal and instruments from one, so index 15 reads "10". The target
    // shown at first is instrument 1.
    std::snprintf(instrumentLine, sizeof instrumentLine, swap ? "Swap ins. %x with %x" : "Copy ins. %x to %x",
                  static_cast<unsigned>(instrument + 1), 1u);
    // Samples are shown from zero, so nothing is added and the first target is 0.
    std::snprintf(sampleLine, sizeof sampleLine, swap ? "Swap smp. %x with %x" : "Copy smp. %x to %x",
                  static_cast<unsigned>(sample), 0u);
    tracker.initInstrumentChooser(swap ? BoxSwapChooser : BoxCopyChooser, swap ? "Swap ins" : "Copy ins",
                                  swap ? "Swap smp" : "Copy smp",
                                  swap ? "Swap instrument/sample\xef" : "Copy instrument/sample\xef", instrumentLine,
                                  sampleLine, instrument, sample, tracker.tabManager->getSelectedTabIndex());
    // Must follow initInstrumentChooser, which prepares the chooser that is made modal here.
    tracker.screen->setModalControl(tracker.instrumentChooser, true);
}
