/*
 * Turns mouse, scrollbar and menu input into calls on an attached EnvelopeEditor, and keeps the
 * zoom and scroll state of the view. Raw mouse events enter through dispatchEvent, what the
 * scrollbar and the menus send back through handleEvent, and the editor's own reports through
 * editorNotification. A mouse position goes from screen pixels to view pixels in
 * translateCoordinates, gains startPos to become a pixel of the whole envelope, and is divided by
 * calcXScale and calcYScale to give envelope units. After a zoom, a drag or a scale tool,
 * adjustScrollbars brings the bar and startPos back in line with the envelope's width.
 */
#include "instrument/EnvelopeEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "controls/KwScrollbar.h"
#include "core/KwScreen.h"
#include "fonts/KwFont.h"
#include "instrument/EnvelopeEditor.h"
#include "module/XModule.h"
#include "sample/FilterParameters.h"
#include "shell/dialogs/DialogWithValues.h"

namespace {

// Height in pixels of the bar along the bottom edge. The constructor and setLocation both subtract
// it, so the bar stays on that edge when the view moves.
constexpr kw_int32 ScrollbarThickness = 11;
const char* const separatorText = "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4";

kw_int32 clampInt(kw_int32 v, kw_int32 low, kw_int32 high)
{
    return v < low ? low : v > high ? high : v;
}

// trunc(v) for the bar arithmetic, kept inside what an int holds.
kw_int32 truncBar(float v)
{
    // The negated test also sends NaN to 0, which a plain v <= 0 would let through to the cast.
    if (!(v > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31. Casting a float beyond the int range is
    // undefined, so larger values stop here.
    if (v >= 2147483520.0f)
        return 2147483520;
    return static_cast<kw_int32>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// The scale dialogs' responder

kw_int32 EnvelopeEditorControl::ToolHandlerResponder::ActionOkay(KwObject*)
{
    // The tool type was stored by invokeToolParameterDialog when the dialog was opened; the value
    // is still read from the dialog itself.
    control.invokeTool(toolType);
    return 0;
}

kw_int32 EnvelopeEditorControl::ToolHandlerResponder::ActionCancel(KwObject*)
{
    // Nothing to undo: the envelope is touched only on okay. The dialog object stays until the
    // next one is opened or the view is destroyed.
    return 0;
}

// ---------------------------------------------------------------------------
// Life cycle

EnvelopeEditorControl::EnvelopeEditorControl(kw_int32 id, KwScreen* parentScreen, EventListenerInterface* listener,
                                             const KwPoint& location, const KwSize& size, bool border)
    : KwControl(id, parentScreen, listener, location, size),
      ownBorderColor(192, 192, 192),
      backgroundColor(0, 0, 0),
      hasBorder(border),
      borderColor(&ownBorderColor),
      scrollbar(nullptr),
      caughtControl(nullptr),
      controlCaughtByLMouseButton(false),
      controlCaughtByRMouseButton(false),
      contextMenu(nullptr),
      subMenu(nullptr),
      editor(nullptr),
      xMax(96),
      yMax(256),
      currentX(-1),
      currentY(-1),
      scale(256),
      envelopeType(0),
      startPos(0),
      visibleWidth(size.width - 5),
      visibleHeight(size.height - 15),
      hasDragged(false),
      repeatCounter(0),
      showMarks(new ShowMark[TrackerConfig::maximumPlayerChannels]),
      toolDialog(nullptr),
      toolHandlerResponder(nullptr),
      lastToolValue(-1.0f)
{
    // With a height of 100 the bar starts 89 pixels down, while visibleHeight is 85 and is
    // measured from 2 pixels below the top edge, so the plot ends above the bar.
    scrollbar = new KwScrollbar(0, screen, this, KwPoint(location.x, location.y + size.height - ScrollbarThickness),
                                size.width - 1, true);

    // Built before the context menu, because the "Advanced" entry below takes its pointer. Both
    // menus have this control as listener, so their commands arrive in handleEvent.
    subMenu = new KwContextMenu(SubMenuId, screen, this, KwPoint(0, 0), TrackerConfig::colorThemeMain, false,
                                KwFont::getFont(KwFont::FONT_SYSTEM));
    subMenu->setSubMenu(true);
    subMenu->addEntry("Scale X", MenuCommandScaleX);
    subMenu->addEntry("Scale Y", MenuCommandScaleY);

    contextMenu = new KwContextMenu(ContextMenuId, screen, this, KwPoint(0, 0), TrackerConfig::colorThemeMain, true);
    contextMenu->addEntry("Undo", MenuCommandUndo);
    contextMenu->addEntry("Redo", MenuCommandRedo);
    contextMenu->addEntry(separatorText, -1);
    contextMenu->addEntry("Copy", MenuCommandCopy);
    contextMenu->addEntry("Paste", MenuCommandPaste);
    contextMenu->addEntry(separatorText, -1);
    contextMenu->addEntry("Advanced   \x10", MenuCommandSubMenu, subMenu);

    toolHandlerResponder = new ToolHandlerResponder(*this);
    // The marks come uninitialised from new[], so they need this before hasShowMarks can be asked.
    clearShowMarks();
    // Needs the scrollbar made above. No editor is attached yet, so the bar is set to full size
    // and startPos to 0.
    adjustScrollbars();
}

EnvelopeEditorControl::~EnvelopeEditorControl()
{
    // The editor is not owned here. Only the registration is withdrawn, so that it does not notify
    // a destroyed view.
    if (editor != nullptr)
        editor->removeNotificationListener(this);
    // An open menu must not outlive the view on the screen.
    if (screen != nullptr && (screen->hasContextMenu(contextMenu) || screen->hasContextMenu(subMenu)))
        screen->setContextMenuControl(nullptr, false);
    delete toolHandlerResponder;
    delete toolDialog;
    delete scrollbar;
    delete contextMenu;
    delete subMenu;
    delete[] showMarks;
}

// Does not take ownership, and null detaches. The old editor is left before the new one is joined,
// so the view listens to one editor at a time.
void EnvelopeEditorControl::attachEnvelopeEditor(EnvelopeEditor* newEditor)
{
    if (editor != nullptr)
        editor->removeNotificationListener(this);
    editor = newEditor;
    if (editor != nullptr)
        editor->addNotificationListener(this);
    adjustScrollbars();
}

void EnvelopeEditorControl::setScale(kw_int32 newScale)
{
    // A value out of range is refused, not clamped: the old zoom stays as it is.
    if (newScale < MinScale || newScale > MaxScale)
        return;
    scale = newScale;
    adjustScrollbars();
}

void EnvelopeEditorControl::reset()
{
    if (editor != nullptr)
        editor->reset();
    clearShowMarks();
}

void EnvelopeEditorControl::clearShowMarks()
{
    // A pos of -1 means the channel has no mark; hasShowMarks looks for just that value.
    for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++)
        showMarks[i] = ShowMark{-1, 0, 128};
}

bool EnvelopeEditorControl::hasShowMarks() const
{
    for (kw_int32 i = 0; i < TrackerConfig::maximumPlayerChannels; i++)
        if (showMarks[i].pos != -1)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Geometry

void EnvelopeEditorControl::setSize(const KwSize& newSize)
{
    KwControl::setSize(newSize);
    scrollbar->setSize(newSize.width - 1);
}

void EnvelopeEditorControl::setLocation(const KwPoint& newLocation)
{
    KwControl::setLocation(newLocation);
    scrollbar->setLocation(KwPoint(newLocation.x, newLocation.y + size.height - ScrollbarThickness));
}

// Turns a screen point into one relative to the plot, 2 pixels inside the control's corner.
// Scrolling is not included: callers add startPos to x themselves.
void EnvelopeEditorControl::translateCoordinates(KwPoint& p) const
{
    p.x -= location.x + 2;
    p.y -= location.y + 2;
}

// Pixels per envelope unit along x. With xMax 96 and scale 256, 96 units fill the view; at scale
// 512 it is 192 units, so a larger scale zooms out. A view 384 pixels wide gives 4 pixels per
// unit, then 2.
float EnvelopeEditorControl::calcXScale() const
{
    const float unitsPerPixel = static_cast<float>(xMax * scale / 256) / static_cast<float>(visibleWidth);
    return 1.0f / unitsPerPixel;
}

// Pixels per unit along y, independent of the zoom: the full 0..256 range fills visibleHeight.
float EnvelopeEditorControl::calcYScale() const
{
    return 1.0f / (static_cast<float>(yMax) / static_cast<float>(visibleHeight));
}

// Width of the whole envelope in pixels at the current zoom. It may be smaller than the view, so
// callers that subtract visibleWidth must expect a negative range.
kw_int32 EnvelopeEditorControl::getMaxWidth() const
{
    if (editor == nullptr || editor->isEmptyEnvelope())
        return visibleWidth;
    return static_cast<kw_int32>(static_cast<float>(editor->getHorizontalExtent()) * calcXScale());
}

// Recomputes the bar from the envelope's width, then startPos from the bar. startPos is therefore
// a result here: a value set just before the call does not survive unless the bar agrees with it.
void EnvelopeEditorControl::adjustScrollbars()
{
    const float total = static_cast<float>(getMaxWidth());
    const float visible = static_cast<float>(visibleWidth);
    const float oldSize = scrollbar->getBarSize() / 65536.0f;

    // An envelope no wider than the view (or of no width at all) fills the bar.
    scrollbar->setBarSize(total > visible ? truncBar(visible / total * 65536.0f) : 65536, false);
    // The previous size had to be read before setBarSize replaced it, since the position is scaled
    // by new size over old. The test on oldSize keeps the division from a zero.
    const float newSize = scrollbar->getBarSize() / 65536.0f;
    if (oldSize > 0.0f)
        scrollbar->setBarPosition(
            truncBar(scrollbar->getBarPosition() / 65536.0f * newSize / oldSize * 65536.0f), false);

    // The range is the number of pixels that do not fit. Bar positions run to 65536 for the far
    // end: an envelope of 600 pixels in a view of 400 has a range of 200, and a position of 32768
    // gives startPos 100.
    const kw_int32 range = getMaxWidth() - visibleWidth;
    startPos = editor != nullptr && range > 0
                   ? static_cast<kw_int32>(static_cast<float>(range) * scrollbar->getBarPosition() / 65536.0f)
                   : 0;
}

// The inverse of the startPos calculation in adjustScrollbars: startPos 50 in a range of 200 puts
// the bar at 16384. Without anything to scroll the bar goes to 0, which also avoids dividing by
// zero.
void EnvelopeEditorControl::setBarFromStartPos()
{
    const kw_int32 range = getMaxWidth() - visibleWidth;
    scrollbar->setBarPosition(range > 0 ? truncBar(static_cast<float>(startPos) * 65536.0f / range) : 0, false);
}

const TEnvelope* EnvelopeEditorControl::currentEnvelope() const
{
    return editor != nullptr ? editor->getEnvelope() : nullptr;
}

// Returns the point under a position, or -1. The position is in pixels of the whole envelope, with
// startPos already added and y counted upwards from the bottom of the plot, as the points are
// stored.
kw_int32 EnvelopeEditorControl::selectEnvelopePoint(kw_int32 x, kw_int32 y) const
{
    const TEnvelope* envelope = currentEnvelope();
    if (editor == nullptr || envelope == nullptr || envelope->num == 0)
        return -1;
    const float fx = calcXScale();
    const float fy = calcYScale();
    auto hits = [&](kw_int32 i) {
        const kw_int32 px = static_cast<kw_int32>(envelope->env[i][0] * fx);
        const kw_int32 py = static_cast<kw_int32>(envelope->env[i][1] * fy);
        return x - HitDistance <= px && px <= x + HitDistance && y - HitDistance <= py && py <= y + HitDistance;
    };
    // The selected point is tried first, so that where points overlap a click keeps hold of it.
    // Otherwise the lowest index wins. The range check is needed because the selection may be -1
    // or beyond the current points.
    const kw_int32 selected = editor->getSelectionIndex();
    if (selected >= 0 && selected < envelope->num && hits(selected))
        return selected;
    for (kw_int32 i = 0; i < envelope->num; i++)
        if (hits(i))
            return i;
    return -1;
}

// Stores the mouse position in envelope units. y is flipped, as screen rows grow downwards: with
// visibleHeight 128, row 32 is 96 pixels up, at 2 units each, so currentY is 192.
void EnvelopeEditorControl::updateCurrentPosition(const KwPoint& p)
{
    const float ux = 1.0f / calcXScale();
    const float uy = 1.0f / calcYScale();
    const float x = static_cast<float>(p.x + startPos) * ux;
    // Limited while still a float, because casting a value outside the int range is undefined.
    currentX = x >= 65535.0f ? 65535 : x <= 0.0f ? 0 : static_cast<kw_int32>(x);
    const float y = static_cast<float>(visibleHeight - p.y) * uy;
    // Held to the 16-bit range first, so that the kw_int16 cast below cannot wrap a far-off
    // position round to the other side before clampInt sees it.
    const kw_int32 yUnits = y >= 32767.0f ? 32767 : y <= -32768.0f ? -32768 : static_cast<kw_int32>(y);
    currentY = clampInt(static_cast<kw_int16>(yUnits), 0, EnvelopeEditor::MaxY);
}

// Converts pixels to units for the editor. The caller must have checked that an editor is
// attached. The limit of one million keeps the casts defined and still lies far outside the
// editor's ranges, so its own clamping gives the same result.
void EnvelopeEditorControl::setEnvelopePoint(kw_int32 index, kw_int32 x, kw_int32 y)
{
    const float ux = 1.0f / calcXScale();
    const float uy = 1.0f / calcYScale();
    const float ex = static_cast<float>(x) * ux;
    const float ey = static_cast<float>(y) * uy;
    // The editor keeps x within its neighbours and 0..65535, y within 0..256.
    editor->setEnvelopePoint(index, ex >= 1e6f ? 1000000 : ex <= -1e6f ? -1000000 : static_cast<kw_int32>(ex),
                             ey >= 1e6f ? 1000000 : ey <= -1e6f ? -1000000 : static_cast<kw_int32>(ey));
}

// ---------------------------------------------------------------------------
// Events

void EnvelopeEditorControl::repaint()
{
    if (screen != nullptr)
        screen->paintControl(this);
}

// Expects a translated point and tests only the right and bottom edges; evMouseMove adds its own
// test for the top.
bool EnvelopeEditorControl::inArea(const KwPoint& p) const
{
    return p.x <= visibleWidth && p.y <= visibleHeight;
}

// Ends one button's hold on the caught control. The control gets the release event only when the
// other button does not hold it as well: a right click during a left drag of the scrollbar leaves
// that drag running.
void EnvelopeEditorControl::releaseCaught(KwEvent* event, bool leftReleased)
{
    if (leftReleased)
        controlCaughtByLMouseButton = false;
    else
        controlCaughtByRMouseButton = false;
    const bool stillHeld = leftReleased ? controlCaughtByRMouseButton : controlCaughtByLMouseButton;
    if (caughtControl != nullptr && !stillHeld) {
        KwControl* c = caughtControl;
        // Cleared before the dispatch, so that code called back from it finds nothing caught.
        caughtControl = nullptr;
        c->dispatchEvent(event);
    }
}

kw_int32 EnvelopeEditorControl::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return 0;

    switch (event->getID()) {
    case evLeftDown: {
        // Reset on each press, so that evLeftRepeat can tell a button held still from a drag.
        hasDragged = false;
        repeatCounter = 0;
        const KwPoint screenPoint = event->getPoint();
        // The scrollbar is tested with the untranslated point, as it has its own screen location.
        // If the right button already holds it, the press is dropped.
        if (scrollbar->hit(screenPoint)) {
            if (!controlCaughtByRMouseButton) {
                caughtControl = scrollbar;
                controlCaughtByLMouseButton = true;
                scrollbar->dispatchEvent(event);
            }
            break;
        }
        KwPoint p = screenPoint;
        translateCoordinates(p);
        if (!inArea(p))
            break;
        if (editor != nullptr) {
            const kw_int32 hit = selectEnvelopePoint(p.x + startPos, visibleHeight - p.y);
            // setEnvelopePoint keeps no undo step of its own, so the moves of a drag must lie
            // between this start and the endSelectionDragging of evLeftUp.
            if (hit != -1)
                editor->startSelectionDragging(hit);
        }
        updateCurrentPosition(p);
        repaint();
        break;
    }

    case evLeftDrag: {
        if (caughtControl != nullptr && controlCaughtByLMouseButton) {
            caughtControl->dispatchEvent(event);
            break;
        }
        hasDragged = true;
        KwPoint p = event->getPoint();
        translateCoordinates(p);
        if (editor != nullptr && editor->isSelectionDragging())
            setEnvelopePoint(editor->getSelectionIndex(), startPos + p.x, visibleHeight - p.y);
        updateCurrentPosition(p);
        // Moving the last point can change the envelope's width, and with it the bar and startPos.
        adjustScrollbars();
        repaint();
        break;
    }

    case evLeftUp:
        if (editor != nullptr && editor->isSelectionDragging())
            editor->endSelectionDragging();
        releaseCaught(event, true);
        repaint();
        break;

    case evLeftRepeat: {
        if (caughtControl != nullptr && controlCaughtByLMouseButton) {
            caughtControl->dispatchEvent(event);
            break;
        }
        repeatCounter++;
        const KwPoint p = event->getPoint();
        // Holding the left button still over the plot opens the context menu, as a right click
        // does.
        if (!hasDragged && !scrollbar->hit(p))
            invokeContextMenu(p);
        break;
    }

    case evRightDown: {
        const KwPoint p = event->getPoint();
        if (scrollbar->hit(p)) {
            if (!controlCaughtByLMouseButton) {
                caughtControl = scrollbar;
                controlCaughtByRMouseButton = true;
                scrollbar->dispatchEvent(event);
            }
            break;
        }
        invokeContextMenu(p);
        break;
    }

    case evRightUp:
        releaseCaught(event, false);
        break;

    case evRightDrag:
    case evRightRepeat:
        if (caughtControl != nullptr && controlCaughtByRMouseButton)
            caughtControl->dispatchEvent(event);
        break;

    case evMouseMove: {
        KwPoint p = event->getPoint();
        translateCoordinates(p);
        if (p.y >= 0 && inArea(p)) {
            updateCurrentPosition(p);
            repaint();
        }
        break;
    }

    case evMouseLeave:
        // -1 marks that the mouse is not over the plot; updateCurrentPosition itself yields no
        // negative values.
        currentX = currentY = -1;
        repaint();
        break;

    case evWheel: {
        const KwWheelData* wheel = static_cast<const KwWheelData*>(event->getDataPtr());
        // Each wheel step doubles or halves the units shown, from 96 to 192 for example. A step
        // past a limit is refused by setScale, so the view stays at the last zoom reached.
        if (wheel->delta > 0)
            setScale(scale * 2);
        else if (wheel->delta < 0)
            setScale(scale / 2);
        repaint();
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

// Takes what the child controls report. For the arrows startPos moves by one pixel and the bar
// follows; when the bar itself was moved, startPos follows the bar.
kw_int32 EnvelopeEditorControl::handleEvent(KwObject* sender, KwEvent* event)
{
    if (sender == scrollbar) {
        switch (event->getID()) {
        case evScrollBack:
            if (startPos > 0)
                startPos--;
            setBarFromStartPos();
            break;
        case evScrollForward:
            if (visibleWidth + startPos < getMaxWidth())
                startPos++;
            setBarFromStartPos();
            break;
        case evScrollMoved: {
            const kw_int32 range = getMaxWidth() - visibleWidth;
            startPos = range > 0 ? static_cast<kw_int32>(static_cast<float>(range) * scrollbar->getBarPosition() /
                                                         65536.0f)
                                 : 0;
            break;
        }
        default:
            break;
        }
        repaint();
        return 0;
    }
    if ((sender == contextMenu || sender == subMenu) && event->getID() == evCommand) {
        kw_int32 command = 0;
        // The size is checked before the payload is read; a shorter one leaves the command at 0.
        if (event->getDataSize() >= static_cast<kw_int32>(sizeof(command)))
            command = *static_cast<const kw_int32*>(event->getDataPtr());
        executeMenuCommand(command);
        return 0;
    }
    repaint();
    return 0;
}

void EnvelopeEditorControl::notifyUpdate()
{
    if (eventListener == nullptr)
        return;
    KwEvent e(evEditorNotification);
    eventListener->handleEvent(this, &e);
}

void EnvelopeEditorControl::editorNotification(EditorBase* sender, EditorBase::EditorNotifications code)
{
    // Reports from an editor other than the attached one are ignored.
    if (sender != editor)
        return;
    switch (code) {
    case EditorBase::NotifyEditorDestroyed:
        // Dropped at once, so that neither the destructor nor a later attach calls
        // removeNotificationListener on a destroyed editor.
        editor = nullptr;
        break;
    case EditorBase::NotifyObjectAttached:
        startPos = 0;
        clearShowMarks();
        adjustScrollbars();
        break;
    case EditorBase::NotifyEnvelopeRestored: {
        adjustScrollbars();
        const TEnvelope* envelope = currentEnvelope();
        // The restored envelope may have fewer points than the selection expects: with selection 5
        // and 4 points left, point 3 is selected. With no points the result is -1, no selection.
        if (envelope != nullptr && editor->getSelectionIndex() >= envelope->num)
            editor->setSelectionIndex(envelope->num - 1);
        notifyUpdate();
        notifyChanges();
        break;
    }
    case EditorBase::NotifyContentChanged:
        notifyUpdate();
        notifyChanges();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Menus and tools

void EnvelopeEditorControl::updateMenuStates()
{
    auto state = [](bool disabled) { return disabled ? static_cast<kw_uint32>(KwMenu::StateDisabled) : 0u; };
    const bool hasEditor = editor != nullptr;
    KwMenu* menu = contextMenu->getMenu();
    menu->setState(MenuCommandUndo, state(!(hasEditor && editor->canUndo())));
    menu->setState(MenuCommandRedo, state(!(hasEditor && editor->canRedo())));
    menu->setState(MenuCommandCopy, state(!(hasEditor && editor->canCopy())));
    menu->setState(MenuCommandPaste, state(EnvelopeEditor::getClipBoard()->isEmpty()));
    const bool empty = !hasEditor || editor->isEmptyEnvelope();
    subMenu->getMenu()->setState(MenuCommandScaleX, state(empty));
    subMenu->getMenu()->setState(MenuCommandScaleY, state(empty));
}

// Takes a screen point. The translated copy serves only the area test, while the menu is placed at
// the original.
void EnvelopeEditorControl::invokeContextMenu(const KwPoint& point)
{
    KwPoint p = point;
    translateCoordinates(p);
    if (!inArea(p) || screen == nullptr)
        return;
    contextMenu->setLocation(point);
    updateMenuStates();
    screen->setContextMenuControl(contextMenu, true);
}

void EnvelopeEditorControl::executeMenuCommand(kw_int32 commandId)
{
    switch (commandId) {
    case MenuCommandUndo:
        if (editor != nullptr)
            editor->undo();
        break;
    case MenuCommandRedo:
        if (editor != nullptr)
            editor->redo();
        break;
    case MenuCommandCopy:
        if (editor != nullptr) {
            editor->makeCopy();
            notifyUpdate();
        }
        break;
    case MenuCommandPaste:
        if (editor != nullptr)
            editor->pasteCopy();
        break;
    case MenuCommandScaleX:
        invokeToolParameterDialog(EnvelopeToolTypeScaleX);
        break;
    case MenuCommandScaleY:
        invokeToolParameterDialog(EnvelopeToolTypeScaleY);
        break;
    default:
        break;
    }
}

void EnvelopeEditorControl::invokeToolParameterDialog(EnvelopeToolTypes type)
{
    // The previous dialog is deleted here and not when it closes, because invokeTool reads its
    // value after okay.
    delete toolDialog;
    toolDialog = nullptr;
    toolHandlerResponder->setToolType(type);
    if (type != EnvelopeToolTypeScaleX && type != EnvelopeToolTypeScaleY)
        return;
    toolDialog = new DialogWithValues(
        screen, toolHandlerResponder, ToolDialogId,
        type == EnvelopeToolTypeScaleX ? "Scale envelope along x-axis" : "Scale envelope along y-axis",
        DialogWithValues::ValueStyleOneValue);
    toolDialog->setValueOneCaption("Enter scale in percent:");
    toolDialog->setValueOneRange(0.0f, 10000.0f, 2);
    // -1 means no scale has been applied yet, so the first dialog offers 100 percent, which
    // changes nothing; later ones offer the last value used, whichever axis it was for.
    toolDialog->setValueOne(lastToolValue == -1.0f ? 100.0f : lastToolValue);
    toolDialog->updateListBoxes();
    toolDialog->show(true);
}

void EnvelopeEditorControl::invokeTool(EnvelopeToolTypes type)
{
    // A null envelope also covers a missing editor, which is used below without a further check.
    // The envelope may have been detached while the dialog was open.
    if (currentEnvelope() == nullptr || toolDialog == nullptr)
        return;
    if (type != EnvelopeToolTypeScaleX && type != EnvelopeToolTypeScaleY)
        return;
    lastToolValue = toolDialog->getValueOne();
    FilterParameters parameters(1);
    // The dialog works in percent, the editor expects a factor: 150 becomes 1.5.
    parameters.setFloat(0, lastToolValue / 100.0f);
    if (type == EnvelopeToolTypeScaleX)
        editor->tool_xScaleEnvelope(&parameters);
    else
        editor->tool_yScaleEnvelope(&parameters);
    // Scaling along x changes the envelope's width, so the bar and startPos must be worked out
    // again.
    adjustScrollbars();
}
