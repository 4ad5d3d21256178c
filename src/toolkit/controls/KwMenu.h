// The entries of a pop-up menu and how they are drawn: a striped, bevelled
// panel with a drop shadow and a shaded highlight bar.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

class KwContextMenu;
class KwFont;
class KwGraphicsAbstract;

class KwMenu
{
public:
    struct Entry
    {
        Entry(const KwString& text, kw_int32 id, KwContextMenu* menu)
            : name(text), identifier(id), state(0), subMenu(menu)
        {
        }

        // A row of character 196 is a separator.
        KwString name;
        // -1: never chosen (separators).
        kw_int32 identifier;
        // Bit 0: disabled.
        kw_uint32 state;
        KwContextMenu* subMenu;
    };

    enum
    {
        StateDisabled = 1
    };

    KwMenu(KwFont* font, const KwColor& selectionColor, const KwColor& frameColor, bool subMenu = false);
    KwMenu(KwFont*, const KwColor&&, const KwColor&, bool = false) = delete;
    KwMenu(KwFont*, const KwColor&, const KwColor&&, bool = false) = delete;

    kw_int32 getEntryHeight() const;
    // Characters of the longest entry text.
    kw_int32 getMaxWidth() const;
    KwRect getBoundingRect() const;
    bool setState(kw_int32 identifier, kw_uint32 state);
    void paint(KwGraphicsAbstract* g, kw_int32 x, kw_int32 y, kw_int32 highlightIndex) const;

    KwSimpleVector<Entry>& getEntries() { return items; }
    const KwSimpleVector<Entry>& getEntries() const { return items; }
    KwFont* getFont() const { return font; }
    // The owner resizes its menu control afterwards (getBoundingRect).
    void setFont(KwFont* f) { font = f; }
    bool isSubMenu() const { return subMenu; }
    void setSubMenu(bool b) { subMenu = b; }
    KwContextMenu* getParentMenu() const { return parentMenu; }
    void setParentMenu(KwContextMenu* parent) { parentMenu = parent; }
    void setTextColors(const KwColor& selectedText, const KwColor& text)
    {
        selectedTextColor = &selectedText;
        textColor = &text;
    }

private:
    KwSimpleVector<Entry> items;
    KwFont* font;
    [[maybe_unused]] const KwColor* backColor;
    const KwColor* borderColor;
    const KwColor* selectionColor;
    const KwColor* selectedTextColor;
    const KwColor* textColor;
    bool subMenu;
    KwContextMenu* parentMenu;
};
