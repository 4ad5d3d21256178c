/*
 * Turns clicks, paging and drags into an integer value and keeps the bar in step with it. The
 * child buttons report to handleEvent, which either steps the value and derives the bar position
 * from it, or moves the bar and derives the value from that. Both ways end in changed(), which
 * repaints and then tells the listener.
 */
#include "controls/KwSlider.h"

#include "controls/KwButton.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwScreen.h"

KwSlider::KwSlider(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                   const KwPoint& loc, kw_int32 len, bool isHorizontal, bool isInverted)
    : KwScrollbarBase(controlId, parentScreen, listener, loc, len, isHorizontal, KwColor(64, 64, 64),
                      isHorizontal ? 24 : 20, isHorizontal ? 12 : 10, isHorizontal ? 10 : 12),
      inverted(isInverted),
      minValue(0),
      maxValue(255),
      currentValue(0)
{
    // Called here and not in the base constructor, where the virtual createButtons would not yet
    // reach this class; it also reads inverted, which must be set by then.
    initButtons();
}

KwSlider::~KwSlider() {}

void KwSlider::createButtons()
{
    // The end buttons are 12 by 10 in both orientations, so the track loses 24 pixels across or 20
    // down, matching the inset given to the base.
    const KwSize whole = horizontal ? KwSize(length, 10) : KwSize(12, length);
    backgroundButton = new KwButton(0, screen, nullptr, location, whole, false, true, true);
    backgroundButton->setColor(backgroundColor);
    backgroundButton->setInvertShading(true);
    buttonUp = new KwButton(0, screen, this, location, KwSize(12, 10), false, true, true);
    buttonUp->setText(inverted ? "+" : "-");
    buttonDown = new KwButton(0, screen, this, pointAlong(length - (horizontal ? 12 : 10)), KwSize(12, 10), false,
                              true, true);
    buttonDown->setText(inverted ? "-" : "+");
    buttonBar = new KwButton(0, screen, this, pointAlong(trackStart),
                             horizontal ? KwSize(length - 24, 10) : KwSize(12, length - 20), false, false, true);
}

void KwSlider::placeButtons(kw_int32 newLength)
{
    // The background copies the control's size, which must already hold the new length when this
    // runs.
    backgroundButton->setLocation(location);
    backgroundButton->setSize(size);
    buttonUp->setLocation(location);
    buttonDown->setLocation(pointAlong(newLength - (horizontal ? 12 : 10)));
}

void KwSlider::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    g->setRect(KwRect(location, size));
    g->validateRect();
    // The background goes first, as it spans the whole control and would cover the others.
    backgroundButton->paint(g);
    buttonDown->paint(g);
    buttonUp->paint(g);
    buttonBar->paint(g);
}

kw_int32 KwSlider::positionFromValue(kw_uint32 value) const
{
    // An empty range has nowhere to go but the start.
    if (maxValue == minValue)
        return 0;
    // Fractions are cut off: in the range 0 to 255, value 128 gives 32896, and valueFromPosition
    // turns 32896 into 127.
    const float p = (static_cast<float>(value - minValue) / static_cast<float>(maxValue - minValue)) * 65536.0f;
    if (!(p > 0.0f))
        return 0;
    return p >= 65536.0f ? 65536 : static_cast<kw_int32>(p);
}

kw_uint32 KwSlider::valueFromPosition(kw_int32 position) const
{
    const float v = static_cast<float>(maxValue - minValue) *
                        (static_cast<float>(static_cast<kw_uint32>(position)) * (1.0f / 65536.0f)) +
                    static_cast<float>(minValue);
    return static_cast<kw_uint32>(v);
}

void KwSlider::changed()
{
    // Value and bar position must both be final before this call, since the listener may read them
    // from inside its handler.
    if (screen != nullptr)
        screen->paintControl(this, true);
    if (eventListener != nullptr) {
        KwEvent event(evContentUpdated);
        eventListener->handleEvent(this, &event);
    }
}

kw_int32 KwSlider::handleEvent(KwObject* sender, KwEvent* event)
{
    const EEventDescriptor id = event->getID();
    if (sender == buttonUp || sender == buttonDown) {
        // Only releases and repeats step the value, so the press itself does not count as a step.
        if (id != evLeftUp && id != evLeftRepeat && id != evRightUp && id != evRightRepeat)
            return 0;
        if (sender == buttonUp && currentValue > minValue)
            currentValue--;
        else if (sender == buttonDown && currentValue < maxValue)
            currentValue++;
        // The position follows from the value here, not the reverse, because the way back through
        // the position can lose one.
        currentBarPosition = positionFromValue(currentValue);
        moveBarToPosition();
        changed();
        return 0;
    }
    if (sender == backgroundButton) {
        kw_int32 position;
        if (pageStep(event->getPoint(), position) == PageNone)
            return 0;
        setBarPosition(position, false);
        currentValue = valueFromPosition(currentBarPosition);
        changed();
        return 0;
    }
    if (sender == buttonBar && (id == evLeftDrag || id == evRightDrag)) {
        dragBar(event->getPoint());
        currentValue = valueFromPosition(currentBarPosition);
        changed();
    }
    return 0;
}
