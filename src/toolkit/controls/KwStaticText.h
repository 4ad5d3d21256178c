// A passive text in one font and colour, with an optional drop shadow; it
// sizes itself to its text, shows numbers, and shortens a text too wide for
// a fixed area by cutting out its middle.
#pragma once

#include "core/KwControl.h"
#include "core/KwString.h"

class KwFont;

class KwStaticText : public KwControl
{
public:
    KwStaticText(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                 const KwString& text, bool drawShadow = false, bool underlined = false, bool autoShrink = false);
    ~KwStaticText() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;

    void calcExtent();
    void setText(const KwString& text);
    const KwString& getText() const { return text; }
    void setHexValue(kw_int32 value, kw_uint32 digits);
    void setIntValue(kw_int32 value, kw_uint32 digits, bool forceSign = false);
    void setValue(kw_int32 value, bool hex, kw_uint32 digits = 0, bool forceSign = false);

    void setColor(const KwColor& c) { color = &c; }
    void setColor(const KwColor&&) = delete;
    const KwColor& getColor() const { return *color; }
    void setFont(KwFont* f) { font = f; }
    KwFont* getFont() const { return font; }
    void setExtent(const KwSize& e) { extent = e; }
    const KwSize& getExtent() const { return extent; }
    void setShadowColor(const KwColor& c) { shadowColor = c; }
    void setUnderlined(bool b) { underlined = b; }
    void setDrawShadow(bool b) { drawShadow = b; }

    // The text as the next paint shows it.
    KwString getShownText() const;

private:
    const KwColor* color;
    bool drawShadow;
    bool underlined;
    bool autoShrink;
    KwColor shadowColor;
    KwString text;
    KwFont* font;
    KwSize extent;
};
