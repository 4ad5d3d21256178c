// A column (or row) of texts, each with a diamond-shaped radio button, of
// which exactly one is chosen.
#pragma once

#include "core/KwControl.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwFont;

class KwRadioGroup : public KwControl
{
public:
    KwRadioGroup(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                 const KwSize& size, kw_uint32 spacerHeight);
    ~KwRadioGroup() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;

    void addItem(const KwString& text);
    // Item 0 for an index outside the items; null when there are none.
    const KwString* getItem(kw_int32 index) const;
    kw_int32 getNumItems() const { return items.size(); }
    void fitSize();

    void setChoice(kw_int32 index) { choice = index; }
    kw_int32 getChoice() const { return choice; }
    void setHorizontal(bool b) { horizontal = b; }
    void setColor(const KwColor& c) { color = &c; }
    void setColor(const KwColor&&) = delete;
    void setTextColor(const KwColor& c) { textColor = &c; }
    void setTextColor(const KwColor&&) = delete;
    void setFont(KwFont* f) { font = f; }
    KwFont* getFont() const { return font; }

private:
    kw_int32 rowHeight() const;
    kw_int32 columnWidth() const { return maxWidth + 14; }
    void paintButton(KwGraphicsAbstract* g, kw_int32 x, kw_int32 cy, bool chosen, const KwColor* shades) const;

    const KwColor* color;
    const KwColor* textColor;
    KwSimpleVector<KwString> items;
    kw_uint32 spacerHeight;
    kw_int32 choice;
    KwFont* font;
    bool horizontal;
    kw_int32 maxWidth;
};
