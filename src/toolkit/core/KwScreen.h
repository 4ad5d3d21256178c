// The root of the control tree and the toolkit's only entry for input: it
// decides who sees each event and drives all painting.
#pragma once

#include "core/KwContainer.h"
#include "graphics/KwDisplayDeviceBase.h"
#include "core/KwEvent.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwGraphicsAbstract;

class KwScreen : public KwObject
{
public:
    KwScreen(KwDisplayDeviceBase* displayDevice, EventListenerInterface* applicationListener);
    ~KwScreen() override;

    KwScreen(const KwScreen&) = delete;
    KwScreen& operator=(const KwScreen&) = delete;

    static kw_int32 getDefaultWidth() { return 320; }
    static kw_int32 getDefaultHeight() { return 240; }

    // The control tree.
    void addControl(KwControl* control);
    bool removeControl(KwControl* control);
    KwControl* getControlByID(kw_int32 id) const;
    KwTransparentContainer* getRootContainer() const { return rootContainer; }

    // Input.
    void raiseEvent(KwEvent* event);
    void adjustEventMouseCoordinates(KwEvent* event);
    void setFocus(KwControl* control, bool repaint = true);
    KwControl* getFocusedControl() const;
    bool hasFocus(KwControl* control) const;
    void setModalControl(KwControl* control, bool repaint = true);
    KwControl* getModalControl() const { return modalControl; }
    void setContextMenuControl(KwControl* control, bool repaint = true);
    void addContextMenuControl(KwControl* control, bool repaint = true);
    bool removeContextMenuControl(KwControl* control, bool repaint = true);
    bool removeLastContextMenuControl(bool repaint = true);
    bool hasContextMenu(KwControl* control) const;
    kw_int32 getNumContextMenuControls() const { return contextMenuControls.size(); }
    // The most recently opened menu, null when none is open.
    KwControl* getLastContextMenuControl() const { return contextMenuControls.get(contextMenuControls.size() - 1); }
    void addTimerEventControl(KwControl* control);
    bool removeTimerEventControl(KwControl* control);
    void releaseCaughtControls();

    // The application is going, and with it what owns dialogs, menus and
    // the data controls draw: from here on the screen paints nothing and
    // raises no event, so no destructor paints. The application's destructor
    // calls it first; the screen's own does too.
    void close();
    bool isClosing() const { return closing; }

    // Deletes the object once the event now being raised has been
    // dispatched (at once when none is): for dialogs replaced from inside
    // their own handlers, whose controls are still on the call stack.
    void deleteLater(KwObject* object);

    // The application listener sees every event first; the platform's modal
    // loop may replace it for a while and restore it.
    EventListenerInterface* getApplicationListener() const { return eventListener; }
    void setApplicationListener(EventListenerInterface* listener) { eventListener = listener; }
    KwDisplayDeviceBase* getDisplayDevice() const { return displayDevice; }

    // Painting.
    void paint(bool update = true, bool clear = false);
    void paintControl(KwControl* control, bool update = true);
    void paintContextMenuControl(KwControl* control, bool update = true);
    void updateControl(KwControl* control);
    void update();
    void clear();
    void paintSplash(const unsigned char* data, kw_int32 width, kw_int32 height, kw_int32 pitch,
                     kw_int32 bytesPerPixel, kw_int32 intensity = 256);
    void setShowDragHilite(bool show);
    void paintDragHighlite(KwGraphicsAbstract* graphics);
    void pauseUpdate(bool pause);
    void enableDisplay(bool enable);
    bool isDisplayEnabled() const;

    // Forwarders to the display device.
    kw_int32 getWidth() const;
    kw_int32 getHeight() const;
    void setSize(const KwSize& size);
    void setTitle(const KwString& title);
    bool supportsScaling() const;
    kw_int32 getScaleFactor() const;
    bool goFullScreen(bool fullScreen);
    bool isFullScreen() const;
    KwSize getDisplayResolution() const;
    void signalWaitState(bool wait, const KwColor& color);
    void setMouseCursor(MouseCursorTypes type);
    MouseCursorTypes getCurrentActiveMouseCursor() const;
    void shutDown();

private:
    // Ends the captures of c and of what it caught, down the chain.
    void releaseCaughtControlsFrom(KwControl* c);
    void dispatch(KwEvent* event);
    bool modalCoversScreen() const;
    static bool touches(const KwControl* a, const KwControl* b);

    KwDisplayDeviceBase* displayDevice;
    EventListenerInterface* eventListener;
    KwSimpleVector<KwControl> contextMenuControls;
    KwControl* modalControl;
    KwSimpleVector<KwControl> timerEventControls;
    bool showDragHilite;
    KwTransparentContainer* rootContainer;
    kw_int32 raiseDepth;
    KwSimpleVector<KwObject> pendingDeletions;
    bool closing;
};
