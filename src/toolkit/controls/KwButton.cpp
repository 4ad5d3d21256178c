/*
 * Draws a bevelled push button and turns mouse events into commands for its listener.
 * dispatchEvent hands the presses and releases of both mouse buttons to handleButtonPress and
 * handleButtonRelease, which share the pressed flag with paint, where it selects the sunken look.
 * A release on a pressed button raises evCommand or evCommandRight, and a repeat while pressed
 * raises evCommandRepeat. The raw event goes on to the listener afterwards, so a completed click
 * reaches it first as a command and then as the mouse event itself.
 */
#include "controls/KwButton.h"

#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"

KwButton::KwButton(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                   const KwPoint& loc, const KwSize& sz, bool hasBorder, bool isClickable, bool updateOnPress)
    : KwControl(controlId, parentScreen, listener, loc, sz),
      color(&KwUIConfig::color(KwUIConfig::ColorButtons)),
      textColor(&KwUIConfig::color(KwUIConfig::ColorButtonText)),
      border(hasBorder),
      clickable(isClickable),
      update(updateOnPress),
      verticalText(false),
      flat(false),
      autoSizeFont(true),
      xOffset(0),
      yOffset(0),
      pressed(false),
      invertShading(false),
      leftButtonDown(false),
      rightButtonDown(false),
      font(KwFont::getFont(KwFont::FONT_SYSTEM))
{
}

KwButton::~KwButton() {}

// Neither side goes below 8 pixels: a request for 3 x 20 gives 8 x 20. The font is not fitted
// again here, only in setText.
void KwButton::setSize(const KwSize& s)
{
    KwControl::setSize(KwSize(s.width < 8 ? 8 : s.width, s.height < 8 ? 8 : s.height));
}

// Fitting the font works one way only: once a text was too large and the tiny font is in place, a
// later short text keeps it until setFont is called.
void KwButton::setText(const KwString& newText)
{
    text = newText;
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    if (!autoSizeFont || verticalText || font == nullptr || font == tiny)
        return;
    kw_int32 allowed = size.width - 2;
    const kw_uint32 len = text.length();
    // A text that ends in a full stop may run 8 pixels wider before the font shrinks: a 50 pixel
    // button allows 48 pixels normally and 56 here.
    if (len > 0 && text.getStrBuffer()[len - 1] == '.')
        allowed = size.width + 6;
    if (static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer())) > allowed ||
        static_cast<kw_int32>(font->getCharHeight()) > size.height)
        font = tiny;
}

void KwButton::repaint()
{
    if (screen != nullptr)
        screen->paintControl(this, true);
}

void KwButton::raise(EEventDescriptor command)
{
    KwEvent event(command);
    eventListener->handleEvent(this, &event);
}

void KwButton::handleButtonPress(bool& thisDown, bool& otherDown)
{
    if (otherDown) {
        // A second mouse button cancels the click.
        thisDown = false;
        // With pressed cleared, the releases that follow raise no command.
        pressed = false;
        if (update)
            repaint();
        return;
    }
    thisDown = true;
    if (clickable) {
        pressed = true;
        if (update)
            repaint();
    }
}

void KwButton::handleButtonRelease(bool& thisDown, bool& otherDown, KwEvent* event, EEventDescriptor command)
{
    // Cleared ahead of the early return, or the next press of the other mouse button would be
    // taken for a cancelled click.
    thisDown = false;
    if (!clickable || otherDown || !pressed)
        return;
    pressed = false;
    if (update)
        repaint();
    // Without update a drag off the button leaves pressed set, so the release point has to be
    // tested as well.
    if (hit(event->getPoint()))
        raise(command);
}

kw_int32 KwButton::dispatchEvent(KwEvent* event)
{
    // raise uses the listener without a check and relies on this return.
    if (eventListener == nullptr)
        return -1;
    switch (event->getID()) {
    case evLeftDown: handleButtonPress(leftButtonDown, rightButtonDown); break;
    case evRightDown: handleButtonPress(rightButtonDown, leftButtonDown); break;
    case evLeftUp: handleButtonRelease(leftButtonDown, rightButtonDown, event, evCommand); break;
    case evRightUp: handleButtonRelease(rightButtonDown, leftButtonDown, event, evCommandRight); break;
    case evLeftDrag:
    case evRightDrag: {
        const bool on = hit(event->getPoint());
        // Both branches test the present state first, so a drag repaints only when the pointer
        // crosses the edge.
        if (!on && clickable && pressed && update) {
            pressed = false;
            repaint();
        } else if (on && clickable && update && !pressed) {
            pressed = true;
            repaint();
        }
        break;
    }
    case evLeftRepeat:
    case evRightRepeat:
        if (clickable && pressed)
            raise(evCommandRepeat);
        break;
    default: break;
    }
    return eventListener->handleEvent(this, event);
}

void KwButton::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    const kw_int32 x = location.x, y = location.y, w = size.width, h = size.height;
    const KwRect rect(x, y, x + w, y + h);
    g->setRect(rect);
    g->validateRect();

    const KwColor& face = *color;
    KwColor top, bottom;
    if (flat) {
        top = bottom = face;
    } else if (pressed) {
        top = face.scaled(60000);
        bottom = face.scaled(30000);
    } else {
        top = face.scaled(80000);
        bottom = face.scaled(40000);
    }
    g->fillVerticalShaded(rect, top, bottom, invertShading);
    g->setFont(font);

    if (!pressed) {
        g->setColor(face.scaled(87163));
        g->drawHLine(x, x + w, y);
        g->drawVLine(y, y + h, x);
        g->setColor(face.scaled(20000));
        g->drawHLine(x, x + w, y + h - 1);
        g->drawVLine(y, y + h, x + w - 1);
    } else {
        g->setColor(KwColor(face.r >> 1, face.g >> 1, face.b >> 1));
        g->drawHLine(x, x + w, y);
        g->drawVLine(y, y + h, x);
        g->setColor(KwColor(face.r >> 2, face.g >> 2, face.b >> 2));
        g->drawHLine(x, x + w, y + h - 1);
        g->drawVLine(y, y + h, x + w - 1);
    }

    if (font != nullptr && !text.isEmpty()) {
        KwColor ink = *textColor;
        // The label of an unavailable button is mixed half and half with the face: 255 on 101
        // gives 178.
        if (!pressed && (!clickable || !enabled))
            ink = KwColor((ink.r + face.r) / 2, (ink.g + face.g) / 2, (ink.b + face.b) / 2);
        g->setColor(ink);
        const kw_int32 shift = pressed ? 1 : 0;
        const kw_int32 cw = static_cast<kw_int32>(font->getCharWidth());
        const kw_int32 ch = static_cast<kw_int32>(font->getCharHeight());
        if (!verticalText) {
            const kw_int32 tw = static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer()));
            // Centred by halves: a 24 pixel text on a 60 pixel button starts 30 - 12 = 18 pixels
            // in, plus the offset, plus one while pressed.
            g->drawString(text.getStrBuffer(), x + w / 2 - tw / 2 + xOffset + shift,
                          y + h / 2 - ch / 2 + 1 + yOffset + shift, false);
        } else {
            const kw_int32 n = static_cast<kw_int32>(text.length());
            g->drawStringVertical(text.getStrBuffer(), x + w / 2 - cw / 2 + xOffset + shift,
                                  y + h / 2 - (n * ch) / 2 + 1 + yOffset + shift, false);
        }
    }

    if (border && enabled) {
        g->setColor(KwColor(0, 0, 0));
        // The frame lies one pixel outside the control's rectangle, so the drawing area has to
        // grow by one on each side first.
        g->setRect(KwRect(x - 1, y - 1, x + w + 1, y + h + 1));
        g->validateRect();
        g->drawHLine(x, x + w, y - 1);
        g->drawVLine(y, y + h, x - 1);
        g->drawHLine(x, x + w, y + h);
        g->drawVLine(y, y + h, x + w);
    }
}
