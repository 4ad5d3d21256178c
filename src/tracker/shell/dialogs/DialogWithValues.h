// The dialog in which the user enters one or two numbers, each kept inside
// its range: typed into a one-line field (with the keyboard or the dialog's
// keypad) or stepped with "+" and "-". The tools of the pattern, sample and
// envelope editors and the custom screen size read the numbers back in
// their responder's okay action.
#pragma once

#include "dialogs/KwDialogBase.h"

class KwListBox;

class DialogWithValues : public KwDialogBase
{
public:
    enum ValueStyles
    {
        ValueStyleOneValue = 0,
        ValueStyleTwoValues = 1
    };

    enum
    {
        TextCaptionOne = 2,
        TextCaptionTwo = 3,
        ListValueOne = 100,
        ButtonValueOnePlus = 101,
        ButtonValueOneMinus = 102,
        ListValueTwo = 200,
        ButtonValueTwoPlus = 201,
        ButtonValueTwoMinus = 202
    };

    DialogWithValues(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption,
                     ValueStyles style);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    // Showing starts the editing of the first number.
    void show(bool visible) override;

    void setValueOneCaption(const KwString& text);
    void setValueTwoCaption(const KwString& text);
    void setValueOneRange(float start, float end, kw_int32 numDecimals);
    void setValueTwoRange(float start, float end, kw_int32 numDecimals);
    void setValueOne(float value);
    void setValueTwo(float value);
    float getValueOne() const { return valueOne; }
    float getValueTwo() const { return valueTwo; }
    void setValueOneIncreaseStep(float step) { valueOneIncreaseStep = step; }
    void setValueTwoIncreaseStep(float step) { valueTwoIncreaseStep = step; }

    // Ends the editing of both fields, so that a typed text becomes the number.
    void commitChanges();
    // Moves the editing from one field to the other.
    void switchListBox();
    void listBoxEnterEditState(kw_int32 id);
    void fitListBox(kw_int32 id, float start, float end, kw_int32 numDecimals);
    void fitListBoxes();
    void updateListBox(kw_int32 id, float value, kw_int32 numDecimals);
    void updateListBoxes();

    // The text a number is shown as: fixed point with that many decimals.
    static KwString formatValue(float value, kw_int32 numDecimals);
    // A typed text as a number: its leading numeric part, 0 when there is
    // none (or when it reads as not-a-number), clamped into the range.
    static float parseValue(const char* text, float start, float end);
    static float clamp(float value, float start, float end);

private:
    KwListBox* listBox(kw_int32 id) const;
    void setCaption(kw_int32 id, kw_int32 top, const KwString& text);
    // A "+" or "-" press on one of the rows.
    void step(kw_int32 buttonId);

    float valueOne;
    float valueTwo;
    float valueOneRangeStart;
    float valueOneRangeEnd;
    float valueOneIncreaseStep;
    float valueTwoRangeStart;
    float valueTwoRangeEnd;
    float valueTwoIncreaseStep;
    kw_int32 numDecimalsOne;
    kw_int32 numDecimalsTwo;
};
