// The transpose panel: which instruments (one, all or a range) and which
// notes (one, all or a range) to move, by how many semitones, and where:
// the cursor's track, the pattern, the block (through the grid, which asks
// before it erases notes) or the whole song (through the document, asking
// with this panel's own box). Instruments and notes are held 0-based and
// shown 1-based.
#pragma once

#include "dialogs/DialogResponder.h"
#include "pattern/PatternEditorTools.h"
#include "shell/SectionUpperLeft.h"

class KwRadioGroup;

class SectionTranspose : public SectionUpperLeft
{
public:
    enum ControlIDs : kw_int32
    {
        ContainerTranspose = 3040,
        RadioInstruments = 2,
        RadioNotes = 3,
        ButtonInstrumentPlus = 31100,
        ButtonInstrumentMinus = 31101,
        ButtonInstrumentFromPlus = 31102,
        ButtonInstrumentFromMinus = 31103,
        ButtonInstrumentToPlus = 31104,
        ButtonInstrumentToMinus = 31105,
        ButtonNotePlus = 31106,
        ButtonNoteMinus = 31107,
        ButtonNoteFromPlus = 31108,
        ButtonNoteFromMinus = 31109,
        ButtonNoteToPlus = 31110,
        ButtonNoteToMinus = 31111,
        ButtonAmountPlus = 31112,
        ButtonAmountMinus = 31113,
        ButtonNoteUp = 31114,
        ButtonNoteDown = 31115,
        ButtonOctaveUp = 31116,
        ButtonOctaveDown = 31117,
        ButtonApplyTrack = 31118,
        ButtonApplyPattern = 31119,
        ButtonApplySong = 31120,
        ButtonApplyBlock = 31121,
        ButtonExit = 31122,
        TextInstrument = 31123,
        TextInstrumentFrom = 31124,
        TextInstrumentTo = 31125,
        TextNote = 31126,
        TextNoteFrom = 31127,
        TextNoteTo = 31128,
        TextAmount = 31129,
        TextNotes = 31130,
        // The song's warning box.
        BoxTransposeSong = 30007
    };

    // The choices of both radio groups.
    enum Choices : kw_int32
    {
        ChoiceSingle = 0,
        ChoiceAll = 1,
        ChoiceRange = 2
    };

    // Yes of the song's warning runs the transpose the section holds.
    class DialogResponderTranspose : public DialogResponder
    {
    public:
        explicit DialogResponderTranspose(SectionTranspose& section) : section(section) {}
        kw_int32 ActionOkay(KwObject* sender) override;

    private:
        SectionTranspose& section;
    };

    explicit SectionTranspose(Tracker& tracker);

    SectionTranspose(const SectionTranspose&) = delete;
    SectionTranspose& operator=(const SectionTranspose&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void show(bool show) override;
    void update(bool repaint = true) override;

    // A 1-based instrument becomes the single one and the whole range.
    void setCurrentInstrument(kw_int32 instrument, bool repaint);
    void handleTransposeSong();

    kw_int32 getSingleInstrument() const { return singleInstrument; }
    kw_int32 getInstrumentRangeStart() const { return instrumentRangeStart; }
    kw_int32 getInstrumentRangeEnd() const { return instrumentRangeEnd; }
    kw_int32 getSingleNote() const { return singleNote; }
    kw_int32 getNoteRangeStart() const { return noteRangeStart; }
    kw_int32 getNoteRangeEnd() const { return noteRangeEnd; }
    kw_int32 getAmount() const { return amount; }
    const PatternEditorTools::TransposeParameters& getParameters() const { return parameters; }

private:
    KwRadioGroup* radio(kw_int32 id) const;
    void setChoice(kw_int32 radioId, kw_int32 choice);
    // The parameters from the radio groups' choices and the values.
    void fillParameters();
    void apply(kw_int32 buttonId);

    kw_int32 singleInstrument;
    kw_int32 instrumentRangeStart;
    kw_int32 instrumentRangeEnd;
    kw_int32 singleNote;
    kw_int32 noteRangeStart;
    kw_int32 noteRangeEnd;
    kw_int32 amount;
    PatternEditorTools::TransposeParameters parameters;
};
