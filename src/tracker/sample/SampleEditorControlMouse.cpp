// The waveform's mouse: presses on the scroll bar go to it; elsewhere a
// plain drag selects a range, Ctrl on a selection edge drags that edge, Alt
// inside the selection moves it, a drag on a loop marker moves that end of
// the loop (Alt: the whole loop), Shift or draw mode draws, holding the
// left button still opens the context menu, the wheel zooms around the
// pointer, and a held drag at either edge scrolls.

#include "sample/SampleEditorControl.h"

#include "controls/KwScrollbar.h"
#include "core/KwScreen.h"
#include "sample/SampleEditor.h"

namespace {

// Copies the point out of the event, so the event's payload must be a KwPoint. Wheel events carry
// KwWheelData instead and are unpacked in their own case.
KwPoint pointOf(const KwEvent* event)
{
    return *static_cast<const KwPoint*>(event->getDataPtr());
}

} // namespace

// Drags and hovers call this for every event, so the active cursor is compared first and the
// screen is only told about real changes.
void SampleEditorControl::setCursor(kw_int32 cursor)
{
    if (screen->getCurrentActiveMouseCursor() != static_cast<MouseCursorTypes>(cursor))
        screen->setMouseCursor(static_cast<MouseCursorTypes>(cursor));
}

// The point arrives in screen coordinates and is clamped on both axes, so a stroke that leaves the
// control keeps drawing along its nearest edge.
void SampleEditorControl::drawSample(const KwPoint& screenPoint)
{
    if (sampleEditor == nullptr || !sampleEditor->isEditableSample())
        return;
    KwPoint p = screenPoint;
    translateCoordinates(p);
    const int64_t length = sampleLength();
    // startPos counts pixels and xScale is samples per pixel: with startPos 100, x 20 and xScale 4
    // the position is sample 480.
    const float position = static_cast<float>(startPos + p.x) * xScale;
    int64_t pos = static_cast<int64_t>(position);
    pos = pos < 0 ? 0 : (pos > length ? length : pos);
    kw_int32 ly = p.y < 0 ? 0 : (p.y > visibleHeight - 1 ? visibleHeight - 1 : p.y);
    // Maps the top row to 0.5 and the bottom row to -0.5. At a visibleHeight of 101, y 25 gives
    // 0.5 - 25/100 = 0.25.
    const float v = 0.5f - static_cast<float>(ly) / static_cast<float>(visibleHeight - 1);
    sampleEditor->drawSample(static_cast<kw_int32>(pos), v);
}

// Changes only draggedLoopStart and draggedLoopLength, not the sample's own loop. The modifiers
// are compared for equality, so a combination such as Ctrl+Alt moves nothing.
void SampleEditorControl::markerStep(const KwPoint& point)
{
    const kw_int32 p = positionToSample(point);
    const KeyModifiers modifiers = getKeyModifier();
    if (modifiers == ModAlt) {
        if (markerDragState == MarkerDragLoopStart) {
            setCursor(CursorHand);
            draggedLoopStart = p;
        } else {
            // The end marker was grabbed, so the start is derived from it and the length stays: p
            // 500 with length 200 puts the start at 300.
            draggedLoopStart = p - draggedLoopLength;
        }
    } else if (modifiers == ModNone) {
        if (markerDragState == MarkerDragLoopStart) {
            if (p < draggedLoopStart + draggedLoopLength) {
                // Keeps the loop end fixed, so the length must be worked out before the start is
                // overwritten. Start 100, length 200 and p 150 give length 150 and start 150,
                // still ending at 300. A pointer at or past the end is ignored, which keeps the
                // length positive.
                draggedLoopLength = draggedLoopStart + draggedLoopLength - p;
                draggedLoopStart = p;
            }
        } else if (draggedLoopStart < p) {
            draggedLoopLength = p - draggedLoopStart;
        }
    }
}

// Shared by real drag events and autoScrollStep. A range or loop marker drag takes precedence, and
// selectionDragMode is looked at only when neither is active. Callers must have checked
// sampleEditor for null.
void SampleEditorControl::dragStep(const KwPoint& point)
{
    const kw_int32 p = positionToSample(point);
    switch (markerDragState) {
    case MarkerDragRange:
        sampleEditor->setSelectionEnd(p);
        notifyUpdate();
        return;
    case MarkerDragLoopStart:
    case MarkerDragLoopEnd:
        if (sampleEditor->isEditableSample()) {
            markerStep(point);
            notifyUpdate();
        }
        return;
    default: break;
    }
    switch (selectionDragMode) {
    case 1:
        setCursor(CursorResizeLeft);
        sampleEditor->setSelectionStart(p);
        notifyUpdate();
        break;
    case 2:
        setCursor(CursorResizeRight);
        sampleEditor->setSelectionEnd(p);
        notifyUpdate();
        break;
    case 3: {
        setCursor(CursorHand);
        // Only the movement since the previous step is applied: from 400 to 390, d is 10 and both
        // ends drop by 10. Storing p afterwards stops the same distance from being counted again.
        const kw_int32 d = lastDragPosition - p;
        sampleEditor->setSelection(sampleEditor->getSelectionStart() - d, sampleEditor->getSelectionEnd() - d);
        lastDragPosition = p;
        notifyUpdate();
        break;
    }
    default: break;
    }
}

// Runs on repeat events, so scrolling goes on while the pointer rests in an edge zone. Each step
// is 1/64 of the visible width, for example 10 pixels at 640.
void SampleEditorControl::autoScrollStep(const KwPoint& point)
{
    const kw_int32 step = visibleWidth >> 6;
    if ((location.x + size.width) - point.x < autoScrollZone) {
        startPos += step;
        const kw_int32 limit = getMaxWidth() - visibleWidth;
        if (startPos > limit)
            startPos = limit;
        // When the content is narrower than the view, limit is negative, so this second clamp has
        // to come after the first.
        if (startPos < 0)
            startPos = 0;
    } else if (point.x - 2 - location.x < autoScrollZone) {
        startPos -= step;
        if (startPos < 0)
            startPos = 0;
    } else {
        return;
    }
    syncScrollbarPosition();
    // After scrolling, a different sample lies under the unmoved pointer, so the drag is repeated
    // to let the selection or marker follow.
    dragStep(point);
}

// Only picks a cursor for a hovering pointer. Loop markers are tested first, so Alt over one shows
// the hand even without a selection.
void SampleEditorControl::cursorFeedback(const KwPoint& point)
{
    const KeyModifiers modifiers = getKeyModifier();
    if ((hitsLoopstart(&point) || hitsLoopend(&point)) && modifiers == ModAlt) {
        setCursor(CursorHand);
        return;
    }
    const bool valid = sampleEditor != nullptr && sampleEditor->hasValidSelection();
    if (!valid && selectionDragMode == 0) {
        setCursor(CursorDefault);
        return;
    }
    kw_int32 left = -1, right = -1;
    if (sampleEditor == nullptr || !selectionBounds(left, right))
        left = right = -1;
    // The reverse of the pixel-to-sample mapping, in screen coordinates: sample 480 at xScale 4,
    // location.x 10 and startPos 100 lands on 120 + 10 + 2 - 100 = 32.
    const kw_int32 lx = static_cast<kw_int32>(static_cast<float>(left) / xScale) + location.x + 2 - startPos;
    const kw_int32 rx = static_cast<kw_int32>(static_cast<float>(right) / xScale) + location.x + 2 - startPos;
    // A sixteenth of the scroll zone, but at least one pixel, so small zones still leave an edge
    // that can be hit.
    kw_int32 tolerance = autoScrollZone >> 4;
    if (tolerance == 0)
        tolerance = 1;
    const kw_int32 dl = lx - point.x, dr = point.x - rx;
    // The edges are tested before inside and outside, because the tolerance also covers pixels
    // just beyond the selection.
    if ((dl < 0 ? -dl : dl) <= tolerance && modifiers == ModCtrl)
        setCursor(CursorResizeLeft);
    else if ((dr < 0 ? -dr : dr) <= tolerance && modifiers == ModCtrl)
        setCursor(CursorResizeRight);
    else if (point.x < lx || point.x > rx)
        setCursor(CursorDefault);
    else if (modifiers == ModAlt)
        setCursor(CursorHand);
    else
        setCursor(CursorDefault);
}

// Returns -1 without a listener, otherwise 0. Once the scroll bar is caught, the button that
// caught it keeps sending it drags and repeats, even when the pointer has left it.
kw_int32 SampleEditorControl::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;
    const EEventDescriptor id = event->getID();
    switch (id) {
    case evLeftDown: {
        hasDragged = false;
        const KwPoint p = pointOf(event);
        if (hScrollbar->hit(p)) {
            // The scroll bar belongs to one button at a time, so a left press is dropped while the
            // right one holds it.
            if (controlCaughtByRMouseButton)
                break;
            caughtControl = hScrollbar;
            controlCaughtByLMouseButton = true;
            hScrollbar->dispatchEvent(event);
            break;
        }
        // Zero arms the hold detection and -1 disarms it. A drag, a release or an opened menu
        // disarms it until the next press.
        holdCounter = 0;
        if (sampleEditor == nullptr || !sampleEditor->isEditableSample()) {
            markerDragState = MarkerDragNone;
            break;
        }
        if (drawMode || getKeyModifier() == ModShift) {
            sampleEditor->startDrawing();
            drawSample(p);
            notifyUpdate();
        } else {
            startMarkerDragging(&p);
        }
        break;
    }
    case evLeftUp:
        holdCounter = -1;
        controlCaughtByLMouseButton = false;
        if (caughtControl != nullptr && !controlCaughtByRMouseButton) {
            caughtControl->dispatchEvent(event);
            caughtControl = nullptr;
            pendingSelectionStart = pendingSelectionEnd = -1;
            break;
        }
        if (sampleEditor == nullptr)
            break;
        // Releasing a stroke leaves here, so it skips the marker and selection handling below.
        if (drawMode || sampleEditor->isDrawing()) {
            if (sampleEditor->isDrawing())
                sampleEditor->endDrawing();
            break;
        }
        endMarkerDragging();
        validate(false, false);
        notifyUpdate();
        pendingSelectionStart = pendingSelectionEnd = -1;
        break;
    case evLeftDrag: {
        if (caughtControl != nullptr && controlCaughtByLMouseButton) {
            caughtControl->dispatchEvent(event);
            break;
        }
        hasDragged = true;
        holdCounter = -1;
        if (sampleEditor == nullptr)
            break;
        const KwPoint p = pointOf(event);
        if (drawMode || (sampleEditor->isDrawing() && (getKeyModifier() & ModShift))) {
            // In draw mode a drag without an open stroke does nothing, rather than turning into a
            // selection.
            if (sampleEditor->isDrawing()) {
                drawSample(p);
                notifyUpdate();
            }
            break;
        }
        // The pending selection goes in before the drag step moves its ends, and is then reset so
        // later drag events do not find it again.
        applyPendingSelection();
        pendingSelectionStart = pendingSelectionEnd = -1;
        dragStep(p);
        break;
    }
    case evLeftRepeat: {
        if (caughtControl != nullptr && controlCaughtByLMouseButton) {
            caughtControl->dispatchEvent(event);
            break;
        }
        if (holdCounter >= 0)
            holdCounter++;
        if (sampleEditor == nullptr)
            break;
        const KwPoint p = pointOf(event);
        // A press sets the counter to 0 and the first repeat raises it to 1, which lets a still
        // hold pass on to the menu. After a drag it stays at -1, so repeats only scroll.
        if (markerDragState > 0 || hasDragged || holdCounter <= 0 || getKeyModifier() != ModNone) {
            autoScrollStep(p);
            break;
        }
        // A pen held still keeps its stroke; no menu opens in the middle.
        if (sampleEditor->isDrawing())
            break;
        // Held still with no modifier: the context menu at the pointer.
        holdCounter = -1;
        // Cleared first, so that endMarkerDragging finds no marker drag in progress.
        markerDragState = MarkerDragNone;
        endMarkerDragging();
        invokeContextMenu(p, true);
        break;
    }
    case evRightDown: {
        const KwPoint p = pointOf(event);
        if (hScrollbar->hit(p)) {
            if (controlCaughtByLMouseButton)
                break;
            caughtControl = hScrollbar;
            controlCaughtByRMouseButton = true;
            hScrollbar->dispatchEvent(event);
            break;
        }
        // A marker drag begun with the left button is ended before the menu opens.
        endMarkerDragging();
        invokeContextMenu(p, true);
        break;
    }
    case evRightUp:
        controlCaughtByRMouseButton = false;
        // Mirrors the left release: the scroll bar is let go only if the left button does not hold
        // it.
        if (caughtControl != nullptr && !controlCaughtByLMouseButton) {
            caughtControl->dispatchEvent(event);
            caughtControl = nullptr;
        }
        break;
    case evRightDrag:
    case evRightRepeat:
        if (caughtControl != nullptr && controlCaughtByRMouseButton)
            caughtControl->dispatchEvent(event);
        break;
    case evMouseMove: cursorFeedback(pointOf(event)); break;
    case evMouseEnter:
    case evMouseLeave: setCursor(CursorDefault); break;
    case evWheel: {
        const KwWheelData wheel = *static_cast<const KwWheelData*>(event->getDataPtr());
        if (wheel.delta > 0) {
            zoomOut(1.25f, positionToSample(wheel.point));
            notifyUpdate();
        } else if (wheel.delta < 0) {
            zoomIn(0.75f, positionToSample(wheel.point));
            notifyUpdate();
        }
        // Cancelled even for a zero delta, where no zoom takes place.
        event->cancel();
        break;
    }
    default:
        if (caughtControl != nullptr)
            caughtControl->dispatchEvent(event);
        break;
    }
    return 0;
}
