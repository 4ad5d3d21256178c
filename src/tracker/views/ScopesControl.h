// The scopes page's oscilloscopes: one cell per channel with what the channel
// plays right now, its number and its mute and record marks. Clicks mute,
// solo or record-enable channels; the control keeps the flags and reports each
// change to its listener, which applies it to the player.
#pragma once

#include "core/KwControl.h"

class KwButton;
class KwFont;
class PlayerController;

class ScopesControl : public KwControl
{
public:
    enum
    {
        MaxChannels = 256
    };

    enum Appearances
    {
        AppearanceDots = 0,
        AppearanceSolid = 1,
        AppearanceSmoothLines = 2
    };

    enum ClickModes
    {
        ClickModeMute = 0,
        ClickModeSolo = 1,
        ClickModeRecord = 2,
        ClickModeSingleRecord = 3
    };

    // The metadata of the flag events.
    enum FlagKinds
    {
        FlagsMute = 0,
        FlagsRecord = 1
    };

    // One channel's cell of the last layout.
    struct Cell
    {
        kw_int32 x, top, yCentre;
        kw_int32 tableWidth; // the column's width
        kw_int32 drawWidth;  // the points drawn
        kw_int32 row;
    };

    ScopesControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                  const KwSize& size, bool border = true);
    ~ScopesControl() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    // Switches the waveforms only; the control stays clickable.
    void enable(bool enabled) override { scopesEnabled = enabled; }
    bool isEnabled() const override { return scopesEnabled; }

    void attachSource(PlayerController* controller);
    PlayerController* getSource() const { return source; }
    void setNumChannels(kw_int32 channels);
    kw_int32 getNumChannels() const { return numChannels; }

    void setMuteFlag(kw_int32 channel, bool flag);
    bool getMuteFlag(kw_int32 channel) const;
    void setRecordFlag(kw_int32 channel, bool flag);
    bool getRecordFlag(kw_int32 channel) const;

    // Kept by reference: the border and separators follow later changes.
    void setColor(const KwColor& colour) { color = &colour; }
    void setColor(const KwColor&&) = delete;
    const KwColor& getColor() const { return *color; }

    void setAppearance(kw_int32 a) { appearance = a; }
    kw_int32 getAppearance() const { return appearance; }
    void setClickMode(kw_int32 mode) { clickMode = mode; }
    kw_int32 getClickMode() const { return clickMode; }

    // True when the control should be repainted: the channel count or a flag
    // changed, or a channel sounds (or has just fallen silent).
    bool needsUpdate();

    void handleUnmuteAll();
    bool isSoloChannel(kw_int32 channel) const;
    bool isSingleRecChannel(kw_int32 channel) const;

    // The channel count above which the cells wrap into two rows.
    kw_int32 WRAPCHANNELS() const;
    static kw_int32 wrapChannelsForWidth(kw_int32 screenWidth);

    // Lays the cells out as paint and the hit test use them; null with fewer
    // than 2 channels. The array stays valid until the next layout.
    const Cell* layout() const;
    // The channel under p, or -1.
    kw_int32 pointToChannel(const KwPoint& p) const;

private:
    void handleMute(kw_int32 channel);
    void handleSolo(kw_int32 channel);
    void handleRec(kw_int32 channel);
    void handleSingleRec(kw_int32 channel);
    void sendFlags(FlagKinds kind);
    kw_int32 countShown(const kw_uint8* flags) const;

    bool border;
    KwColor ownColor;
    const KwColor* color;
    KwButton* backgroundButton;
    kw_int32 visibleWidth;
    kw_int32 visibleHeight;
    PlayerController* source;
    kw_int32 numChannels;
    kw_uint8 lastHadSampleData[MaxChannels];
    kw_uint8 muteFlags[MaxChannels];
    kw_uint8 lastMuteFlags[MaxChannels];
    kw_uint8 recordFlags[MaxChannels];
    kw_uint8 lastRecordFlags[MaxChannels];
    kw_int32 lastNumChannels;
    KwFont* font;
    KwFont* smallFont;
    kw_int32 leftPressChannel;
    kw_int32 rightPressChannel;
    bool soloDone;
    bool scopesEnabled;
    kw_int32 appearance;
    kw_int32 clickMode;
    // The last layout, shared by paint and the hit test.
    mutable Cell cells[MaxChannels];
};
