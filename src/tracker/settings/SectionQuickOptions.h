// "Quick Options (experts only)": the current document's play mode
// (FastTracker 2, ProTracker 2 or 3), its three player options, the default
// panning of every player channel, and whether the play mode stays as set
// for every module loaded (keep settings) instead of following each one.
// It works on the document's player controller directly and writes nothing
// into the settings; shut-down stores what it holds.
#pragma once

#include "shell/SectionUpperLeft.h"

class DialogPanning;
class KwCheckBox;

class SectionQuickOptions : public SectionUpperLeft
{
public:
    enum ControlIDs : kw_int32
    {
        ContainerQuickOptions = 7000,
        ButtonExit = 7001,
        RadioPlayMode = 7002,
        TextAllow8xx = 7003,
        CheckBoxAllow8xx = 7004,
        TextAllowE8x = 7005,
        CheckBoxAllowE8x = 7006,
        TextPitchLimit = 7007,
        CheckBoxPitchLimit = 7008,
        TextDefaultPanning = 7009,
        ButtonSetPanning = 7010,
        TextKeepSettings = 7011,
        CheckBoxKeepSettings = 7012
    };

    explicit SectionQuickOptions(Tracker& tracker);
    ~SectionQuickOptions() override;

    SectionQuickOptions(const SectionQuickOptions&) = delete;
    SectionQuickOptions& operator=(const SectionQuickOptions&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void show(bool show) override;
    void update(bool repaint = true) override;

    // False while the panel is not built.
    bool keepSettings() const;
    // False, doing nothing, while the panel is not built.
    bool setKeepSettings(bool keep);

    void saveOldPanning();
    void restoreOldPanning();
    // The ProTracker-only controls are enabled in the ProTracker modes.
    void updateControlStates();

    DialogPanning* getPanningDialog() const { return dialogPanning; }

private:
    void enableProTrackerControls(bool enable);

    KwCheckBox* checkBoxKeepSettings;
    DialogPanning* dialogPanning;
    kw_uint8* oldPanning;
};
