// The resample dialog: the C-4 rate to resample the current sample to,
// typed in Hz or as a relative note and finetune, the length that results,
// the interpolation and whether the sample's tuning is to follow. The owner
// presets it from the sample and reads c4Speed, interpolationType and
// adjustFtAndRelnote after Ok.
#pragma once

#include "dialogs/KwDialogBase.h"

class KwCheckBox;
class KwListBox;
class ResamplerHelper;

class DialogResample : public KwDialogBase
{
public:
    enum
    {
        TextNewSize = 4,
        ListRelNote = 100,
        ButtonRelNotePlus = 101,
        ButtonRelNoteMinus = 102,
        ListFineTune = 200,
        ButtonFineTunePlus = 201,
        ButtonFineTuneMinus = 202,
        ListC4Speed = 300,
        ButtonC4SpeedPlus = 301,
        ButtonC4SpeedMinus = 302,
        ButtonInterpolation = 500,
        CheckBoxAdjust = 501
    };

    static constexpr float MaxC4Speed = 262140.0f;

    DialogResample(KwScreen* screen, DialogResponder* responder, kw_int32 id);
    ~DialogResample() override;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void show(bool visible) override;

    void setRelNote(kw_int32 note);
    void setFineTune(kw_int32 fineTune);
    void setSize(kw_uint32 size);
    void setC4Speed(float speed);

    kw_int32 getRelNote() const { return relNote; }
    kw_int32 getFineTune() const { return fineTune; }
    float getC4Speed() const { return c4Speed; }
    kw_uint32 getNewSize() const { return newSize; }
    kw_uint32 getInterpolationType() const { return interpolationType; }
    void setInterpolationType(kw_uint32 type);
    bool getAdjustFtAndRelnote() const { return adjustFtAndRelnote; }
    void setAdjustFtAndRelnote(bool adjust) { adjustFtAndRelnote = adjust; }
    // True while rate, relative note and finetune are those of the preset:
    // confirming then changes nothing.
    bool isUnchangedFromPreset() const;

    // The C-4 rate of a relative note and finetune.
    static float rateOf(kw_int32 relNote, kw_int32 fineTune);

    void validate();
    void listBoxEnterEditState(kw_int32 id);

private:
    KwListBox* listBox(kw_int32 id) const;
    void toC4Speed();
    void fromC4Speed();
    void calcSize();
    void updateListBox(kw_int32 id, float value, kw_int32 numDecimals);
    void updateListBoxes();
    void switchListBox();
    void setterCalled();
    void refresh();

    KwListBox* listBoxes[3];
    KwCheckBox* adjustCheckBox;
    kw_int32 currentListBox;
    kw_int32 relNote;
    kw_int32 fineTune;
    kw_uint32 sourceSize;
    kw_uint32 newSize;
    kw_uint32 setterCount;
    float c4Speed;
    float sourceC4Speed;
    ResamplerHelper* resamplerHelper;
    kw_uint32 interpolationType;
    bool adjustFtAndRelnote;
    // What the preset left, to tell an untouched dialog.
    bool presetTaken;
    kw_int32 presetRelNote;
    kw_int32 presetFineTune;
    float presetC4Speed;
};
