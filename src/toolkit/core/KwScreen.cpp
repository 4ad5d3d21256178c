/*
 * Takes each raised event through a fixed order: pointer scaling, the application listener, then
 * the first that applies of timer list, visible modal control, open menus and root container.
 * Painting stacks the same pieces from the bottom up: root, menus, modal control, drag frame.
 * Drawing happens between the device's open and close, and the device's update follows. It is
 * skipped once close has set closing, or when there is no display device. Objects given to
 * deleteLater during an event live until the outermost raiseEvent finishes.
 */
#include "core/KwScreen.h"

#include "graphics/KwGraphicsAbstract.h"

KwScreen::KwScreen(KwDisplayDeviceBase* device, EventListenerInterface* applicationListener)
    : displayDevice(device),
      eventListener(applicationListener),
      contextMenuControls(16, false),
      modalControl(nullptr),
      timerEventControls(16, false),
      showDragHilite(false),
      rootContainer(nullptr),
      raiseDepth(0),
      pendingDeletions(16, false),
      closing(false)
{
    const KwSize size =
        device != nullptr ? device->getSize() : KwSize(getDefaultWidth(), getDefaultHeight());
    // Created last because it receives this screen's pointer, and by now every list and flag is
    // initialised.
    rootContainer = new KwTransparentContainer(-1, this, applicationListener, KwPoint(0, 0), size);
}

KwScreen::~KwScreen()
{
    // Setting closing first makes raiseEvent and the paint methods return at once, so a destructor
    // below that raises an event or repaints has no effect.
    close();
    // Nothing reaches the tree's controls through these lists while they go.
    modalControl = nullptr;
    contextMenuControls.removeAll();
    // What waits for deletion may still refer to the tree.
    while (!pendingDeletions.isEmpty()) {
        // The entry leaves the list before the delete, so the list does not name an object whose
        // destructor is running.
        KwObject* object = pendingDeletions.get(pendingDeletions.size() - 1);
        pendingDeletions.remove(pendingDeletions.size() - 1);
        delete object;
    }
    // The root owns the whole tree; its controls unregister from our lists
    // while they go.
    delete rootContainer;
}

void KwScreen::close()
{
    closing = true;
    showDragHilite = false;
}

// Lets a handler dispose of a control that is still on the call stack. Outside any event the
// object is deleted immediately, so the caller must not touch it afterwards. The search keeps a
// second request for the same object from deleting it twice.
void KwScreen::deleteLater(KwObject* object)
{
    if (object == nullptr)
        return;
    if (raiseDepth == 0)
        delete object;
    else if (pendingDeletions.find(object) < 0)
        pendingDeletions.add(object);
}

void KwScreen::addControl(KwControl* control)
{
    rootContainer->addControl(control);
}

bool KwScreen::removeControl(KwControl* control)
{
    return rootContainer->removeControl(control);
}

KwControl* KwScreen::getControlByID(kw_int32 id) const
{
    return rootContainer->getControlByID(id);
}

// Turns device pixels into toolkit pixels in the event itself: at scale 2, x 301 becomes 150.
// Since the payload is overwritten, raising the same event object again would scale it again.
// Scale 0 is treated as unscaled, which also avoids a division by zero.
void KwScreen::adjustEventMouseCoordinates(KwEvent* event)
{
    if (displayDevice == nullptr || !displayDevice->supportsScaling())
        return;
    const kw_int32 scale = displayDevice->getScaleFactor();
    if (scale == 1 || scale == 0)
        return;
    KwPoint& p = event->getPoint();
    p.x /= scale;
    p.y /= scale;
}

// A handler that raises another event takes raiseDepth from 1 to 2; the inner call returns at 1
// and leaves the queue to the outer one. Events raised after close are dropped.
void KwScreen::raiseEvent(KwEvent* event)
{
    if (closing)
        return;
    // Events raised from inside a handler (keypad keys, on-screen keys)
    // nest; deletions wait for the outermost one.
    raiseDepth++;
    dispatch(event);
    if (--raiseDepth > 0)
        return;
    while (!pendingDeletions.isEmpty()) {
        KwObject* object = pendingDeletions.get(pendingDeletions.size() - 1);
        pendingDeletions.remove(pendingDeletions.size() - 1);
        delete object;
    }
}

// Each stage that takes the event returns, so a visible modal control shuts out the menus and the
// root, and an open menu shuts out the root.
void KwScreen::dispatch(KwEvent* event)
{
    const EEventDescriptor id = event->getID();
    if (id >= evLeftDown && id <= evWheel && event->getDataSize() >= static_cast<kw_int32>(sizeof(KwPoint)))
        adjustEventMouseCoordinates(event);

    // The application listener sees every event first, ticks included, and can stop it with
    // cancel.
    if (eventListener != nullptr) {
        eventListener->handleEvent(this, event);
        if (event->getID() == evNone)
            return;
    }

    // The id is read again because the listener may have changed it with setID.
    if (event->getID() == evTimerTick) {
        // A control may leave the list while it handles the tick.
        for (kw_int32 i = 0; i < timerEventControls.size(); i++) {
            KwControl* control = timerEventControls.get(i);
            if (control->isVisible() && control->receiveTimerEvent()) {
                control->dispatchEvent(event);
                // If slot i no longer holds this control, the list has shifted. Should it have
                // moved from 3 to 2, the loop goes on after 2; should it be gone, stepping back by
                // one makes the loop visit slot i again, where the next control now sits.
                // Otherwise a neighbour would miss the tick.
                if (timerEventControls.get(i) != control) {
                    const kw_int32 at = timerEventControls.find(control);
                    i = at >= 0 ? at : i - 1;
                }
            }
        }
        return;
    }

    if (modalControl != nullptr && modalControl->isVisible()) {
        // The listener may close the dialog (or open another): the frame
        // then gets nothing more of this event.
        KwControl* modal = modalControl;
        EventListenerInterface* modalListener = modal->getEventListener();
        // When the dialog shares the application listener, that listener has already had the event
        // above and must not handle it twice.
        if (modalListener != nullptr && modalListener != eventListener)
            modalListener->handleEvent(this, event);
        if (event->getID() != evNone && modal == modalControl)
            modal->dispatchEvent(event);
        return;
    }

    if (contextMenuControls.isEmpty()) {
        rootContainer->dispatchEvent(event);
        return;
    }

    const EEventDescriptor current = event->getID();
    // Moves and left drags go only to active menus under the pointer. If none takes the event, the
    // loop below offers it to every visible menu.
    if (current == evMouseMove || current == evLeftDrag) {
        bool delivered = false;
        for (kw_int32 i = 0; i < contextMenuControls.size(); i++) {
            KwControl* menu = contextMenuControls.get(i);
            if (menu->hit(event->getPoint()) && menu->isActive()) {
                menu->dispatchEvent(event);
                delivered = true;
            }
        }
        if (delivered)
            return;
    }

    for (kw_int32 i = 0; i < contextMenuControls.size(); i++) {
        KwControl* menu = contextMenuControls.get(i);
        if (!menu->isVisible())
            continue;
        const EEventDescriptor now = event->getID();
        // Anything but a left or right press goes to all visible menus, wherever the pointer is.
        if (now != evLeftDown && now != evRightDown) {
            menu->dispatchEvent(event);
            continue;
        }
        const KwPoint p = event->getPoint();
        if (menu->hit(p)) {
            if (menu->isActive())
                menu->dispatchEvent(event);
            continue;
        }
        // With a submenu open, a press inside it is outside its parent menu. This check keeps the
        // parent's turn in the loop from closing both.
        bool insideAnother = false;
        for (kw_int32 j = 0; j < contextMenuControls.size(); j++)
            if (contextMenuControls.get(j)->isVisible() && contextMenuControls.get(j)->hit(p))
                insideAnother = true;
        if (insideAnother)
            continue;
        // A press outside every open menu closes them all.
        if (menu->notifyParentOnHideRequested()) {
            // The menus are closed and painted over before the listener hears of it, but without
            // updating the display; the update after the call then shows the result together with
            // anything the listener drew. The menu is still used after leaving the list, because
            // the list does not own it.
            setContextMenuControl(nullptr, false);
            paint(false, false);
            EventListenerInterface* listener = menu->getEventListener();
            if (listener != nullptr) {
                MetaData meta;
                meta.id = now;
                meta.point = p;
                KwEvent closed(evContextMenuClosed, &meta, sizeof(meta));
                listener->handleEvent(menu, &closed);
            }
            update();
        } else {
            setContextMenuControl(nullptr, true);
        }
        // The closing press ends here and is not passed on to the root.
        return;
    }
}

// Sets the focus link in every container from the outermost down to the control's owner. For an
// edit in a panel in the root, the chain is edit, panel, root, and the calls are root to panel,
// then panel to edit. A control without an owner is ignored; null clears the root's focus.
void KwScreen::setFocus(KwControl* control, bool repaint)
{
    if (control == nullptr) {
        rootContainer->setFocus(nullptr, true);
        return;
    }
    if (control->getOwner() == nullptr)
        return;
    KwSimpleVector<KwControl> chain(16, false);
    for (KwControl* c = control; c != nullptr; c = c->getOwner()) {
        // Every entry after the first is therefore a container, which the cast in the loop below
        // relies on.
        if (c != control && !c->isContainer())
            break;
        chain.add(c);
    }
    for (kw_int32 i = chain.size() - 1; i > 0; i--)
        static_cast<KwContainer*>(chain.get(i))->setFocus(chain.get(i - 1), repaint);
}

// Follows the focus links down from the root to the first control that is not a container. The
// result is null when a container on the way has no focused child.
KwControl* KwScreen::getFocusedControl() const
{
    KwControl* c = rootContainer;
    while (c != nullptr && c->isContainer())
        c = static_cast<KwContainer*>(c)->getFocusedControl();
    return c;
}

// For a container, this asks whether its own focus chain ends at the screen's focused control. A
// container with no focused child stops the walk at a container, which getFocusedControl never
// returns, so the answer is false.
bool KwScreen::hasFocus(KwControl* control) const
{
    if (control == nullptr)
        return false;
    KwControl* c = control;
    while (c->isContainer()) {
        KwControl* next = static_cast<KwContainer*>(c)->getFocusedControl();
        if (next == nullptr)
            break;
        c = next;
    }
    return c == getFocusedControl();
}

// Menus close first, then the old modal control loses capture and focus and is hidden, and only
// then does the new one gain focus and appear. The menus are closed without a repaint, as one
// paint at the end covers all changes. Null just ends the modal state.
void KwScreen::setModalControl(KwControl* control, bool repaint)
{
    setContextMenuControl(nullptr, false);
    if (modalControl != nullptr) {
        // A press the switch cut short ends here: its release goes to the new
        // modal control, and a container still holding it would give no focus
        // when it is shown again.
        releaseCaughtControlsFrom(modalControl);
        KwEvent out(evFocusOutQuiet);
        modalControl->dispatchEvent(&out);
        modalControl->show(false);
    }
    if (control != nullptr) {
        // A press still held in the root's tree would otherwise stay captured there, since its
        // release now goes to the modal control.
        releaseCaughtControls();
        KwEvent in(evFocusInQuiet);
        control->dispatchEvent(&in);
        control->show(true);
    }
    modalControl = control;
    if (repaint)
        paint(true, false);
}

// Replaces the whole stack of open menus: each one gets evFocusOut before the list is emptied.
// Null closes them all, and with none open it returns without painting.
void KwScreen::setContextMenuControl(KwControl* control, bool repaint)
{
    if (control == nullptr && contextMenuControls.isEmpty())
        return;
    for (kw_int32 i = 0; i < contextMenuControls.size(); i++) {
        KwEvent out(evFocusOut);
        contextMenuControls.get(i)->dispatchEvent(&out);
    }
    contextMenuControls.removeAll();
    if (control != nullptr) {
        releaseCaughtControls();
        KwEvent in(evFocusIn);
        control->dispatchEvent(&in);
        contextMenuControls.add(control);
    }
    if (repaint)
        paint(true, false);
}

// Puts a menu on top of those already open, as for a submenu. The others stay open and keep their
// focus state; the control must not be null.
void KwScreen::addContextMenuControl(KwControl* control, bool repaint)
{
    KwEvent in(evFocusIn);
    control->dispatchEvent(&in);
    contextMenuControls.add(control);
    if (repaint)
        paint(true, false);
}

// Only takes the menu off the list: unlike setContextMenuControl, it sends no evFocusOut.
bool KwScreen::removeContextMenuControl(KwControl* control, bool repaint)
{
    const kw_int32 index = contextMenuControls.find(control);
    if (index < 0)
        return false;
    contextMenuControls.remove(index);
    if (repaint)
        paint(true, false);
    return true;
}

bool KwScreen::removeLastContextMenuControl(bool repaint)
{
    if (contextMenuControls.isEmpty())
        return false;
    contextMenuControls.remove(contextMenuControls.size() - 1);
    if (repaint)
        paint(true, false);
    return true;
}

bool KwScreen::hasContextMenu(KwControl* control) const
{
    return contextMenuControls.find(control) >= 0;
}

void KwScreen::addTimerEventControl(KwControl* control)
{
    if (control->receiveTimerEvent() && !control->isContainer())
        timerEventControls.add(control);
}

// Adding does not check for duplicates, so this removes every entry; one left behind could outlive
// its control.
bool KwScreen::removeTimerEventControl(KwControl* control)
{
    bool found = false;
    for (kw_int32 i = timerEventControls.find(control); i >= 0; i = timerEventControls.find(control)) {
        timerEventControls.remove(i);
        found = true;
    }
    return found;
}

void KwScreen::releaseCaughtControls()
{
    releaseCaughtControlsFrom(rootContainer);
}

// Follows the capture chain down and clears each link. The caught child is read before the release
// because releasing sets that pointer to null.
void KwScreen::releaseCaughtControlsFrom(KwControl* c)
{
    while (c != nullptr && c->isContainer()) {
        KwContainer* container = static_cast<KwContainer*>(c);
        KwControl* caught = container->getCaughtControl();
        if (caught == nullptr || container->getCaughtCount() <= 0)
            break;
        container->releaseCaughtControl();
        c = caught;
    }
}

// Requires an exact match of origin and size, so a dialog that is one pixel smaller, or larger
// than the screen, does not count as covering it.
bool KwScreen::modalCoversScreen() const
{
    return modalControl != nullptr && modalControl->isVisible() && modalControl->getLocation() == KwPoint(0, 0) &&
           modalControl->getSize() == KwSize(getWidth(), getHeight());
}

// Shared edges count as touching: a control at x 0 with width 10 touches one that starts at x 10.
bool KwScreen::touches(const KwControl* a, const KwControl* b)
{
    const KwPoint& pa = a->getLocation();
    const KwSize& sa = a->getSize();
    const KwPoint& pb = b->getLocation();
    const KwSize& sb = b->getSize();
    return pa.x <= pb.x + sb.width && pb.x <= pa.x + sa.width && pa.y <= pb.y + sb.height &&
           pb.y <= pa.y + sa.height;
}

// Later layers cover earlier ones, so the order of the calls is the stacking order. A null from
// open ends the paint without a matching close.
void KwScreen::paint(bool updateDisplay, bool clearFirst)
{
    if (closing || displayDevice == nullptr)
        return;
    KwGraphicsAbstract* g = displayDevice->open();
    if (g == nullptr)
        return;
    if (clearFirst) {
        g->setRect(KwRect(0, 0, getWidth(), getHeight()));
        g->validateRect();
        g->setColor(KwColor(0, 0, 0));
        g->fill();
    }
    // Under a modal control that fills the screen nothing else can be seen, so the root and the
    // menus are skipped.
    if (!modalCoversScreen()) {
        rootContainer->paint(g);
        for (kw_int32 i = 0; i < contextMenuControls.size(); i++)
            contextMenuControls.get(i)->paint(g);
    }
    if (modalControl != nullptr)
        modalControl->paint(g);
    if (showDragHilite)
        paintDragHighlite(g);
    displayDevice->close();
    if (updateDisplay)
        displayDevice->update();
}

// Paints one control, then restores whatever lies above it, so that a repaint from below does not
// show through menus or the modal control.
void KwScreen::paintControl(KwControl* control, bool updateDisplay)
{
    if (closing || displayDevice == nullptr || control == nullptr || !control->isVisible())
        return;
    KwGraphicsAbstract* g = displayDevice->open();
    if (g == nullptr)
        return;
    KwControl* painted = control;
    // Under a full-screen modal control, the direct child of that control is painted instead. For
    // a button in a panel in the dialog, the walk stops at the panel. A control with no such
    // ancestor lies behind the dialog and is not painted.
    if (modalCoversScreen() && control->getOwner() != nullptr && control->getOwner() != modalControl) {
        painted = nullptr;
        for (KwControl* c = control; c != nullptr; c = c->getOwner()) {
            if (c->getOwner() == modalControl) {
                painted = c;
                break;
            }
        }
        if (painted == nullptr) {
            displayDevice->close();
            return;
        }
    }
    painted->paint(g);
    bool menuTouched = false;
    for (kw_int32 i = 0; i < contextMenuControls.size() && !menuTouched; i++)
        menuTouched = touches(contextMenuControls.get(i), painted);
    // One touched menu repaints all of them, because menus can overlap each other and must keep
    // their order.
    if (menuTouched)
        for (kw_int32 i = 0; i < contextMenuControls.size(); i++)
            contextMenuControls.get(i)->paint(g);
    if (modalControl != nullptr && touches(modalControl, painted))
        modalControl->paint(g);
    displayDevice->close();
    if (updateDisplay)
        updateControl(painted);
}

// Repaints every open menu and the modal control to keep the stacking right, but updates only the
// given control's area on the display.
void KwScreen::paintContextMenuControl(KwControl* control, bool updateDisplay)
{
    if (closing || displayDevice == nullptr || control == nullptr || !control->isVisible())
        return;
    KwGraphicsAbstract* g = displayDevice->open();
    if (g == nullptr)
        return;
    for (kw_int32 i = 0; i < contextMenuControls.size(); i++)
        contextMenuControls.get(i)->paint(g);
    if (modalControl != nullptr)
        modalControl->paint(g);
    displayDevice->close();
    if (updateDisplay)
        updateControl(control);
}

// Sends the control's rectangle with a margin of one pixel, clipped to the screen. A control at
// 10,20 sized 100 by 30 gives 9,19 to 111,51; at x 0 the left edge stays 0.
void KwScreen::updateControl(KwControl* control)
{
    if (closing || displayDevice == nullptr)
        return;
    const KwPoint& p = control->getLocation();
    const KwSize& s = control->getSize();
    const kw_int32 x1 = p.x - 1 > 0 ? p.x - 1 : 0;
    const kw_int32 y1 = p.y - 1 > 0 ? p.y - 1 : 0;
    const kw_int32 x2 = p.x + s.width + 1 < getWidth() ? p.x + s.width + 1 : getWidth();
    const kw_int32 y2 = p.y + s.height + 1 < getHeight() ? p.y + s.height + 1 : getHeight();
    displayDevice->update(KwRect(x1, y1, x2, y2));
}

void KwScreen::update()
{
    if (closing || displayDevice == nullptr)
        return;
    // The drag frame is drawn again first, since controls painted on their own since the last full
    // paint may have covered it.
    if (showDragHilite) {
        KwGraphicsAbstract* g = displayDevice->open();
        if (g != nullptr) {
            paintDragHighlite(g);
            displayDevice->close();
        }
    }
    displayDevice->update();
}

void KwScreen::clear()
{
    if (closing || displayDevice == nullptr)
        return;
    KwGraphicsAbstract* g = displayDevice->open();
    if (g == nullptr)
        return;
    g->setRect(KwRect(0, 0, getWidth(), getHeight()));
    g->validateRect();
    g->setColor(KwColor(0, 0, 0));
    g->fill();
    displayDevice->close();
    displayDevice->update();
}

void KwScreen::paintSplash(const unsigned char* data, kw_int32 width, kw_int32 height, kw_int32 pitch,
                           kw_int32 bytesPerPixel, kw_int32 intensity)
{
    if (closing || displayDevice == nullptr)
        return;
    KwGraphicsAbstract* g = displayDevice->open();
    if (g == nullptr)
        return;
    // The blit clips, so open the clip to the whole screen first.
    g->setRect(KwRect(0, 0, getWidth(), getHeight()));
    g->validateRect();
    // Centres the image: 300 pixels wide on an 800 pixel screen starts at 400 - 150 = 250. A
    // larger image gets a negative origin and is clipped.
    g->blit(data, KwPoint(getWidth() / 2 - width / 2, getHeight() / 2 - height / 2), KwSize(width, height),
            static_cast<unsigned int>(pitch), static_cast<unsigned int>(bytesPerPixel), intensity);
    displayDevice->close();
    displayDevice->update();
}

// Draws a frame three pixels thick along the screen edges: rows 0 to 2 and h - 3 to h - 1, and the
// same for columns. The caller must have opened the device.
void KwScreen::paintDragHighlite(KwGraphicsAbstract* g)
{
    const kw_int32 w = getWidth(), h = getHeight();
    g->setRect(KwRect(0, 0, w, h));
    g->validateRect();
    g->setColor(KwColor(181, 213, 255));
    for (kw_int32 i = 0; i < 3; i++) {
        g->drawHLine(0, w, i);
        g->drawHLine(0, w, h - 1 - i);
        g->drawVLine(0, h, i);
        g->drawVLine(0, h, w - 1 - i);
    }
}

// Needs a full paint in both directions, because switching the frame off means redrawing what was
// under it.
void KwScreen::setShowDragHilite(bool show)
{
    showDragHilite = show;
    paint(true, false);
}

// Pauses nest: two calls with true need two with false. An extra resume is ignored, so the counter
// cannot go below zero and cancel a later pause.
void KwScreen::pauseUpdate(bool pause)
{
    if (displayDevice == nullptr)
        return;
    if (pause)
        displayDevice->updatePauseCounter++;
    else if (displayDevice->updatePauseCounter > 0)
        displayDevice->updatePauseCounter--;
}

// Counts like pauseUpdate but the other way round: false raises the counter, and the display is
// enabled only when it is back at zero.
void KwScreen::enableDisplay(bool enable)
{
    if (displayDevice == nullptr)
        return;
    if (!enable)
        displayDevice->displayDisableCounter++;
    else if (displayDevice->displayDisableCounter > 0)
        displayDevice->displayDisableCounter--;
}

bool KwScreen::isDisplayEnabled() const
{
    return displayDevice == nullptr || displayDevice->displayDisableCounter == 0;
}

// Returns -1 without a device, so callers must check before calculating with it.
kw_int32 KwScreen::getWidth() const
{
    return displayDevice != nullptr ? displayDevice->getSize().width : -1;
}

kw_int32 KwScreen::getHeight() const
{
    return displayDevice != nullptr ? displayDevice->getSize().height : -1;
}

// The device is resized before the root, so code run by the root's resize already reads the new
// width and height from the device.
void KwScreen::setSize(const KwSize& size)
{
    if (displayDevice != nullptr)
        displayDevice->setSize(size);
    rootContainer->setSize(size);
}

void KwScreen::setTitle(const KwString& title)
{
    if (displayDevice != nullptr)
        displayDevice->setTitle(title);
}

bool KwScreen::supportsScaling() const
{
    return displayDevice != nullptr && displayDevice->supportsScaling();
}

kw_int32 KwScreen::getScaleFactor() const
{
    return displayDevice != nullptr ? displayDevice->getScaleFactor() : 1;
}

bool KwScreen::goFullScreen(bool fullScreen)
{
    return displayDevice != nullptr && displayDevice->goFullScreen(fullScreen);
}

bool KwScreen::isFullScreen() const
{
    return displayDevice != nullptr && displayDevice->isFullScreen();
}

KwSize KwScreen::getDisplayResolution() const
{
    return displayDevice != nullptr ? displayDevice->getDisplayResolution() : KwSize(-1, -1);
}

void KwScreen::signalWaitState(bool wait, const KwColor& color)
{
    if (displayDevice != nullptr)
        displayDevice->signalWaitState(wait, color);
}

void KwScreen::setMouseCursor(MouseCursorTypes type)
{
    if (displayDevice != nullptr)
        displayDevice->setMouseCursor(type);
}

MouseCursorTypes KwScreen::getCurrentActiveMouseCursor() const
{
    return displayDevice != nullptr ? displayDevice->getCurrentActiveMouseCursor() : CursorDefault;
}

// Only forwards to the device; it does not set closing, so events are still dispatched until close
// is called.
void KwScreen::shutDown()
{
    if (displayDevice != nullptr)
        displayDevice->shutDown();
}
