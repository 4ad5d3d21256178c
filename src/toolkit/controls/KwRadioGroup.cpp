/*
 * Lays out a group of texts with radio buttons, draws it and turns a left press into a new choice.
 * Adding items records the widest text, which sets the column step, while font height and spacer
 * set the row step. Painting and hit testing both divide the control by these steps, so a change
 * to one needs the same change in the other. A press stores the index, tells the listener and then
 * repaints.
 */
#include "controls/KwRadioGroup.h"

#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"

namespace {

// The two looks of a radio button, columns 0 to 11, rows cy - 5 to cy + 5:
// L light, B base, M mid, D dark, K the mark (the text colour).
const char* const notChosenRows[11] = {
    "......L.....", ".....LBL....", "....LBBBL...", "...LBBBBBL..", "..LBBBBBBBL.", "..BBBBBBBBB.",
    ".DDBBBBBBBDD", "..DDBBBBBDD.", "...DDBBBDD..", "....DDBDD...", ".....DDD....",
};
const char* const chosenRows[11] = {
    "......D.....", ".....DDD....", "....DDMDD...", "...DDMMMDD..", "..DDMMKMMDD.", ".BBMMKKKMMM.",
    "..BBKKKKKMBB", "...BBKKKMBB.", "....BBKMBB..", ".....BBBB...", "......BB....",
};

// The order matches the shades array built in paint, which paintButton indexes with these values.
enum Shade
{
    Light,
    Base,
    Mid,
    Dark,
    Mark,
    NumShades
};

// Caps only the upper end, which a brightening factor can pass: 224 times 1.25 is 280 and becomes
// 255.
kw_int32 times(kw_int32 c, float f)
{
    const kw_int32 v = static_cast<kw_int32>(c * f);
    return v > 255 ? 255 : v;
}

KwColor times(const KwColor& c, float f)
{
    return KwColor(times(c.r, f), times(c.g, f), times(c.b, f));
}

} // namespace

KwRadioGroup::KwRadioGroup(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                           const KwPoint& loc, const KwSize& sz, kw_uint32 spacer)
    : KwControl(controlId, parentScreen, listener, loc, sz),
      color(&KwUIConfig::color(KwUIConfig::ColorRadioGroup)),
      textColor(&KwUIConfig::color(KwUIConfig::ColorStaticText)),
      items(16, true),
      spacerHeight(spacer),
      choice(0),
      font(KwFont::getFont(KwFont::FONT_SYSTEM)),
      horizontal(false),
      maxWidth(0)
{
}

KwRadioGroup::~KwRadioGroup() {}

// The text is measured with the font set at this moment and setFont does not measure again, so the
// font belongs before the items.
void KwRadioGroup::addItem(const KwString& text)
{
    items.add(new KwString(text));
    const kw_int32 w = static_cast<kw_int32>(font->getStrWidth(text.getStrBuffer()));
    if (w > maxWidth)
        maxWidth = w;
}

const KwString* KwRadioGroup::getItem(kw_int32 index) const
{
    if (index < 0 || index >= items.size())
        index = 0;
    return items.get(index);
}

kw_int32 KwRadioGroup::rowHeight() const
{
    return static_cast<kw_int32>(font->getCharHeight() + spacerHeight);
}

// Counts one pixel more per item than rowHeight: three items with a 16 pixel font and a spacer of
// 4 give 63 for rows that take 60. It uses the items present now, so it has to follow the last
// addItem.
void KwRadioGroup::fitSize()
{
    size = KwSize(maxWidth + 14,
                  items.size() * static_cast<kw_int32>(spacerHeight + font->getCharHeight() + 1));
}

kw_int32 KwRadioGroup::dispatchEvent(KwEvent* event)
{
    // Without a listener a press does not even change the choice.
    if (eventListener == nullptr)
        return -1;
    if (event->getID() == evLeftDown) {
        const KwPoint& p = event->getPoint();
        const kw_int32 px = p.x - location.x - 2, py = p.y - location.y - 2;
        // Checked before the division, which rounds towards zero and would otherwise turn a press
        // just above or left of the items into item 0.
        if (px < 0 || py < 0)
            return 0;
        const kw_int32 index = horizontal ? px / columnWidth() : py / rowHeight();
        // Also ends the press when there are no items.
        if (index >= items.size())
            return 0;
        const kw_int32 offset = horizontal ? px - index * columnWidth() : px;
        const kw_int32 textWidth = static_cast<kw_int32>(font->getStrWidth(items.get(index)->getStrBuffer()));
        // Only the button and the text itself react, not the empty space after a shorter text.
        if (offset < textWidth + 12) {
            // Stored before the listener is called, so getChoice already returns the new index
            // there. Pressing the item that is already chosen raises the event too.
            choice = index;
            KwEvent changed(evSelectionChanged, &choice, sizeof(choice));
            eventListener->handleEvent(this, &changed);
            if (screen != nullptr)
                screen->paintControl(this, true);
        }
    } else if (event->getID() == evLeftUp) {
        if (screen != nullptr)
            screen->paintControl(this, true);
    }
    return 0;
}

void KwRadioGroup::paintButton(KwGraphicsAbstract* g, kw_int32 x, kw_int32 cy, bool chosen,
                               const KwColor* shades) const
{
    const char* const* rows = chosen ? chosenRows : notChosenRows;
    for (kw_int32 r = 0; r < 11; r++)
        for (kw_int32 c = 0; c < 12; c++) {
            kw_int32 shade;
            switch (rows[r][c]) {
            case 'L': shade = Light; break;
            case 'B': shade = Base; break;
            case 'M': shade = Mid; break;
            case 'D': shade = Dark; break;
            case 'K': shade = Mark; break;
            // This continues the column loop, so a dot in the table leaves the background pixel as
            // it was.
            default: continue;
            }
            g->setPixel(x + c, cy - 5 + r, shades[shade]);
        }
}

void KwRadioGroup::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    g->setRect(KwRect(location, size));
    g->validateRect();
    g->setFont(font);

    KwColor shades[NumShades] = {times(*color, 1.25f), *color, times(*color, 0.75f), times(*color, 0.125f),
                                 *textColor};
    // The mark shade is dimmed along with the others, and since the texts use it as well, they
    // fade with the buttons.
    if (!enabled)
        for (KwColor& s : shades)
            s = s.scaled(40000);

    const kw_int32 H = rowHeight(), P = columnWidth();
    const kw_int32 ch = static_cast<kw_int32>(font->getCharHeight());
    for (kw_int32 k = 0; k < items.size(); k++) {
        const kw_int32 x = horizontal ? location.x + k * P : location.x;
        // The middle of the row, two pixels down to agree with dispatchEvent. With a row height of
        // 20, item 2 is centred at 52 below the top and reacts from 42 to 61.
        const kw_int32 cy = horizontal ? location.y + H / 2 + 2 : location.y + k * H + H / 2 + 2;
        paintButton(g, x, cy, k == choice, shades);
        const char* text = items.get(k)->getStrBuffer();
        // A black copy one pixel right and down goes first, so the coloured text covers it except
        // for its shadow edge.
        g->setColor(KwColor(0, 0, 0));
        g->drawString(text, x + 15, cy - ch / 2 + 2);
        g->setColor(shades[Mark]);
        g->drawString(text, x + 14, cy - ch / 2 + 1);
    }
}
