/*
 * Sets up the state display devices share: both counters start at 0, so nothing is paused, and the
 * context stays null until a derived device creates it.
 */
#include "graphics/KwDisplayDeviceBase.h"

#include "graphics/KwGraphicsAbstract.h"

KwDisplayDeviceBase::KwDisplayDeviceBase(kw_int32 width, kw_int32 height, kw_int32 scale)
    : updatePauseCounter(0),
      displayDisableCounter(0),
      graphics(nullptr),
      size(width, height),
      scaleFactor(scale),
      fullScreen(false),
      cursorType(CursorDefault)
{
}

KwDisplayDeviceBase::~KwDisplayDeviceBase()
{
    delete graphics;
}

void KwDisplayDeviceBase::setSize(const KwSize& newSize)
{
    size = newSize;
}
