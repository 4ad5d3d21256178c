// The instruments section: the lower screen part in which the user edits the
// current instrument. Its volume and panning envelopes in the envelope view,
// the current sample's volume, panning, finetune and relative note, the
// fade-out and auto-vibrato, and the note-to-sample map on the piano, which
// also plays notes. It loads, saves, copies, swaps and stops instruments.
// It also keeps the predefined volume and panning envelopes the settings
// carry.
#pragma once

#include "core/KwString.h"
#include "dialogs/DialogResponder.h"
#include "shell/SectionAbstract.h"

// Builds the editing surface for one instrument on top of controls that report back by numeric id.
// Events enter through handleEvent, which ignores them until the section is initialised and then
// hands slider movements to handleSlider and button presses to handleCommand. Those two write to
// the sample editor, the envelope editor or the module's instrument record, and afterwards call
// the update methods so that the controls show the stored values. The selected envelope type, the
// envelope view and the piano are kept as members because several of these paths share them.
class EnvelopeContainer;
class EnvelopeEditor;
class EnvelopeEditorControl;
class KwContainer;
class KwControl;
class KwTransparentContainer;
class PianoControl;

class SectionInstruments : public SectionAbstract
{
public:
    // Tells the one envelope editor which envelope to work on. handleCommand derives it from the
    // volume and panning buttons and passes the same value to setEnvelopeType.
    enum EnvelopeTypes : kw_int32
    {
        EnvelopeTypeVolume = 0,
        EnvelopeTypePanning = 1
    };

    // Every control and panel the section builds, by its id.
    enum ControlIDs : kw_int32
    {
        ButtonPianoEdit = 234,
        ButtonPianoPlay = 235,
        ButtonEnvelopeUndo = 236,
        ButtonEnvelopeRedo = 237,
        ButtonEnvelopeCopy = 238,
        ButtonEnvelopePaste = 239,
        ButtonEnvelopeAdd = 240,
        ButtonEnvelopeDelete = 241,
        ButtonSustainPlus = 242,
        ButtonSustainMinus = 243,
        ButtonLoopStartPlus = 244,
        ButtonLoopStartMinus = 245,
        ButtonLoopEndPlus = 246,
        ButtonLoopEndMinus = 247,
        ButtonEnvelopeVolume = 248,
        ButtonEnvelopePanning = 249,
        CheckBoxEnvelope = 250,
        CheckBoxSustain = 251,
        CheckBoxLoop = 252,
        SliderVolume = 253,
        SliderPanning = 254,
        SliderFinetune = 255,
        ButtonOctaveUp = 256,
        ButtonOctaveDown = 257,
        ButtonNoteUp = 258,
        ButtonNoteDown = 259,
        SliderFadeout = 260,
        SliderVibratoRate = 261,
        SliderVibratoDepth = 262,
        SliderVibratoSweep = 263,
        RadioVibratoType = 264,
        ButtonExit = 265,
        ButtonLoad = 266,
        ButtonSave = 267,
        ButtonCopy = 268,
        ButtonSwap = 269,
        ButtonStop = 280,
        ButtonSampleEditor = 534,
        ButtonZoomIn = 760,
        ButtonZoomOut = 761,
        ContainerEnvelope = 3006,
        // Shares 3006 with ContainerEnvelope, so the id alone cannot tell the view from its panel.
        // handleEvent therefore recognises the envelope view by its pointer.
        ControlEnvelope = 3006,
        ContainerSample = 3008,
        ContainerRelativeNote = 3009,
        ContainerInstrument = 3010,
        ContainerNavigation = 3011,
        ContainerFiles = 3012,
        ContainerCopySwap = 3013,
        ContainerPiano = 3014,
        ContainerSection = 3050,
        TextSustainPoint = 10500,
        TextLoopStart = 10501,
        TextLoopEnd = 10502,
        TextVolume = 10503,
        TextPanning = 10504,
        TextFinetune = 10505,
        TextRelativeNote = 10506,
        TextFadeout = 10507,
        TextVibratoRate = 10508,
        TextVibratoDepth = 10509,
        TextVibratoSweep = 10510,
        ControlPiano = 10001,
        // This id and the next go to initInstrumentChooser, so the chooser knows which of the two
        // operations it was opened for.
        BoxCopyChooser = 21000,
        BoxSwapChooser = 21001
    };

    static constexpr kw_int32 SectionHeight = 188;
    // Fade-out slider position that stands for "cut".
    static constexpr kw_int32 FadeoutCut = 4096;

    explicit SectionInstruments(Tracker& tracker);
    ~SectionInstruments() override;

    // Copying is ruled out because the section holds raw pointers to its controls and envelope
    // stores, which a memberwise copy would share.
    SectionInstruments(const SectionInstruments&) = delete;
    SectionInstruments& operator=(const SectionInstruments&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void showSection(bool show) override;
    void init() override;
    void init(kw_int32 x, kw_int32 y) override;
    void show(bool show) override;
    void update(bool repaint = true) override;
    void notifySampleSelect(kw_int32 index) override;
    void notifyTabSwitch() override;

    EnvelopeEditor* getEnvelopeEditor();
    EnvelopeEditorControl* getEnvelopeEditorControl() const { return envelopeEditorControl; }
    PianoControl* getPianoControl() const { return pianoControl; }
    KwTransparentContainer* getSectionContainer() const { return sectionContainer; }
    bool isVisible() const { return visible; }
    EnvelopeTypes getCurrentEnvelopeType() const { return currentEnvelopeType; }

    bool isEnvelopeVisible() const;
    void updateEnvelopeWindow(bool repaint = true);
    void resetEnvelopeEditor();
    void resetPianoAssignment();
    void updateAfterLoad();
    // handleEvent passes false for reAttach when the envelope view itself reports a change, as the
    // same envelope is still being edited then.
    void updateEnvelopeEditor(bool repaint, bool reAttach);
    void updateSampleSliders(bool repaint);
    void updateInstrumentSliders(bool repaint);

    kw_int32 getNumPredefinedEnvelopes() const;
    KwString getEncodedEnvelope(EnvelopeTypes type, kw_int32 index) const;
    void setEncodedEnvelope(EnvelopeTypes type, kw_int32 index, const KwString& text);

private:
    // Holds only a reference to the section, so the section must outlive the responder.
    class DialogResponderInstruments : public DialogResponder
    {
    public:
        explicit DialogResponderInstruments(SectionInstruments& s) : section(s) {}

    private:
        [[maybe_unused]] SectionInstruments& section;
    };

    // Counted from zero, as getInstrumentInfo takes it. Display texts and stopInstrument need one
    // more, so instrument index 0 is passed to them as 1.
    kw_int32 currentInstrument() const;
    // Counted from zero and also shown that way, unlike the instrument number.
    kw_int32 currentSample() const;
    // Returns the plain base type, so callers cast to the control class that belongs to the id.
    // handleSlider treats null as nothing to do.
    KwControl* control(kw_int32 id) const;
    void repaintPanel(kw_int32 id, bool push);
    void setSlider(kw_int32 id, kw_uint32 value);
    void handleCommand(kw_int32 id, bool repeat);
    void handleSlider(kw_int32 id);
    void openChooser(bool swap);
    EnvelopeContainer* store(EnvelopeTypes type) const;

    KwTransparentContainer* sectionContainer;
    KwContainer* envelopeContainer;
    KwContainer* sampleContainer;
    KwContainer* instrumentContainer;
    EnvelopeEditorControl* envelopeEditorControl;
    PianoControl* pianoControl;
    // Changed before the envelope editor is told, so a refresh that follows finds both in
    // agreement.
    EnvelopeTypes currentEnvelopeType;
    bool visible;
    EnvelopeContainer* predefinedVolumeEnvelopes;
    EnvelopeContainer* predefinedPanningEnvelopes;
};
