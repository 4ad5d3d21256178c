/*
 * Draws the animation and moves it on within the same paint call. Showing the control creates the
 * star field and the pixel buffer that paint needs, and hiding it frees both. Timer ticks only
 * request repaints; how far the stars and the text move comes from the time since the previous
 * paint. The scrolling text is a window of characters copied from the long text, shifted by a
 * sub-pixel offset and refilled once characters have left on the left.
 */
#include "views/AnimatedFXControl.h"

#include "config/TrackerConfig.h"
#include "core/KwScreen.h"
#include "effects/Starfield.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "logo/LogoSmall.h"
#include "system/System.h"

#include <cstdio>
#include <cstring>

namespace
{

// Our own words, one line of 1134 printable characters.
const char aboutText[] =
    "Welcome aboard ZarvoTracker, a music tracker for the keyboard and the mouse alike. "
    "Songs are written as patterns of notes and effects that scroll from top to bottom, "
    "channel beside channel, and the order list strings the patterns together into a song. "
    "Every note is played by an instrument, and every instrument holds up to sixteen samples "
    "with envelopes for volume and panning, so a single instrument can cover the whole keyboard. "
    "The software mixer renders each channel in real time with a choice of resamplers, "
    "and the scopes you see on the scopes page show what every channel is playing right now: "
    "click one to mute it, click with both buttons to hear it alone. "
    "Songs can be rendered to disk as wave files. "
    "The tracker reads modules of many formats and many packers, loads samples of many kinds, "
    "and keeps an undo history for patterns, samples and envelopes. "
    "Browse the settings for colours and fonts, and make the screen your own. "
    "The stars behind this text fly by in fixed point arithmetic, "
    "at the same speed on every machine. Thank you for making music with us, and have fun! "
    "Click anywhere on this page to return to the menu. ";

const kw_int32 aboutTextLength = static_cast<kw_int32>(sizeof(aboutText) - 1);

} // namespace

const char* AnimatedFXControl::getText()
{
    return aboutText;
}

kw_int32 AnimatedFXControl::getTextLength()
{
    return aboutTextLength;
}

// Version 0x021a05, for example, gives "v2.1a.05". The masks limit the text to eight characters,
// so that it fits the buffer with its terminator.
void AnimatedFXControl::formatVersion(char* buffer, kw_uint32 version)
{
    std::snprintf(buffer, VersionTextSize, "v%x.%02x.%02x", (version >> 16) & 0xF, (version >> 8) & 0xFF,
                  version & 0xFF);
}

AnimatedFXControl::AnimatedFXControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener,
                                     const KwPoint& location, const KwSize& size, bool hasBorder)
    : KwControl(id, screen, listener, location, size), border(hasBorder), ownBorderColor(192, 192, 192),
      borderColor(&ownBorderColor), innerWidth(size.width - 2), innerHeight(size.height - 2), starfield(nullptr),
      frame(nullptr), tickCounter(0), font(KwFont::getFont(KwFont::FONT_SYSTEM)), scrollOffset(innerWidth * 256),
      textPosition(0), windowLength(0), lastTick(0), window(nullptr)
{
    const kw_int32 charWidth = static_cast<kw_int32>(font->getCharWidth());
    // Twice the characters that fill the inner width, so that text still follows on the right
    // while the first character leaves on the left. An inner width of 300 and a character width of
    // 8 give 75. With a length of zero the window is an empty string.
    windowLength = charWidth > 0 && innerWidth > 0 ? (innerWidth * 2) / charWidth : 0;
    window = new char[windowLength + 1];
    fillWindow(0);
    formatVersion(versionText, TrackerConfig::version);
}

AnimatedFXControl::~AnimatedFXControl()
{
    delete[] window;
    delete starfield;
    delete[] frame;
}

void AnimatedFXControl::fillWindow(kw_int32 position)
{
    kw_int32 p = position % aboutTextLength;
    for (kw_int32 i = 0; i < windowLength; i++) {
        window[i] = aboutText[p];
        if (++p >= aboutTextLength)
            p = 0;
    }
    window[windowLength] = '\0';
}

// Starts a fresh star field but keeps an existing buffer, which holds three bytes per inner pixel.
// Without an inner area there is no star field, and paint draws nothing.
void AnimatedFXControl::createFX()
{
    delete starfield;
    starfield = nullptr;
    if (innerWidth <= 0 || innerHeight <= 0)
        return;
    if (frame == nullptr)
        frame = new unsigned char[static_cast<size_t>(innerWidth) * static_cast<size_t>(innerHeight) * 3];
    starfield = new Starfield(innerWidth, innerHeight);
}

void AnimatedFXControl::show(bool visible)
{
    KwControl::show(visible);
    if (visible) {
        createFX();
    } else {
        delete starfield;
        starfield = nullptr;
        delete[] frame;
        frame = nullptr;
        // Makes the next paint take the fixed first step instead of counting the hidden time. The
        // scroll position is kept, so the text resumes where it stopped.
        lastTick = 0;
    }
}

kw_int32 AnimatedFXControl::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;
    switch (event->getID()) {
    case evLeftUp:
    case evRightUp: {
        KwEvent command(evCommand);
        eventListener->handleEvent(this, &command);
        break;
    }
    case evTimerTick:
        if ((tickCounter & 1) == 0 && screen != nullptr)
            screen->paintControl(this, true);
        tickCounter++;
        break;
    default: break;
    }
    return 0;
}

void AnimatedFXControl::blendLogo(unsigned char* dst, const unsigned char* logo, kw_int32 count)
{
    for (kw_int32 i = 0; i < count; i++, dst += 3, logo += 4) {
        const kw_int32 a = logo[3];
        // Opaque pixels are copied because the shift below divides by 256, not 255: blending 200
        // at full alpha would give 199.
        if (a == 255) {
            dst[0] = logo[0];
            dst[1] = logo[1];
            dst[2] = logo[2];
        } else if (a != 0) {
            for (kw_int32 k = 0; k < 3; k++)
                dst[k] = static_cast<unsigned char>((a * logo[k] + (255 - a) * dst[k]) >> 8);
        }
    }
}

void AnimatedFXControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible() || frame == nullptr || starfield == nullptr)
        return;

    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    g->setFont(font);
    g->setRect(KwRect(x, y, x + w + 1, y + h + 1));
    g->validateRect();
    if (border)
        drawThickBorder(g, *borderColor);
    g->setRect(KwRect(x + 1, y + 1, x + w - 2, y + h - 2));
    g->validateRect();

    starfield->render(frame);
    // The logo is made for the about page's frame; another size shows none.
    if (innerWidth == LogoSmall::width && innerHeight == LogoSmall::height)
        blendLogo(frame, LogoSmall::getPixels(), (innerWidth - 2) * (innerHeight - 2));
    // Two columns and two rows of the frame are left out, but the row stride stays that of the
    // full frame: an inner width of 300 shows 298 pixels and steps 900 bytes to the next row.
    if (innerWidth > 2 && innerHeight > 2)
        g->blit(frame, KwPoint(x + 2, y + 2), KwSize(innerWidth - 2, innerHeight - 2),
                static_cast<unsigned int>(innerWidth * 3), 3, 256);

    g->setRect(KwRect(x + 2, y + 2, x + w - 2, y + h - 2));
    g->validateRect();
    g->setColor(0, 0, 0);
    // The black copy one pixel down and right is a shadow, so it must be drawn before the white
    // text.
    g->drawString(versionText, x + 5, y + 5);
    g->setColor(255, 255, 255);
    g->drawString(versionText, x + 4, y + 4);

    const kw_int32 textX = scrollOffset >> 8;
    g->setColor(0, 0, 0);
    g->drawString(window, x + 1 + textX, y + h - 11);
    g->setColor(255, 255, 255);
    g->drawString(window, x + textX, y + h - 12);

    const kw_uint32 now = KwGetTickCount();
    // The first paint after showing has no earlier time and assumes 40 ms, which moves the text
    // 1.25 pixels. Later, the unsigned difference stays right when the tick counter wraps.
    const kw_uint32 elapsed = lastTick == 0 ? 40 : now - lastTick;

    // The text moves 8/256 pixel per millisecond; whole characters that left
    // the window advance the text.
    const kw_int32 charStep = static_cast<kw_int32>(font->getCharWidth()) * 256;
    int64_t offset = static_cast<int64_t>(scrollOffset) - static_cast<int64_t>(elapsed) * 8;
    if (charStep > 0 && offset < -charStep) {
        // Rounds up to the fewest characters that bring the offset back to at least -charStep.
        // With characters 8 pixels wide charStep is 2048: an offset of -5000 gives 2 characters
        // and becomes -904.
        const int64_t chars = (-charStep - offset + charStep - 1) / charStep;
        offset += chars * charStep;
        textPosition = static_cast<kw_int32>((textPosition + chars) % aboutTextLength);
        fillWindow(textPosition);
    }
    scrollOffset = static_cast<kw_int32>(offset);

    // The longest time whose shift by 11 still fits 32 bits: 2097151 ms, about 35 minutes. Without
    // the limit a longer gap would overflow.
    const kw_uint32 maxElapsed = 0xFFFFFFFFu >> 11;
    starfield->update((elapsed > maxElapsed ? maxElapsed : elapsed) << 11);
    lastTick = now;
}
