// The toolkit's clickable rectangle: shaded face, bevel, optional frame and a
// centred label. Without a listener it only draws, which makes it the
// background of containers and lists.
#pragma once

#include "core/KwControl.h"
#include "core/KwString.h"

class KwFont;

class KwButton : public KwControl
{
public:
    KwButton(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
             const KwSize& size, bool border = true, bool clickable = true, bool update = true);
    ~KwButton() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void setSize(const KwSize& size) override;

    void setText(const KwString& text);
    const KwString& getText() const { return text; }

    // Colours are kept by reference and must outlive the button.
    void setColor(const KwColor& c) { color = &c; }
    // A temporary picks this overload and fails to compile; its address would dangle after the
    // call.
    void setColor(const KwColor&&) = delete;
    const KwColor& getColor() const { return *color; }
    void setTextColor(const KwColor& c) { textColor = &c; }
    void setTextColor(const KwColor&&) = delete;
    const KwColor& getTextColor() const { return *textColor; }
    // Does not measure the text. Call it before setText, which may then swap in the tiny font.
    void setFont(KwFont* f) { font = f; }
    KwFont* getFont() const { return font; }
    void setVerticalText(bool b) { verticalText = b; }
    void setFlat(bool b) { flat = b; }
    void setAutoSizeFont(bool b) { autoSizeFont = b; }
    void setXOffset(kw_int32 offset) { xOffset = offset; }
    void setYOffset(kw_int32 offset) { yOffset = offset; }
    // Changes the state without a repaint or a command.
    void setPressed(bool b) { pressed = b; }
    bool isPressed() const { return pressed; }
    void setInvertShading(bool b) { invertShading = b; }
    void setBorder(bool b) { border = b; }
    // When false, clicks raise no command and the label is dimmed, yet the listener still gets the
    // raw events.
    void setClickable(bool b) { clickable = b; }
    bool isClickable() const { return clickable; }

protected:
    void handleButtonPress(bool& thisDown, bool& otherDown);
    void handleButtonRelease(bool& thisDown, bool& otherDown, KwEvent* event, EEventDescriptor command);
    void repaint();
    void raise(EEventDescriptor command);

    const KwColor* color;
    const KwColor* textColor;
    bool border;
    bool clickable;
    // When false, presses and releases change pressed without a repaint, and drags leave it alone.
    bool update;
    bool verticalText;
    bool flat;
    bool autoSizeFont;
    kw_int32 xOffset;
    kw_int32 yOffset;
    bool pressed;
    bool invertShading;
    // A press that finds the other button's flag set cancels the click instead of starting one.
    bool leftButtonDown;
    bool rightButtonDown;
    // Not owned: the destructor leaves it alone.
    KwFont* font;
    KwString text;
};
