// The samples section: the bottom 184 lines of the screen with the waveform
// and around it the buttons, radio groups and number fields for previewing
// the current sample at a note, selecting and zooming, the clipboard, crop,
// clear and minimise, loop type and bit depth, the loop or selection
// offsets, load and save. The section edits nothing itself: every change
// goes through the document's SampleEditor or the waveform control, whose
// notifications come back as a refresh.
#pragma once

#include "dialogs/DialogResponder.h"
#include "shell/SectionAbstract.h"

class KwContainer;
class SampleEditor;
class SampleEditorControl;

class SectionSamples : public SectionAbstract
{
public:
    enum
    {
        SectionHeight = 184,
        ContainerSection = 3051,
        ContainerWaveform = 3015,
        ContainerPlay = 3016,
        ContainerView = 3017,
        ContainerClipboard = 3018,
        ContainerCropVolDraw = 3019,
        ContainerMenu = 61446,
        ContainerLoopType = 3020,
        ContainerBitDepth = 3021,
        ContainerZoom = 3047,
        ContainerFiles = 3024,
        ContainerOffsets = 3022,

        ControlWaveform = 10002,
        TextPlayLabel = 0,
        TextPlayNote = 10515,
        ButtonStop = 280,
        ButtonNoteUp = 281,
        ButtonNoteDown = 282,
        ButtonPlayWave = 283,
        ButtonPlayRange = 284,
        ButtonPlayDisplay = 285,
        ButtonShowRange = 286,
        ButtonRangeAll = 287,
        ButtonRangeClear = 288,
        ButtonZoomOut = 289,
        ButtonShowAll = 290,
        ButtonRedoFilter = 291,
        ButtonCut = 292,
        ButtonCopy = 293,
        ButtonPaste = 294,
        ButtonCrop = 295,
        ButtonVolume = 296,
        ButtonDraw = 297,
        RadioLoopType = 298,
        RadioBitDepth = 299,
        ButtonExit = 300,
        ButtonLoad = 301,
        ButtonSave = 302,
        ButtonClear = 303,
        ButtonMinimize = 304,
        ButtonRepeatStartPlus = 305,
        ButtonRepeatStartMinus = 306,
        ButtonRepeatLengthPlus = 307,
        ButtonRepeatLengthMinus = 308,
        ButtonUndo = 310,
        ButtonRedo = 311,
        ButtonZoomInSmall = 312,
        ButtonZoomOutSmall = 313,
        ButtonInstrumentEditor = 535,
        TextDisplayLabel = 61440,
        TextLengthLabel = 61441,
        TextRepeatLabel = 61442,
        TextReplenLabel = 61443,
        ButtonOffsetKind = 61444,
        ButtonOffsetFormat = 61445,
        ButtonMenu = 61447,
        TextLength = 10511,
        TextDisplay = 10512,
        TextRepeat = 10513,
        TextReplen = 10514,

        MessageBoxConvert = 30000,
        MessageBoxClear = 30001,
        MessageBoxMinimize = 30002,
        MessageBoxCrop = 30003,
        MessageBoxEmpty = 29999
    };

    class DialogResponderSamples : public DialogResponder
    {
    public:
        explicit DialogResponderSamples(SectionSamples& owner) : section(owner) {}
        kw_int32 ActionOkay(KwObject* sender) override;
        kw_int32 ActionNo(KwObject* sender) override;

    private:
        SectionSamples& section;
    };

    explicit SectionSamples(Tracker& tracker);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void showSection(bool show) override;
    void init() override;
    void init(kw_int32 x, kw_int32 y) override;
    void show(bool show) override;
    void update(bool repaint = true) override;
    void notifyTabSwitch() override;

    void refresh(bool repaint = true);
    void realUpdate(bool repaint, bool force, bool reload);
    void updateSampleWindow(bool update);
    void resetSampleEditor();
    SampleEditorControl* getSampleEditorControl(bool attachSample = true);
    void updateAfterLoad();
    // Brings the section in line with the document as the application's
    // box goes (refreshes while it was up were held back).
    void catchUpAfterBox();
    // Stored as it is given (the settings' value); shown modulo 3.
    void setOffsetFormat(kw_uint32 format);
    kw_uint32 getOffsetFormat() const { return offsetFormat; }
    void toggleOffsetFormat();
    bool isEmptySample() const;

    kw_int32 getPlayNote() const { return playNote; }
    bool isShowingRangeOffsets() const { return showRangeOffsets; }
    bool isVisible() const { return visible; }
    KwContainer* getSectionContainer() const { return sectionContainer; }

    // The eight-column text of an offset in the current format.
    KwString offsetText(kw_uint32 value) const;

private:
    SampleEditor* editor() const;
    void setOffsetText(kw_int32 id, kw_uint32 value);
    void handleCommand(kw_int32 id, bool repeat);
    void handleConvertSampleResolution();
    void attachCurrentSample();

    KwContainer* sectionContainer;
    bool visible;
    SampleEditorControl* sampleEditorControl;
    kw_int32 playNote;
    bool showRangeOffsets;
    kw_uint32 offsetFormat;
};
