// The advanced-edit panel: the pattern tools that need no cursor key
// (instrument remapping, interpolating the block, volume scaling of the
// track, pattern or block, splitting one track over the following
// channels) and the song-wide conversion or removal of panning commands.
// Results that need words go to the application's message box.
#pragma once

#include "shell/SectionUpperLeft.h"

class KwCheckBox;
class KwRadioGroup;

class SectionAdvancedEdit : public SectionUpperLeft
{
public:
    enum ControlIDs : kw_int32
    {
        ContainerAdvancedEdit = 3041,
        ButtonExit = 32000,
        ButtonRemapInstruments = 32001,
        ButtonInterpolate = 32002,
        ButtonScaleTrack = 32003,
        ButtonScalePattern = 32004,
        ButtonScaleBlock = 32005,
        ButtonSplit = 32007,
        ButtonSplitChannelsPlus = 32008,
        ButtonSplitChannelsMinus = 32009,
        CheckBoxBlockOnly = 32010,
        CheckBoxInsertNoteOff = 32011,
        TextSplitChannels = 32012,
        RadioConvert = 32013,
        ButtonConvert = 32014,
        RadioRemove = 32015,
        ButtonRemove = 32016,
        // The application's plain message box.
        BoxMessage = 29999
    };

    explicit SectionAdvancedEdit(Tracker& tracker);

    SectionAdvancedEdit(const SectionAdvancedEdit&) = delete;
    SectionAdvancedEdit& operator=(const SectionAdvancedEdit&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void update(bool repaint = true) override;

    kw_int32 getSplitChannels() const { return splitChannels; }

private:
    void message(const char* text);
    void convert(bool remove);
    kw_int32 radioChoice(kw_int32 id) const;

    kw_int32 splitChannels;
    KwCheckBox* blockOnlyCheckBox;
    KwCheckBox* insertNoteOffCheckBox;
};
