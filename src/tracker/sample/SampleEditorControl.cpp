// The waveform view's model: scale and scroll position with the scroll bar,
// zooming, the selection steps, the loop markers, the play marks and the
// answers to the sample editor's notifications.

#include "sample/SampleEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwContextMenu.h"
#include "controls/KwScrollbar.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "sample/SampleEditor.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// The scale counts sample frames per pixel, so this is the closest zoom: 20 pixels for one frame.
const float SmallestScale = 0.05f;

} // namespace

// Starts without an editor; attachSampleEditor() supplies one. The visible area is the size less
// fixed margins, and the auto-scroll zone is 3298/65536 of its width, about 5 percent: 32 pixels
// for a width of 640.
SampleEditorControl::SampleEditorControl(kw_int32 id, KwScreen* s, EventListenerInterface* listener,
                                         const KwPoint& location, const KwSize& size, bool border)
    : KwControl(id, s, listener, location, size),
      backgroundColor(0, 0, 0),
      hasBorder(border),
      ownBorderColor(192, 192, 192),
      borderColor(&ownBorderColor),
      hScrollbar(nullptr),
      caughtControl(nullptr),
      controlCaughtByLMouseButton(false),
      controlCaughtByRMouseButton(false),
      editMenuControl(nullptr),
      subMenuAdvanced(nullptr),
      subMenuGenerators(nullptr),
      subMenuPT(nullptr),
      pendingSelectionStart(-1),
      pendingSelectionEnd(-1),
      lastDragPosition(0),
      draggedLoopStart(0),
      draggedLoopLength(0),
      showMarks(nullptr),
      xScale(1.0f),
      minScale(1.0f),
      startPos(0),
      visibleWidth(size.width - 4),
      visibleHeight(size.height - 14),
      autoScrollZone(((size.width - 4) * 3298) >> 16),
      markerDragState(MarkerDragNone),
      selectionDragMode(0),
      drawMode(false),
      hasDragged(false),
      holdCounter(-1),
      sampleEditor(nullptr),
      playNoteOffset(0),
      offsetFormat(0),
      toolDialog(nullptr),
      toolHandlerResponder(nullptr)
{
    std::memset(undoViewState, 0, sizeof(undoViewState));
    hScrollbar = new KwScrollbar(ScrollbarId, s, this, KwPoint(location.x, location.y + size.height - 11),
                                 size.width - 1, true);
    // Needs the scroll bar created just above, since it reads and sets the bar's size and
    // position.
    adjustScrollbars();
    // One mark per player channel, owned by the control and released in the destructor.
    showMarks = new ShowMark[TrackerConfig::maximumPlayerChannels];
    for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++)
        showMarks[i].clear();
    buildMenus();
    toolHandlerResponder = new ToolHandlerResponder(*this);
}

SampleEditorControl::~SampleEditorControl()
{
    // The editor must stop notifying this view before its parts are deleted. The pointer is
    // already null if the editor went first, see NotifyEditorDestroyed.
    if (sampleEditor != nullptr)
        sampleEditor->removeNotificationListener(this);
    // The dialog leaves the screen as it goes, without a repaint.
    delete toolDialog;
    delete toolHandlerResponder;
    delete[] showMarks;
    delete hScrollbar;
    // An open menu must not outlive the control.
    for (KwContextMenu* menu : {subMenuAdvanced, subMenuPT, subMenuGenerators, editMenuControl})
        if (screen != nullptr && screen->hasContextMenu(menu))
            screen->removeContextMenuControl(menu, false);
    delete subMenuAdvanced;
    delete subMenuPT;
    delete subMenuGenerators;
    delete editMenuControl;
}

void SampleEditorControl::setSize(const KwSize& newSize)
{
    KwControl::setSize(newSize);
    hScrollbar->setSize(static_cast<kw_uint32>(newSize.width - 1));
}

void SampleEditorControl::setLocation(const KwPoint& newLocation)
{
    KwControl::setLocation(newLocation);
    // The bar sits 11 pixels above the lower edge, as in the constructor.
    hScrollbar->setLocation(KwPoint(newLocation.x, newLocation.y + size.height - 11));
}

// Changes the point in place from screen to view pixels, one pixel inside the control's corner.
// The scroll position is not included; positionToSample() adds it.
void SampleEditorControl::translateCoordinates(KwPoint& p) const
{
    p.x -= location.x + 1;
    p.y -= location.y + 1;
}

kw_int32 SampleEditorControl::getNumShowMarks() const
{
    return TrackerConfig::maximumPlayerChannels;
}

// ---------------------------------------------------------------------------
// Attaching

void SampleEditorControl::attachSampleEditor(SampleEditor* editor)
{
    // The old editor must be left first, or it would go on notifying a view that shows another
    // one. A null editor is allowed and just detaches.
    if (sampleEditor != nullptr)
        sampleEditor->removeNotificationListener(this);
    sampleEditor = editor;
    if (sampleEditor != nullptr) {
        sampleEditor->addNotificationListener(this);
        if (sampleEditor->isEditableSample()) {
            // Chosen so that the whole sample fills the view: 64000 frames over 640 pixels give
            // 100 frames per pixel. Very short samples stop at the smallest scale.
            xScale = static_cast<float>(sampleEditor->getSample()->samplen) / static_cast<float>(visibleWidth);
            minScale = SmallestScale;
            if (xScale < SmallestScale)
                xScale = SmallestScale;
        } else {
            xScale = 1.0f;
        }
    }
    for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++)
        showMarks[i].clear();
    // Has to follow the change of scale, because it works out the bar size and startPos from it.
    adjustScrollbars();
}

void SampleEditorControl::reset()
{
    if (sampleEditor != nullptr)
        sampleEditor->reset();
}

void SampleEditorControl::notifyUpdate()
{
    if (eventListener == nullptr)
        return;
    KwEvent e(evEditorNotification);
    eventListener->handleEvent(this, &e);
}

// ---------------------------------------------------------------------------
// View queries

kw_uint32 SampleEditorControl::sampleLength() const
{
    // A missing editor and an empty sample both count as length 0, so callers need no checks of
    // their own for them.
    if (sampleEditor == nullptr || sampleEditor->isEmptySample())
        return 0;
    return sampleEditor->getSample()->samplen;
}

// Also true for a sample that has data but no frames, which keeps a zero length out of the scale
// calculations.
bool SampleEditorControl::sampleIsEmpty() const
{
    return sampleEditor == nullptr || sampleEditor->isEmptySample() || sampleLength() == 0;
}

// startPos counts pixels at the current scale, so the frame is (startPos + x) * xScale: startPos
// 100, x 50 and scale 4 give 600. The result may equal the length, which lets a selection end
// behind the last frame.
kw_int32 SampleEditorControl::positionToSample(const KwPoint& screenPoint) const
{
    if (sampleEditor == nullptr || sampleEditor->getSample() == nullptr)
        return 0;
    KwPoint p = screenPoint;
    translateCoordinates(p);
    const int64_t length = sampleLength();
    const float position = static_cast<float>(startPos + p.x) * xScale;
    // Converting an infinite or undefined float to an integer has no defined result in C++, so
    // such a position becomes 0.
    int64_t pos = std::isfinite(position) ? static_cast<int64_t>(position) : 0;
    if (pos < 0)
        pos = 0;
    if (pos > length)
        pos = length;
    return static_cast<kw_int32>(pos > 0x7FFFFFFF ? 0x7FFFFFFF : pos);
}

kw_int32 SampleEditorControl::getCurrentPosition() const
{
    if (sampleIsEmpty())
        return 0;
    return static_cast<kw_int32>(static_cast<float>(startPos) * xScale);
}

kw_int32 SampleEditorControl::getCurrentDisplayRange() const
{
    if (sampleIsEmpty())
        return 0;
    // Rounded up so that a partly visible frame counts: 641 pixels at scale 1.5 show 962 frames. A
    // shorter sample limits the result to its own length.
    const double inView = std::ceil(static_cast<double>(static_cast<float>(visibleWidth) * xScale));
    const double length = sampleLength();
    return static_cast<kw_int32>(inView < length ? inView : length);
}

// The width of the whole sample in pixels at the current scale, and 1 when there is none.
kw_int32 SampleEditorControl::getMaxWidth() const
{
    if (sampleIsEmpty())
        return 1;
    const float w = static_cast<float>(sampleLength()) / xScale;
    // The constant is the largest float below 2^31. From there on the result is held at the
    // integer maximum, since the cast could overflow.
    return w >= 2147483520.0f ? 0x7FFFFFFF : static_cast<kw_int32>(w);
}

// The scale at which the whole sample just fills the view. No lower limit is applied, so callers
// raise the result to SmallestScale themselves.
float SampleEditorControl::calcScale() const
{
    if (sampleEditor == nullptr || sampleEditor->getSample() == nullptr)
        return 0.0f;
    return static_cast<float>(sampleLength()) / static_cast<float>(visibleWidth);
}

bool SampleEditorControl::canZoomOut() const
{
    if (sampleIsEmpty())
        return false;
    const float whole = static_cast<float>(sampleLength()) / static_cast<float>(visibleWidth);
    // Uses the same limit as zoomOut(), so the answer is false exactly when that method could not
    // enlarge the scale any further.
    return xScale < (minScale > whole ? minScale : whole);
}

bool SampleEditorControl::hasValidSelection() const
{
    // While a selection is being dragged its bounds may still be pending here and unknown to the
    // editor, so the drag itself counts as a selection.
    if (selectionDragMode != 0)
        return true;
    return sampleEditor != nullptr && sampleEditor->hasValidSelection();
}

// ---------------------------------------------------------------------------
// The scroll bar

void SampleEditorControl::syncScrollbarPosition()
{
    // Travel is the number of pixels that do not fit into the view, and 65536 stands for all of
    // it. With a width of 1640, a view of 640 and startPos 250, the bar goes to 16384. Without
    // travel the division below would fail, so the bar is put at 0.
    const kw_int32 travel = getMaxWidth() - visibleWidth;
    if (travel <= 0) {
        hScrollbar->setBarPosition(0, false);
        return;
    }
    const float position = static_cast<float>(startPos) * (65536.0f / static_cast<float>(travel));
    hScrollbar->setBarPosition(position >= 65536.0f ? 65536 : static_cast<kw_int32>(position), false);
}

// Takes startPos as given and makes the bar follow it; adjustScrollbars() goes the other way. The
// bar's size is the visible share: 640 of 1280 pixels give 32768.
void SampleEditorControl::syncScrollbar()
{
    const float w = sampleIsEmpty() ? 1.0f : static_cast<float>(getMaxWidth());
    const float barSize = static_cast<float>(visibleWidth) / w * 65536.0f;
    hScrollbar->setBarSize(barSize >= 65536.0f ? 65536 : static_cast<kw_int32>(barSize), false);
    syncScrollbarPosition();
}

// Used when the scale or the sample has changed but no new startPos was chosen: the bar position
// is rescaled and startPos is then derived from it.
void SampleEditorControl::adjustScrollbars()
{
    float w = 1.0f;
    if (sampleEditor != nullptr && !sampleIsEmpty())
        w = static_cast<float>(static_cast<kw_int32>(static_cast<float>(sampleLength()) / xScale));
    // Keeps the division for the bar size away from zero.
    if (w < 1.0f)
        w = 1.0f;
    // Must be read before the new size is set, as the ratio of the two sizes moves the bar below.
    const float oldSize = static_cast<float>(hScrollbar->getBarSize()) / 65536.0f;
    const float barSize = static_cast<float>(visibleWidth) / w * 65536.0f;
    hScrollbar->setBarSize(barSize >= 65536.0f ? 65536 : static_cast<kw_int32>(barSize), false);
    // Read back from the bar instead of reusing barSize, so the ratio rests on the size the bar
    // really holds.
    const float newSize = static_cast<float>(hScrollbar->getBarSize()) / 65536.0f;
    if (oldSize > 0.0f) {
        // If the bar shrinks from a half to a quarter, a position of 32768 becomes 16384.
        const float position =
            static_cast<float>(hScrollbar->getBarPosition()) / 65536.0f * newSize / oldSize * 65536.0f;
        hScrollbar->setBarPosition(position >= 65536.0f ? 65536 : static_cast<kw_int32>(position), false);
    }
    // Computed in double because pixels times 65536 exceeds the precision of a float. The result
    // is negative when the sample fits into the view, and startPos then becomes 0.
    const int64_t start = static_cast<int64_t>(static_cast<double>(getMaxWidth() - visibleWidth) *
                                               hScrollbar->getBarPosition() / 65536.0);
    startPos = start < 0 ? 0 : static_cast<kw_int32>(start);
}

// ---------------------------------------------------------------------------
// Zooming

void SampleEditorControl::zoomIn(float factor, kw_int32 centre)
{
    if (sampleIsEmpty())
        return;
    const float length = static_cast<float>(sampleLength());
    // The centre is a frame number; -1 stands for the frame at the left edge of the view.
    const float c = centre == -1 ? static_cast<float>(startPos) * xScale : static_cast<float>(centre);
    const float s = factor * xScale;
    xScale = s;
    float left = c - s * static_cast<float>(visibleWidth / 2);
    if (left < 0.0f)
        left = 0.0f;
    if (s < minScale)
        xScale = minScale;
    const float whole = length / static_cast<float>(visibleWidth);
    // The scale never grows beyond the one that shows the whole sample, unless minScale is larger
    // still.
    const float limit = whole > minScale ? whole : minScale;
    if (limit < xScale)
        xScale = limit;
    // Keeps the view from running past the end. With 1000 frames, left at 600 and 640 frames in
    // view, the right edge would be 1240, so left moves back to 360.
    const float right = static_cast<float>(visibleWidth) * xScale + left;
    if (right >= length) {
        left -= right - length;
        if (left < 0.0f)
            left = 0.0f;
    }
    // startPos is in pixels of the new scale, so it can be set only after xScale has its final
    // value.
    startPos = static_cast<kw_int32>(left / xScale);
    // syncScrollbar() and not adjustScrollbars(), which would overwrite the new startPos with one
    // derived from the old bar position.
    syncScrollbar();
}

void SampleEditorControl::zoomOut(float factor, kw_int32 centre)
{
    if (sampleIsEmpty())
        return;
    const float length = static_cast<float>(sampleLength());
    const float c = centre == -1 ? static_cast<float>(startPos) * xScale : static_cast<float>(centre);
    // The scale is limited first and the left edge follows from the result. At scale 2 with factor
    // 2, a view of 640 pixels centred on frame 5000 of 10000 starts at 5000 - 320 * 4 = 3720,
    // which is startPos 930.
    xScale = factor * xScale;
    const float whole = length / static_cast<float>(visibleWidth);
    const float limit = whole > minScale ? whole : minScale;
    if (limit < xScale)
        xScale = limit;
    float left = c - static_cast<float>(visibleWidth / 2) * xScale;
    if (left < 0.0f)
        left = 0.0f;
    const float right = static_cast<float>(visibleWidth) * xScale + left;
    if (right >= length) {
        left -= right - length;
        if (left < 0.0f)
            left = 0.0f;
    }
    startPos = static_cast<kw_int32>(left / xScale);
    syncScrollbar();
}

void SampleEditorControl::showAll()
{
    if (sampleIsEmpty())
        return;
    startPos = 0;
    const float whole = static_cast<float>(sampleLength()) / static_cast<float>(visibleWidth);
    // A sample too short to fill the view at minScale is not stretched further and leaves part of
    // the view empty.
    xScale = whole > minScale ? whole : minScale;
    adjustScrollbars();
}

void SampleEditorControl::showRange()
{
    if (sampleIsEmpty() || sampleEditor == nullptr)
        return;
    const kw_int32 s = sampleEditor->getSelectionStart();
    const kw_int32 e = sampleEditor->getSelectionEnd();
    // One bound is enough to go on; the missing one is taken as 0 below. The bounds may also be in
    // reverse order.
    if (s < 0 && e < 0)
        return;
    const int64_t length = sampleLength();
    int64_t left = s < e ? s : e;
    if (left < 0)
        left = 0;
    int64_t right = s > e ? s : e;
    if (right < 0)
        right = 0;
    left = left > length ? length : left;
    right = right > length ? length : right;
    // Frames 1000..4200 over 640 pixels give scale 5. An empty range gives 0, and minScale takes
    // its place.
    const float span = static_cast<float>(right - left) / static_cast<float>(visibleWidth);
    xScale = span > minScale ? span : minScale;
    float l = static_cast<float>(left);
    const float r = static_cast<float>(visibleWidth) * xScale + l;
    // Near the end of the sample the view is pulled back, so the range is then no longer at the
    // left edge.
    if (static_cast<int64_t>(r) >= length) {
        l -= r - static_cast<float>(length);
        if (l < 0.0f)
            l = 0.0f;
    }
    startPos = static_cast<kw_int32>(l / xScale);
    syncScrollbar();
}

// The editor always checks its own state; the view is touched only on repositionView. With rescale
// the whole sample is shown again, otherwise the scale is kept as long as the view can be filled.
void SampleEditorControl::validate(bool repositionView, bool rescale)
{
    if (sampleEditor == nullptr)
        return;
    const bool hasData = sampleEditor->validate();
    if (!hasData || !repositionView || sampleIsEmpty())
        return;
    if (rescale) {
        xScale = calcScale();
        minScale = SmallestScale;
        if (xScale < SmallestScale)
            xScale = SmallestScale;
        adjustScrollbars();
    }
    const float length = static_cast<float>(sampleLength());
    float left = static_cast<float>(startPos) * xScale;
    const float right = xScale * static_cast<float>(visibleWidth) + left;
    bool shifted = false;
    // The sample may have become shorter than the view expects. At scale 1 with 640 pixels,
    // startPos 500 and 1000 frames left, the view would end at 1140 and is moved back to 360.
    if (right >= length) {
        left -= right - length;
        if (left < 0.0f)
            left = 0.0f;
        shifted = true;
    }
    // At this scale the sample is narrower than the view, so the scale is lowered until it fills
    // the width or reaches the smallest scale.
    if (left == 0.0f && static_cast<float>(visibleWidth) > length / xScale) {
        const float whole = calcScale();
        xScale = whole > SmallestScale ? whole : SmallestScale;
        minScale = SmallestScale;
    } else if (!shifted) {
        // The view still lies within the sample, so startPos and the bar need no update.
        return;
    }
    startPos = static_cast<kw_int32>(left / xScale);
    syncScrollbar();
}

// ---------------------------------------------------------------------------
// Selection

void SampleEditorControl::rangeAll(bool notify)
{
    if (sampleEditor == nullptr)
        return;
    sampleEditor->selectAll();
    if (notify)
        notifyUpdate();
}

void SampleEditorControl::rangeClear(bool notify)
{
    if (sampleEditor == nullptr)
        return;
    // -1 for both bounds means that there is no selection.
    sampleEditor->setSelection(-1, -1);
    if (notify)
        notifyUpdate();
}

// The four step methods move one bound by one frame and do nothing unless both bounds are set. The
// editor's validate() then checks the new selection, and the view stays where it is.
void SampleEditorControl::increaseRangeStart()
{
    if (sampleEditor == nullptr || sampleEditor->getSelectionStart() == -1 || sampleEditor->getSelectionEnd() == -1)
        return;
    sampleEditor->setSelectionStart(sampleEditor->getSelectionStart() + 1);
    validate(false, false);
}

void SampleEditorControl::decreaseRangeStart()
{
    if (sampleEditor == nullptr || sampleEditor->getSelectionStart() == -1 || sampleEditor->getSelectionEnd() == -1)
        return;
    // Stops at 0, because one step further would give -1, the value for no selection.
    if (sampleEditor->getSelectionStart() > 0)
        sampleEditor->setSelectionStart(sampleEditor->getSelectionStart() - 1);
    validate(false, false);
}

void SampleEditorControl::increaseRangeEnd()
{
    if (sampleEditor == nullptr || sampleEditor->getSelectionStart() == -1 || sampleEditor->getSelectionEnd() == -1)
        return;
    sampleEditor->setSelectionEnd(sampleEditor->getSelectionEnd() + 1);
    validate(false, false);
}

void SampleEditorControl::decreaseRangeEnd()
{
    if (sampleEditor == nullptr || sampleEditor->getSelectionStart() == -1 || sampleEditor->getSelectionEnd() == -1)
        return;
    // The same stop at 0 as for the start.
    if (sampleEditor->getSelectionEnd() > 0)
        sampleEditor->setSelectionEnd(sampleEditor->getSelectionEnd() - 1);
    validate(false, false);
}

// ---------------------------------------------------------------------------
// Loop markers and play marks

kw_int32 SampleEditorControl::getRepeatStart() const
{
    if (sampleEditor == nullptr)
        return 0;
    // Only states above zero show the dragged loop, which the editor does not know until
    // endMarkerDragging() hands it over. In other states the editor's own value is returned.
    if (markerDragState <= 0)
        return static_cast<kw_int32>(sampleEditor->getRepeatStart());
    const int64_t length = sampleLength();
    const int64_t start = draggedLoopStart < 0 ? 0 : (draggedLoopStart > length ? length : draggedLoopStart);
    return static_cast<kw_int32>(start);
}

kw_int32 SampleEditorControl::getRepeatLength() const
{
    if (sampleEditor == nullptr)
        return 0;
    if (markerDragState <= 0)
        return static_cast<kw_int32>(sampleEditor->getRepeatLength());
    const int64_t length = sampleLength();
    const int64_t end = static_cast<int64_t>(draggedLoopStart) + draggedLoopLength;
    if (end < 0)
        return 0;
    // A dragged end behind the sample is cut off for display: with 1000 frames, start 900 and
    // length 200 give 100.
    if (end > length)
        return static_cast<kw_int32>(length - draggedLoopStart);
    return draggedLoopLength;
}

bool SampleEditorControl::hitsLoopstart(const KwPoint* p) const
{
    if (sampleEditor == nullptr || sampleEditor->getLoopType() == 0)
        return false;
    // The marker's screen column: with the control at 10, loop start 1000, scale 4 and startPos
    // 200 it is 10 + 250 - 200 = 60. Clicks from 53 to 67 hit it, within the top 13 pixels or so.
    const kw_int32 m = static_cast<kw_int32>(static_cast<float>(location.x) +
                                             static_cast<float>(sampleEditor->getRepeatStart()) / xScale -
                                             static_cast<float>(startPos));
    return m - 7 <= p->x && p->x <= m + 7 && location.y <= p->y && p->y <= location.y + 13;
}

bool SampleEditorControl::hitsLoopend(const KwPoint* p) const
{
    if (sampleEditor == nullptr || sampleEditor->getLoopType() == 0)
        return false;
    // Added in double, as the sum of the two 32-bit values could wrap. The end marker is caught
    // along the lower edge, so it stays apart from the start marker even when both share a column.
    const double end = static_cast<double>(sampleEditor->getRepeatStart()) + sampleEditor->getRepeatLength();
    const kw_int32 e = static_cast<kw_int32>(static_cast<float>(location.x) + static_cast<float>(end) / xScale -
                                             static_cast<float>(startPos));
    return e - 7 <= p->x && p->x <= e + 7 && location.y + visibleHeight - 9 <= p->y &&
           p->y <= location.y + visibleHeight + 1;
}

// Loop markers win over the selection. Elsewhere the current mouse cursor decides whether a new
// range begins, one bound is moved or the whole selection is shifted. An editor and a screen must
// be present.
void SampleEditorControl::startMarkerDragging(const KwPoint* p)
{
    if (hitsLoopstart(p)) {
        markerDragState = MarkerDragLoopStart;
    } else if (hitsLoopend(p)) {
        markerDragState = MarkerDragLoopEnd;
    } else {
        switch (screen->getCurrentActiveMouseCursor()) {
        case CursorDefault:
            // With Ctrl held, a click in the open area does not start a new range.
            if (getKeyModifier() == ModCtrl) {
                markerDragState = MarkerDragNone;
            } else {
                // Both bounds start at the clicked frame, so the range is empty until the mouse
                // moves.
                pendingSelectionStart = pendingSelectionEnd = positionToSample(*p);
                markerDragState = MarkerDragRange;
            }
            selectionDragMode = 0;
            break;
        case CursorResizeLeft:
            pendingSelectionStart = positionToSample(*p);
            markerDragState = MarkerDragNone;
            selectionDragMode = 1;
            break;
        case CursorResizeRight:
            pendingSelectionEnd = positionToSample(*p);
            markerDragState = MarkerDragNone;
            selectionDragMode = 2;
            break;
        case CursorHand:
            // Moving the whole selection needs both present bounds and the frame where the drag
            // began, from which the distance can be taken.
            pendingSelectionStart = sampleEditor->getSelectionStart();
            pendingSelectionEnd = sampleEditor->getSelectionEnd();
            lastDragPosition = positionToSample(*p);
            markerDragState = MarkerDragNone;
            selectionDragMode = 3;
            break;
        default: break;
        }
        if (markerDragState < 0)
            return;
    }
    // A copy of the loop is taken for every state that is not below zero. endMarkerDragging()
    // compares it with the editor's values, so an unmoved marker counts as no change.
    draggedLoopStart = static_cast<kw_int32>(sampleEditor->getRepeatStart());
    draggedLoopLength = static_cast<kw_int32>(sampleEditor->getRepeatLength());
}

void SampleEditorControl::endMarkerDragging()
{
    if (selectionDragMode != 0)
        setCursor(CursorDefault);
    else
        applyPendingSelection();
    // The loop is written and reported only if it differs, so a mere click on a marker does not
    // mark the sample as changed.
    if (markerDragState >= 0 && sampleEditor != nullptr &&
        (static_cast<zp_uint32>(draggedLoopStart) != sampleEditor->getRepeatStart() ||
         static_cast<zp_uint32>(draggedLoopLength) != sampleEditor->getRepeatLength())) {
        // A negative value would turn into a huge one in the unsigned cast, so it is raised to 0
        // first.
        sampleEditor->setRepeatStart(static_cast<zp_uint32>(draggedLoopStart < 0 ? 0 : draggedLoopStart));
        sampleEditor->setRepeatLength(static_cast<zp_uint32>(draggedLoopLength < 0 ? 0 : draggedLoopLength));
        notifyChanges();
    }
    // Reset last, because the steps above depend on both states.
    markerDragState = MarkerDragNone;
    selectionDragMode = 0;
}

void SampleEditorControl::applyPendingSelection()
{
    if (sampleEditor == nullptr)
        return;
    // -1 means that this bound was not dragged, and the editor keeps its own.
    if (pendingSelectionStart != -1)
        sampleEditor->setSelectionStart(pendingSelectionStart);
    if (pendingSelectionEnd != -1)
        sampleEditor->setSelectionEnd(pendingSelectionEnd);
}

bool SampleEditorControl::showMarksVisible() const
{
    if (sampleIsEmpty())
        return false;
    const kw_int32 length = static_cast<kw_int32>(sampleLength() > 0x7FFFFFFF ? 0x7FFFFFFF : sampleLength());
    for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++) {
        const ShowMark& m = showMarks[i];
        // A mark counts when it has some intensity and a position inside the sample. Position 2000
        // at scale 4 with startPos 100 lies at pixel 400.
        if (m.intensity != 0 && m.pos != -1 && m.pos >= 0 && m.pos <= length &&
            static_cast<kw_int32>(static_cast<float>(m.pos) / xScale - static_cast<float>(startPos)) <= visibleWidth)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Events of the scroll bar and the menus

kw_int32 SampleEditorControl::handleEvent(KwObject* sender, KwEvent* event)
{
    if (sender == hScrollbar) {
        const kw_int32 m = getMaxWidth();
        switch (event->getID()) {
        case evScrollBack:
            // One step is a 64th of the view, 10 pixels for a width of 640.
            startPos -= visibleWidth >> 6;
            if (startPos < 0)
                startPos = 0;
            syncScrollbarPosition();
            break;
        case evScrollForward:
            startPos += visibleWidth >> 6;
            // The last step stops where the sample's end meets the right edge, or at 0 if
            // everything fits.
            if (m < startPos + visibleWidth)
                startPos = m - visibleWidth > 0 ? m - visibleWidth : 0;
            syncScrollbarPosition();
            break;
        case evScrollMoved: {
            // The reverse of syncScrollbarPosition(). The bar is the source here, so its position
            // is not written back.
            const int64_t start =
                static_cast<int64_t>(static_cast<double>(m - visibleWidth) * hScrollbar->getBarPosition() / 65536.0);
            startPos = start < 0 ? 0 : static_cast<kw_int32>(start);
            break;
        }
        default: break;
        }
        screen->paintControl(this, true);
        return 0;
    }
    if (event->getID() == evCommand &&
        (sender == editMenuControl || sender == subMenuAdvanced || sender == subMenuPT || sender == subMenuGenerators)) {
        // A menu passes its command number through the event's data pointer.
        executeMenuCommand(*static_cast<const kw_int32*>(event->getDataPtr()));
        return 0;
    }
    screen->paintControl(this, true);
    return 0;
}

// ---------------------------------------------------------------------------
// The sample editor's notifications

void SampleEditorControl::storeViewState()
{
    // The two scales are copied bit for bit into the integer array, so the whole view state is one
    // block of bytes for the undo entry and comes back without rounding.
    float scale = xScale, smallest = minScale;
    std::memcpy(&undoViewState[0], &scale, 4);
    std::memcpy(&undoViewState[1], &smallest, 4);
    undoViewState[2] = startPos;
    undoViewState[3] = hScrollbar->getBarPosition();
    undoViewState[4] = hScrollbar->getBarSize();
}

void SampleEditorControl::restoreViewState()
{
    std::memcpy(&xScale, &undoViewState[0], 4);
    std::memcpy(&minScale, &undoViewState[1], 4);
    startPos = undoViewState[2];
    // -1 in either of the bar's fields leaves that part of the bar as it is.
    if (undoViewState[3] != -1)
        hScrollbar->setBarPosition(undoViewState[3], false);
    if (undoViewState[4] != -1)
        hScrollbar->setBarSize(undoViewState[4], false);
}

void SampleEditorControl::editorNotification(EditorBase* sender, EditorBase::EditorNotifications code)
{
    // Past this check the sender is the attached editor, so the cases below may use sampleEditor
    // freely. Only the destroyed message comes through from other senders, and its case compares
    // for itself.
    if (code != EditorBase::NotifyEditorDestroyed && (sampleEditor == nullptr || sender != sampleEditor))
        return;
    switch (code) {
    case EditorBase::NotifyEditorDestroyed:
        // The pointer is just dropped; without it the destructor makes no call into the vanished
        // editor.
        if (sender == sampleEditor)
            sampleEditor = nullptr;
        break;
    case EditorBase::NotifyObjectAttached:
        // The same starting view as in attachSampleEditor(), now for another sample in the same
        // editor.
        if (!sampleIsEmpty()) {
            xScale = calcScale();
            minScale = SmallestScale;
            if (xScale < SmallestScale)
                xScale = SmallestScale;
        } else {
            xScale = 1.0f;
        }
        for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++)
            showMarks[i].clear();
        adjustScrollbars();
        break;
    case EditorBase::NotifyRangeChanged:
        switch (sampleEditor->getLastOperation()) {
        case SampleEditor::LastOperationNewSample: showAll(); break;
        case SampleEditor::LastOperationResized: validate(true, true); break;
        default: {
            // For other operations the editor tells whether the length changed. If not, scale and
            // scroll position stay as they are.
            const bool resized = sampleEditor->getLastOperationDidChangeSize();
            validate(resized, resized);
            break;
        }
        }
        break;
    case EditorBase::NotifyContentChanged:
        notifyChanges();
        // While the editor defers its refresh, the change is recorded but the listener is not
        // asked to update.
        if (!sampleEditor->isDeferredRefresh())
            notifyUpdate();
        break;
    case EditorBase::NotifyClipboardFilled: notifyUpdate(); break;
    case EditorBase::NotifyStoreViewState:
        storeViewState();
        // Hands the stored bytes to the editor as user data, from which the restore case below
        // reads them back.
        sampleEditor->setUndoUserData(UndoStackEntry::UserData(undoViewState, ViewStateBytes));
        break;
    case EditorBase::NotifyRestoreViewState: {
        storeViewState();
        const UndoStackEntry::UserData& data = sampleEditor->getUndoUserData();
        // Data of another size was not written by storeViewState() and is ignored, leaving the
        // present view.
        if (data.getSize() == ViewStateBytes) {
            std::memcpy(undoViewState, data.getData(), ViewStateBytes);
            restoreViewState();
            // Keeps the restored scale but moves the view back inside the sample if the stored
            // position no longer fits.
            validate(true, false);
            notifyUpdate();
        }
        break;
    }
    case EditorBase::NotifyLongOperationStart: screen->signalWaitState(true, *borderColor); break;
    case EditorBase::NotifyLongOperationEnd: screen->signalWaitState(false, *borderColor); break;
    default: break;
    }
}
