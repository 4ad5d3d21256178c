// The about page's animation: a star field rendered into a 24-bit frame, the
// small logo blended over it, the version text in the corner and a long text
// scrolling along the bottom. It repaints itself on every second timer tick and
// moves by real time; a click on it tells its listener.
#pragma once

#include "core/KwControl.h"

class KwFont;
class Starfield;

class AnimatedFXControl : public KwControl
{
public:
    enum
    {
        VersionTextSize = 9 // up to 8 characters and the terminator
    };

    AnimatedFXControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                      const KwSize& size, bool border = true);
    ~AnimatedFXControl() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void show(bool visible) override;
    bool receiveTimerEvent() const override { return true; }

    void createFX();

    // Kept by reference and must outlive the control.
    void setBorderColor(const KwColor& colour) { borderColor = &colour; }
    void setBorderColor(const KwColor&&) = delete;
    const KwColor& getBorderColor() const { return *borderColor; }

    // The scrolling text: one long line, shown in a loop.
    static const char* getText();
    static kw_int32 getTextLength();
    // The version text as drawn: "v" and the version's bytes in hex.
    static void formatVersion(char* buffer, kw_uint32 version);

    const char* getVersionText() const { return versionText; }
    const char* getWindow() const { return window; }
    kw_int32 getWindowLength() const { return windowLength; }
    kw_int32 getScrollOffset() const { return scrollOffset; }
    kw_int32 getTextPosition() const { return textPosition; }
    kw_uint32 getLastTick() const { return lastTick; }
    Starfield* getStarfield() const { return starfield; }
    const unsigned char* getFrame() const { return frame; }
    kw_int32 getInnerWidth() const { return innerWidth; }
    kw_int32 getInnerHeight() const { return innerHeight; }

    // Combines the logo (RGBA, premultiplied over black) into the frame (RGB),
    // the first count pixels of each in row order.
    static void blendLogo(unsigned char* frame, const unsigned char* logo, kw_int32 count);

private:
    void fillWindow(kw_int32 position);

    bool border;
    KwColor ownBorderColor;
    const KwColor* borderColor;
    kw_int32 innerWidth;
    kw_int32 innerHeight;
    Starfield* starfield;
    unsigned char* frame;
    kw_int32 tickCounter;
    KwFont* font;
    kw_int32 scrollOffset; // 1/256 pixel
    kw_int32 textPosition;
    kw_int32 windowLength;
    kw_uint32 lastTick;
    char* window;
    char versionText[VersionTextSize];

    AnimatedFXControl(const AnimatedFXControl&) = delete;
    AnimatedFXControl& operator=(const AnimatedFXControl&) = delete;
};
