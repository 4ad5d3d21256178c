/*
 * Holds the geometry and pointer handling common to scroll bars, leaving the making of buttons to
 * derived classes. Bar size and position are fractions from 0 to 65536: the size is a share of the
 * track, the position a share of the travel left beside the bar. Bar length therefore has to be
 * current before a position is turned into pixels. A pressed arrow or bar is caught and receives
 * the following events until release, wherever the pointer goes.
 */
#include "controls/KwScrollbarBase.h"

#include "controls/KwButton.h"
#include "core/KwScreen.h"

#include <cstdint>

namespace {

kw_int32 clampFraction(kw_int32 v)
{
    return v < 0 ? 0 : v > 65536 ? 65536 : v;
}

} // namespace

// Leaves the buttons null; the derived constructor has to call initButtons before the bar is used.
KwScrollbarBase::KwScrollbarBase(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                                 const KwPoint& loc, kw_int32 len, bool isHorizontal, const KwColor& background,
                                 kw_int32 inset, kw_int32 start, kw_int32 across)
    : KwControl(controlId, parentScreen, listener, loc,
                isHorizontal ? KwSize(len, across) : KwSize(across, len)),
      backgroundColor(background),
      length(len),
      horizontal(isHorizontal),
      backgroundButton(nullptr),
      buttonUp(nullptr),
      buttonDown(nullptr),
      buttonBar(nullptr),
      caughtControl(nullptr),
      leftButtonDown(false),
      rightButtonDown(false),
      currentBarSize(65536),
      currentBarPosition(0),
      trackInset(inset),
      trackStart(start),
      thickness(across)
{
}

KwScrollbarBase::~KwScrollbarBase()
{
    deleteButtons();
}

void KwScrollbarBase::deleteButtons()
{
    delete backgroundButton;
    delete buttonUp;
    delete buttonDown;
    delete buttonBar;
    backgroundButton = buttonUp = buttonDown = buttonBar = nullptr;
    // It pointed at one of the buttons just deleted.
    caughtControl = nullptr;
}

void KwScrollbarBase::initButtons()
{
    createButtons();
    // Size comes first because placing the bar depends on its length.
    setBarSize(currentBarSize, false);
    setBarPosition(currentBarPosition, false);
}

// Rebuilds the buttons at the new place, so earlier pointers to them become invalid and a drag in
// progress ends. Bar size and position survive in their fields.
void KwScrollbarBase::setLocation(const KwPoint& p)
{
    location = p;
    deleteButtons();
    initButtons();
}

void KwScrollbarBase::setSize(kw_uint32 newLength)
{
    const kw_int32 l = static_cast<kw_int32>(newLength);
    size = horizontal ? KwSize(l, thickness) : KwSize(thickness, l);
    placeButtons(l);
}

kw_int32 KwScrollbarBase::barLength() const
{
    return along(buttonBar->getSize());
}

KwPoint KwScrollbarBase::pointAlong(kw_int32 offset) const
{
    return horizontal ? KwPoint(location.x + offset, location.y) : KwPoint(location.x, location.y + offset);
}

// Changes the length only; the bar keeps its old start until the position is set again.
void KwScrollbarBase::setBarSize(kw_int32 barSize, bool repaint)
{
    currentBarSize = clampFraction(barSize);
    // A length of 200 with an inset of 20 and a size of 16384 gives a bar of 45. The product is
    // taken in 64 bits because a full-size bar would overflow 32 bits from a track of 32768
    // pixels.
    const kw_int32 l = static_cast<kw_int32>((static_cast<int64_t>(currentBarSize) * (extent() - trackInset)) >> 16);
    buttonBar->setSize(horizontal ? KwSize(l, size.height) : KwSize(size.width, l));
    if (repaint && screen != nullptr)
        screen->paintControl(this, true);
}

void KwScrollbarBase::moveBarToPosition()
{
    const int64_t travel = extent() - trackInset - barLength();
    // Continuing that example, the travel is 180 - 45 = 135, so position 32768 puts the bar 10 +
    // 67 = 77 pixels from the start of the control.
    buttonBar->setLocation(pointAlong(trackStart + static_cast<kw_int32>((travel * currentBarPosition) >> 16)));
}

void KwScrollbarBase::setBarPosition(kw_int32 position, bool repaint)
{
    currentBarPosition = clampFraction(position);
    moveBarToPosition();
    if (repaint && screen != nullptr)
        screen->paintControl(this, true);
}

KwScrollbarBase::PageDirection KwScrollbarBase::pageStep(const KwPoint& pointer, kw_int32& newPosition) const
{
    const kw_int32 track = extent() - trackInset;
    const kw_int32 bar = barLength();
    newPosition = currentBarPosition;
    // A bar that fills the track has no travel to page through.
    if (track - bar <= 0)
        return PageNone;
    // Converts a share of the track into a share of the shorter travel, so one step moves the bar
    // by about its own length: 16384 * 180 / 135 is 21845, or nearly 45 of 135 pixels.
    const kw_int32 step = static_cast<kw_int32>(currentBarSize * (static_cast<float>(track) / (track - bar)));
    const kw_int32 p = along(pointer);
    const kw_int32 barStart = along(buttonBar->getLocation());
    if (p < barStart) {
        newPosition = clampFraction(currentBarPosition - step);
        return PageBack;
    }
    if (p > barStart + bar) {
        newPosition = clampFraction(currentBarPosition + step);
        return PageForward;
    }
    return PageLevel;
}

void KwScrollbarBase::dragBar(const KwPoint& pointer)
{
    const int64_t travel = extent() - trackInset - barLength();
    if (travel <= 0) {
        currentBarPosition = 0;
    } else {
        // The bar's wanted offset within its track, worked out from where the drag began and not
        // from the previous event, so rounding does not build up. A bar grabbed at offset 67 and
        // pulled 20 pixels gives 87, and with a travel of 135 position 42234.
        const int64_t moved = along(pointer) + along(dragStartBarLocation) - trackStart - along(dragStartPoint) -
                              along(location);
        const int64_t position = moved * 65536 / travel;
        currentBarPosition = position < 0 ? 0 : position > 65536 ? 65536 : static_cast<kw_int32>(position);
    }
    moveBarToPosition();
}

void KwScrollbarBase::repaintBar()
{
    if (screen != nullptr)
        screen->paintControl(buttonBar, true);
}

void KwScrollbarBase::grabBar(KwEvent* event)
{
    caughtControl = buttonBar;
    buttonBar->setPressed(true);
    repaintBar();
    // Recorded before the button sees the event, as dragBar measures from these two points.
    dragStartPoint = event->getPoint();
    dragStartBarLocation = buttonBar->getLocation();
    buttonBar->dispatchEvent(event);
}

kw_int32 KwScrollbarBase::dispatchEvent(KwEvent* event)
{
    switch (event->getID()) {
    case evLeftDown:
    case evRightDown: {
        bool& down = event->getID() == evLeftDown ? leftButtonDown : rightButtonDown;
        const KwPoint& p = event->getPoint();
        // The order matters: the background button may lie under the others, so it is tried last.
        if (buttonUp->hit(p) || buttonDown->hit(p)) {
            caughtControl = buttonUp->hit(p) ? buttonUp : buttonDown;
            caughtControl->dispatchEvent(event);
            down = true;
        } else if (buttonBar->hit(p)) {
            grabBar(event);
            down = true;
        } else if (backgroundButton->hit(p)) {
            // The track is not caught, so while the button is held the repeat events below go on
            // paging.
            handleEvent(backgroundButton, event);
        }
        break;
    }
    case evLeftUp:
    case evRightUp: {
        if (caughtControl == nullptr)
            break;
        const bool left = event->getID() == evLeftUp;
        (left ? leftButtonDown : rightButtonDown) = false;
        KwControl* caught = caughtControl;
        // With the other mouse button still held, the control stays caught and the bar stays
        // pressed.
        if (left ? rightButtonDown : leftButtonDown) {
            caught->dispatchEvent(event);
            break;
        }
        if (caught == buttonBar) {
            buttonBar->setPressed(false);
            repaintBar();
        }
        // Cleared before the release is passed on, so code reached from there no longer finds a
        // caught control.
        caughtControl = nullptr;
        caught->dispatchEvent(event);
        break;
    }
    case evLeftRepeat:
    case evRightRepeat: {
        if (caughtControl != nullptr) {
            caughtControl->dispatchEvent(event);
            break;
        }
        const KwPoint& p = event->getPoint();
        // Once paging has brought the bar under the pointer, it is grabbed: paging stops and
        // further movement drags it.
        if (buttonBar->hit(p))
            grabBar(event);
        else if (backgroundButton->hit(p))
            handleEvent(backgroundButton, event);
        break;
    }
    default:
        // Other events, drags among them, go to the caught control alone.
        if (caughtControl != nullptr)
            caughtControl->dispatchEvent(event);
        break;
    }
    return 0;
}
