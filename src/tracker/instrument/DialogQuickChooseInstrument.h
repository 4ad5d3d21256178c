// The quick instrument chooser: a small dialog in which a two-digit hex
// number, the instrument to make current, is typed with the numeric keypad
// (or the key caps, or stepped with "+" and "-"). The keypad key that opened
// it is the first digit; a second keypad digit completes the number, and
// the dialog then answers as if Ok had been clicked. The owner sets the
// value before showing it and reads it back in its responder's okay action.
#pragma once

#include "dialogs/KwDialogBase.h"

class KwListBox;

class DialogQuickChooseInstrument : public KwDialogBase
{
public:
    enum
    {
        TextValueCaption = 2,
        ListValue = 100,
        ButtonPlus = 101,
        ButtonMinus = 102
    };

    // A key that is no keypad digit.
    static constexpr kw_uint16 NoDigit = 0xFFFF;

    DialogQuickChooseInstrument(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    // Showing starts the editing of the number.
    void show(bool visible) override;

    // Keypad 0 to 9, /, *, -, +, Enter and . give the hex digits 0 to F.
    static kw_uint16 numPadKeyToValue(kw_uint16 keyCode);

    void setValueCaption(const KwString& text);
    // The number shown in lower-case hex without leading zeros.
    void updateListBox(kw_int32 id, kw_int32 value);
    void updateListBoxes();
    void fitListBox(kw_int32 id, kw_int32 min, kw_int32 max);
    void commitChanges();

    kw_int32 getValue() const { return value; }
    // Clamped to the bounds; the field is rewritten by updateListBoxes.
    void setValue(kw_int32 v);
    kw_int32 getMinValue() const { return minValue; }
    kw_int32 getMaxValue() const { return maxValue; }
    kw_int32 getIncrement() const { return increment; }

private:
    KwListBox* listBox() const;
    kw_int32 clamp(kw_int32 v) const;
    void step(kw_int32 amount);
    // The committed text's first two characters as high and low digit.
    void takeText(const KwString& text);

    kw_int32 value;
    kw_int32 minValue;
    kw_int32 maxValue;
    kw_int32 increment;
};
