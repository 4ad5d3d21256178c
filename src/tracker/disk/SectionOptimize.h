// The optimise panel in the upper-left slot: what the song clean-up removes
// or converts ("Analyze" counts, "Optimize" does it), which effect families
// the operand commands touch and which effects may move into the volume
// column, with the twelve commands over track, pattern, song or block. Its
// boxes are kept in the settings as the words OPTIMIZER_0 and OPTIMIZER_1.
#pragma once

#include "shell/SectionUpperLeft.h"

class KwCheckBox;

namespace OptimizeOperations {
struct Renumbering;
}

class SectionOptimize : public SectionUpperLeft
{
public:
    enum ControlIDs : kw_int32
    {
        ContainerOptimize = 8000,
        ButtonExit = 8001,
        CheckBoxRemoveUnused = 8002,
        CheckBoxPatterns = 8003,
        CheckBoxInstruments = 8004,
        CheckBoxSamples = 8005,
        TextPatterns = 8006,
        TextInstruments = 8007,
        TextSamples = 8008,
        CheckBoxRemap = 8009,
        TextRemap = 8010,
        CheckBoxMinimize = 8011,
        CheckBoxConvert = 8012,
        ButtonAnalyze = 8013,
        ButtonOptimize = 8014,
        // The operand families' boxes 8015 to 8029 and labels 8030 to 8044,
        // the relocation boxes 8045 to 8052 and labels 8053 to 8060.
        CheckBoxFirstOperand = 8015,
        CheckBoxFirstRelocate = 8045,
        ButtonZeroTrack = 8061,
        ButtonZeroPattern = 8062,
        ButtonZeroSong = 8063,
        ButtonZeroBlock = 8064,
        ButtonFillTrack = 8065,
        ButtonFillPattern = 8066,
        ButtonFillSong = 8067,
        ButtonFillBlock = 8068,
        ButtonRelocateTrack = 8069,
        ButtonRelocatePattern = 8070,
        ButtonRelocateSong = 8071,
        ButtonRelocateBlock = 8072,
        TextCrunchHeaders = 8073,
        CheckBoxCrunchHeaders = 8074
    };

    explicit SectionOptimize(Tracker& tracker);
    ~SectionOptimize() override;

    SectionOptimize(const SectionOptimize&) = delete;
    SectionOptimize& operator=(const SectionOptimize&) = delete;

    static kw_uint32 getNumFlagGroups() { return 2; }
    static kw_uint32 getDefaultFlags(kw_uint32 group);
    void setOptimizeCheckBoxFlags(kw_uint32 group, kw_uint32 flags);
    kw_uint32 getOptimizeCheckBoxFlags(kw_uint32 group);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void update(bool repaint = true) override;

    // The clean-up run: evaluate only counts.
    void optimize(bool evaluate);
    void zeroOperandsTrack();
    void zeroOperandsPattern();
    void zeroOperandsSong();
    void zeroOperandsBlock();
    void fillOperandsTrack();
    void fillOperandsPattern();
    void fillOperandsSong();
    void fillOperandsBlock();
    void relocateCommandsTrack();
    void relocateCommandsPattern();
    void relocateCommandsSong();
    void relocateCommandsBlock();
    void refresh();

    bool isChecked(kw_int32 id) const;

private:
    KwCheckBox* checkBox(kw_int32 id) const;
    void checkIt(kw_int32 id, bool on);

    enum OperandCommand
    {
        CommandZero,
        CommandFill,
        CommandRelocate
    };
    enum Scope
    {
        ScopeTrack,
        ScopePattern,
        ScopeSong,
        ScopeBlock
    };
    void runCommand(OperandCommand command, Scope scope);

    // What the user stands on: the order position, the pattern edited, the
    // instrument and the slot chosen.
    struct Place
    {
        kw_int32 order, pattern, instrument, sample;
    };
    Place rememberPlace() const;
    // After a real run the screen shows that place under its new numbers,
    // not the first ones a loaded song starts on; where its pattern,
    // instrument or sample went, the first ones stand.
    void keepPlace(const Place& place, const OptimizeOperations::Renumbering& moved);
    void showLog(bool evaluate);
};
