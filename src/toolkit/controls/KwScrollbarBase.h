// What the scroll bar and the slider share: a button at each end of the
// axis, a track between them and a bar on the track that can be dragged or
// paged. Positions and sizes are 16.16 fractions (65536 is the whole).
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"

class KwButton;

class KwScrollbarBase : public KwControl, public EventListenerInterface
{
public:
    ~KwScrollbarBase() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void setLocation(const KwPoint& location) override;

    // The bar's length as a fraction of the track.
    void setBarSize(kw_int32 size, bool repaint = false);
    // The bar's place as a fraction of its travel.
    void setBarPosition(kw_int32 position, bool repaint = false);
    kw_int32 getBarSize() const { return currentBarSize; }
    kw_int32 getBarPosition() const { return currentBarPosition; }
    bool isHorizontal() const { return horizontal; }

    // The control's length along its axis; the bar keeps its pixel size and
    // place until the next setBarSize and setBarPosition.
    using KwControl::setSize;
    void setSize(kw_uint32 length);

protected:
    // trackInset: pixels of the control's length that are not track;
    // trackStart: where the track begins; thickness: the size across.
    KwScrollbarBase(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                    kw_int32 length, bool horizontal, const KwColor& backgroundColor, kw_int32 trackInset,
                    kw_int32 trackStart, kw_int32 thickness);

    // Creates the four children for the current location and `length`.
    virtual void createButtons() = 0;
    // Places the end buttons and the background for a new length.
    virtual void placeButtons(kw_int32 newLength) = 0;
    // Builds the children and applies the stored bar size and position.
    void initButtons();
    void deleteButtons();

    kw_int32 along(const KwPoint& p) const { return horizontal ? p.x : p.y; }
    kw_int32 along(const KwSize& s) const { return horizontal ? s.width : s.height; }
    kw_int32 extent() const { return along(size); }
    kw_int32 barLength() const;
    KwPoint pointAlong(kw_int32 offset) const;

    enum PageDirection
    {
        PageNone,   // the bar fills the track: nothing to page
        PageLevel,  // the pointer lies on the bar
        PageBack,
        PageForward
    };
    // The page step toward the pointer: one bar length as a fraction of the
    // travel; the new position is clamped.
    PageDirection pageStep(const KwPoint& pointer, kw_int32& newPosition) const;
    // Follows a drag of the bar: stores the position and moves the bar.
    void dragBar(const KwPoint& pointer);
    void moveBarToPosition();
    void grabBar(KwEvent* event);
    void repaintBar();

    KwColor backgroundColor;
    kw_int32 length;
    bool horizontal;
    KwButton* backgroundButton;
    KwButton* buttonUp;
    KwButton* buttonDown;
    KwButton* buttonBar;
    KwControl* caughtControl;
    bool leftButtonDown;
    bool rightButtonDown;
    KwPoint dragStartPoint;
    KwPoint dragStartBarLocation;
    kw_int32 currentBarSize;
    kw_int32 currentBarPosition;

    const kw_int32 trackInset;
    const kw_int32 trackStart;
    const kw_int32 thickness;
};
