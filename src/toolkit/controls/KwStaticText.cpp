/*
 * Shows a text or a formatted number, measures it in character cells and reports a left press on
 * it as a command. The number setters format into a local buffer and go through setText, which
 * measures again. Painting uses the fixed extent if one is set and otherwise the measured size,
 * and takes its string from getShownText, so the stored text is never shortened itself.
 */
#include "controls/KwStaticText.h"

#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwTools.h"
#include "core/KwUIConfig.h"

KwStaticText::KwStaticText(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                           const KwPoint& loc, const KwString& newText, bool shadow, bool underline, bool shrink)
    : KwControl(controlId, parentScreen, listener, loc, KwSize(0, 0)),
      color(&KwUIConfig::color(KwUIConfig::ColorStaticText)),
      drawShadow(shadow),
      underlined(underline),
      autoShrink(shrink),
      shadowColor(0, 0, 0),
      text(newText),
      font(KwFont::getFont(KwFont::FONT_SYSTEM)),
      extent(-1, -1)
{
    // Needs text, font and drawShadow, all initialised above; setFont and setDrawShadow do not
    // measure again, so call calcExtent after them.
    calcExtent();
}

KwStaticText::~KwStaticText() {}

void KwStaticText::calcExtent()
{
    const kw_int32 cw = font != nullptr ? static_cast<kw_int32>(font->getCharWidth()) : 0;
    const kw_int32 ch = font != nullptr ? static_cast<kw_int32>(font->getCharHeight()) : 0;
    const kw_int32 len = static_cast<kw_int32>(text.length());
    kw_int32 lines = 1;
    const char* s = text.getStrBuffer();
    // The last character is not looked at, so a closing newline adds no line: "ab\n" counts as one
    // line, "a\nb" as two.
    for (kw_int32 i = 0; i < len - 1; i++)
        if (s[i] == '\n')
            lines++;
    const kw_int32 extra = drawShadow ? 1 : 0;
    size = KwSize(len * cw + extra, lines * ch + extra);
}

void KwStaticText::setText(const KwString& newText)
{
    text = newText;
    calcExtent();
}

// Fields wider than this show leading zeros beyond the value's own digits.
static const kw_uint32 maxDigits = 32;

void KwStaticText::setHexValue(kw_int32 value, kw_uint32 digits)
{
    const kw_uint32 v = static_cast<kw_uint32>(value);
    if (digits == 0)
        digits = static_cast<kw_uint32>(KwTools::getHexNumDigits(v));
    if (digits > maxDigits)
        digits = maxDigits;
    // Room for the 32 digits allowed above and the terminator that KwString relies on.
    char buffer[maxDigits + 1];
    KwTools::convertToHex(buffer, v, digits);
    setText(KwString(buffer));
}

void KwStaticText::setIntValue(kw_int32 value, kw_uint32 digits, bool forceSign)
{
    char buffer[maxDigits + 2];
    if (!forceSign) {
        // Without a forced sign the bits are read as unsigned, so -1 with digits 0 shows as
        // 4294967295.
        const kw_uint32 v = static_cast<kw_uint32>(value);
        if (digits == 0)
            digits = static_cast<kw_uint32>(KwTools::getDecNumDigits(v));
        if (digits > maxDigits)
            digits = maxDigits;
        KwTools::convertToDec(buffer, v, digits);
    } else {
        // Negating in unsigned arithmetic also covers the lowest value, -2147483648, whose
        // magnitude does not fit the signed type.
        const kw_uint32 magnitude =
            value < 0 ? 0u - static_cast<kw_uint32>(value) : static_cast<kw_uint32>(value);
        buffer[0] = value < 0 ? '-' : '+';
        // The sign takes one of the requested places: digits 5 gives the sign and four digits.
        // Zero asks for as many digits as the magnitude has.
        kw_uint32 n = digits == 0 ? static_cast<kw_uint32>(KwTools::getDecNumDigits(magnitude)) : digits - 1;
        if (n > maxDigits)
            n = maxDigits;
        KwTools::convertToDec(buffer + 1, magnitude, n);
    }
    setText(KwString(buffer));
}

void KwStaticText::setValue(kw_int32 value, bool hex, kw_uint32 digits, bool forceSign)
{
    if (hex)
        setHexValue(value, digits);
    else
        setIntValue(value, digits, forceSign);
}

KwString KwStaticText::getShownText() const
{
    // A negative extent, as the constructor sets it, means that no fixed area was given.
    if (!autoShrink || font == nullptr || extent.width < 0 || extent.height < 0)
        return text;
    const kw_int32 cw = static_cast<kw_int32>(font->getCharWidth());
    if (static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer())) <= extent.width || cw == 0)
        return text;
    // The marker takes one cell and the rest is split around it: width 80 with cells of 8 gives n
    // 10, head 5 and tail 4. With room for one cell or none, just the marker is left.
    const kw_int32 n = extent.width / cw;
    const kw_int32 head = n / 2;
    const kw_int32 tail = n - head - 1;
    const kw_int32 len = static_cast<kw_int32>(text.length());
    KwString shown = text.subString(0, static_cast<kw_uint32>(head));
    shown.append(static_cast<char>(239));
    if (tail > 0)
        shown.append(text.subString(static_cast<kw_uint32>(len - tail), static_cast<kw_uint32>(tail)));
    return shown;
}

kw_int32 KwStaticText::dispatchEvent(KwEvent* event)
{
    // Returns -1 for events it does not take and 0 for a press outside; otherwise the listener's
    // answer is passed on.
    if (eventListener == nullptr || event->getID() != evLeftDown)
        return -1;
    if (!hit(event->getPoint()))
        return 0;
    KwEvent command(evCommand);
    return eventListener->handleEvent(this, &command);
}

void KwStaticText::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    g->setFont(font);
    const bool useExtent = extent.width >= 0 && extent.height >= 0;
    const KwSize area = useExtent ? extent : size;
    const kw_int32 x = location.x, y = location.y;
    g->setRect(KwRect(x, y, x + area.width, y + area.height + 1));
    g->validateRect();
    const KwString shown = getShownText();
    if (drawShadow) {
        // The shadow is drawn before the text so that the text lies on top. When disabled it is a
        // quarter of the average of both colours: black and 200 give 25.
        if (enabled)
            g->setColor(shadowColor);
        else
            g->setColor(KwColor((shadowColor.r + color->r) / 8, (shadowColor.g + color->g) / 8,
                                (shadowColor.b + color->b) / 8));
        g->drawString(shown.getStrBuffer(), x + 1, y + 1, underlined);
    }
    g->setColor(enabled ? *color : color->scaled(40000));
    g->drawString(shown.getStrBuffer(), x, y, underlined);
}
