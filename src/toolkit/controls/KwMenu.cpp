/*
 * Measures a menu panel and draws it from its list of entries. Widths are counted in characters
 * and multiplied by the font's character width, and each entry takes one row of the font's height.
 * The height formula in getBoundingRect and the row arithmetic in paint describe the same layout,
 * so they have to change together. Colours are held as pointers to the caller's objects, which
 * must outlive the menu.
 */
#include "controls/KwMenu.h"

#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "core/KwUIConfig.h"

KwMenu::KwMenu(KwFont* f, const KwColor& selection, const KwColor& frame, bool isSubMenu)
    : items(16, true),
      font(f),
      backColor(&frame),
      borderColor(&frame),
      selectionColor(&selection),
      selectedTextColor(&KwUIConfig::color(KwUIConfig::ColorMenuTextBright)),
      textColor(&KwUIConfig::color(KwUIConfig::ColorMenuTextDark)),
      subMenu(isSubMenu),
      parentMenu(nullptr)
{
}

kw_int32 KwMenu::getEntryHeight() const
{
    return static_cast<kw_int32>(font->getCharHeight());
}

kw_int32 KwMenu::getMaxWidth() const
{
    kw_int32 longest = 0;
    for (kw_int32 i = 0; i < items.size(); i++) {
        const kw_int32 n = static_cast<kw_int32>(items.get(i)->name.length());
        if (n > longest)
            longest = n;
    }
    return longest;
}

KwRect KwMenu::getBoundingRect() const
{
    // The panel alone, without its shadow. With characters of 8 by 16, three entries and a longest
    // text of 10 characters, this gives 85 by 52.
    return KwRect(0, 0, getMaxWidth() * static_cast<kw_int32>(font->getCharWidth()) + 5,
                  items.size() * getEntryHeight() + 4);
}

// Replaces the whole state word in each entry with this identifier, so entries sharing an
// identifier change together. Returns false when none matches.
bool KwMenu::setState(kw_int32 identifier, kw_uint32 newState)
{
    bool found = false;
    for (kw_int32 i = 0; i < items.size(); i++) {
        if (items.get(i)->identifier == identifier) {
            items.get(i)->state = newState;
            found = true;
        }
    }
    return found;
}

void KwMenu::paint(KwGraphicsAbstract* g, kw_int32 x, kw_int32 y, kw_int32 highlightIndex) const
{
    const kw_int32 ch = getEntryHeight();
    const kw_int32 W = getBoundingRect().x2;
    const kw_int32 right = x + W;
    const kw_int32 bottom = y + items.size() * ch + 4;

    // Two pixels beyond the panel on the right and at the bottom, where the shadow is drawn.
    g->setRect(KwRect(x, y, right + 2, bottom + 2));
    g->validateRect();

    static const kw_int32 stripes[5] = {224, 210, 198, 210, 224};
    for (kw_int32 r = y; r < bottom; r++) {
        const kw_int32 grey = stripes[(r - y) % 5] - 64;
        g->setColor(KwColor(grey, grey, grey));
        g->drawHLine(x, right, r);
    }

    g->setColor(borderColor->scaled(87163));
    g->drawHLine(x, right, y);
    g->drawVLine(y, bottom, x);
    g->setColor(borderColor->scaled(20000));
    g->drawHLine(x, right, bottom - 1);
    g->drawVLine(y, bottom, right - 1);

    g->setColor(KwColor(0, 0, 0));
    g->drawHLine(x + 1, right + 1, bottom);
    g->drawVLine(y + 1, bottom + 1, right);
    g->drawHLine(x + 1, right + 2, bottom + 1);
    g->drawVLine(y + 1, bottom + 2, right + 1);

    g->setFont(font);
    for (kw_int32 i = 0; i < items.size(); i++) {
        const Entry& entry = *items.get(i);
        const kw_int32 t = y + i * ch;
        const KwColor* ink = textColor;
        // An index outside the entries, such as -1, matches no row and draws no bar.
        if (i == highlightIndex) {
            // Brightest in its middle.
            const kw_int32 half = (ch + 1) / 2, top = t + 1;
            const KwColor light = selectionColor->scaled(75000), dark = selectionColor->scaled(45000);
            g->fillVerticalShaded(KwRect(x + 1, top, x + W - 2, top + half), light, dark, true);
            g->fillVerticalShaded(KwRect(x + 1, top + half, x + W - 2, top + 2 * half + 1), light, dark, false);
            ink = selectedTextColor;
        }
        // Disabled text is drawn once, without a shadow, and on a highlighted row it still lies
        // over the bar.
        if (entry.state & StateDisabled) {
            g->setColor(*borderColor);
            g->drawString(entry.name.getStrBuffer(), x + 2, t + 2);
            continue;
        }
        // The shadow takes half the difference between the selected text colour and the ink: 224
        // against 100 gives 62. On a highlighted row both are the same colour, so the shadow is
        // black.
        g->setColor(KwColor((selectedTextColor->r - ink->r) / 2, (selectedTextColor->g - ink->g) / 2,
                            (selectedTextColor->b - ink->b) / 2));
        g->drawString(entry.name.getStrBuffer(), x + 3, t + 3);
        g->setColor(*ink);
        g->drawString(entry.name.getStrBuffer(), x + 2, t + 2);
    }
}
