// What the toolkit needs of a display: a drawing context for one paint pass
// at a time, and the pushes of changed rectangles to the window.
#pragma once

#include "core/KwString.h"
#include "core/KwTypes.h"

class KwGraphicsAbstract;

enum MouseCursorTypes
{
    CursorDefault = 0,
    CursorResizeLeft = 1,
    CursorResizeRight = 2,
    CursorHand = 3,
    CursorEggTimer = 4
};

class KwDisplayDeviceBase
{
public:
    KwDisplayDeviceBase(kw_int32 width, kw_int32 height, kw_int32 scaleFactor = 1);
    // Deletes the drawing context.
    virtual ~KwDisplayDeviceBase();

    KwDisplayDeviceBase(const KwDisplayDeviceBase&) = delete;
    KwDisplayDeviceBase& operator=(const KwDisplayDeviceBase&) = delete;

    // The context ready for one paint pass, or null while the display is
    // disabled, while the context is open or when the surface is locked.
    virtual KwGraphicsAbstract* open() = 0;
    virtual void close() = 0;
    virtual void update() = 0;
    virtual void update(const KwRect& rect) = 0;
    virtual void setSize(const KwSize& size);
    virtual const KwSize& getSize() const { return size; }
    virtual bool supportsScaling() const { return false; }
    virtual bool init() { return true; }
    virtual void setTitle(const KwString&) {}
    virtual bool goFullScreen(bool) { return true; }
    virtual bool isFullScreen() const { return fullScreen; }
    virtual KwSize getDisplayResolution() const { return KwSize(-1, -1); }
    virtual void shutDown() = 0;
    virtual void signalWaitState(bool, const KwColor&) {}
    virtual void setMouseCursor(MouseCursorTypes type) { cursorType = type; }
    virtual MouseCursorTypes getCurrentActiveMouseCursor() const { return cursorType; }

    kw_int32 getScaleFactor() const { return scaleFactor; }
    KwGraphicsAbstract* getGraphicsContext() const { return graphics; }

    // Updates are skipped while above 0.
    kw_int32 updatePauseCounter;
    // Nothing is opened or updated while above 0.
    kw_int32 displayDisableCounter;

protected:
    KwGraphicsAbstract* graphics;
    KwSize size;
    kw_int32 scaleFactor;
    bool fullScreen;
    MouseCursorTypes cursorType;
};
