// Every message box and dialog: a listener that owns a draggable frame,
// shows it as the screen's modal control, turns its standard buttons into
// calls of a responder and feeds its keypad buttons into a list box.
#pragma once

#include "dialogs/DialogResponder.h"
#include "core/KwEvent.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwMessageBoxContainer;
class KwScreen;

class KwDialogBase : public KwObject, public EventListenerInterface
{
public:
    enum MessageBoxTypes
    {
        BoxOkay = 0,
        BoxYesNo = 1,
        BoxYesNoCancel = 2
    };

    // Button ids of the standard answers.
    enum
    {
        ButtonOkay = 31000,
        ButtonNo = 31001,
        ButtonCancel = 31002,
        ButtonUser1 = 31003,
        ButtonUser4 = 31006,
        KeypadFirst = 1000,
        KeypadLast = 1016
    };

    // A word-wrapped message with one "Okay" button.
    KwDialogBase(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption,
                 const KwString& message);
    KwDialogBase(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& message,
                 MessageBoxTypes type);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    // Takes the frame off the screen first when it is still shown.
    ~KwDialogBase() override;
    // Shown, the frame becomes the screen's modal control; hidden, it stops
    // being it (a dialog that another one has replaced leaves that alone).
    virtual void show(bool visible);

    // Deletes the dialog once the event now being dispatched is done, after
    // taking it off the screen: for owners that replace a dialog while its
    // own handler may still be running.
    static void release(KwDialogBase* dialog);

    void sendKey(EEventDescriptor id, kw_uint16 keyCode, kw_uint16 scanCode, kw_uint16 character);
    kw_int32 getID() const;
    bool isShown() const;
    void setMessageBoxContainer(KwMessageBoxContainer* container);
    KwMessageBoxContainer* getMessageBoxContainer() const { return messageBoxContainer; }
    void setUserButtonText(kw_int32 n, const KwString& text);
    DialogResponder* getResponder() const { return responder; }
    void setResponder(DialogResponder* r) { responder = r; }
    KwScreen* getScreen() const { return screen; }
    // The key, raw, that opened the dialog: its repeat, character and
    // release are swallowed (-1 none).
    void setKeyToSwallow(kw_int16 keyCode) { keyToSwallow = keyCode; }
    kw_int16 getKeyToSwallow() const { return keyToSwallow; }
    // With it, Return answers with the first button and Escape with the safe
    // one (Cancel, which is the No of a Yes/No box; Okay where it stands
    // alone), unless a field of the box is being edited. Off by default: the
    // application answers the keys of its own boxes.
    void setAnswersKeys(bool on) { answersKeys = on; }

    // The lines a message box shows for the text: one for each line feed's
    // line, each cut after its last space that fits in `widest` pixels of
    // the system font (at the width where it has none).
    static void wrapText(const KwString& text, kw_int32 widest, KwSimpleVector<KwString>& lines);

protected:
    KwDialogBase();

    void initCommon(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& text,
                    kw_int32 width, kw_int32 height, kw_int32& x, kw_int32& y);
    void initDialog(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& text, kw_int32 width,
                    kw_int32 height, kw_int32 buttonOffset, const KwString& buttonText);
    void initDialog(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& text, kw_int32 width,
                    kw_int32 height, kw_int32 buttonOffset, const KwString& text1, const KwString& text2);
    void initDialog(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& text, kw_int32 width,
                    kw_int32 height, kw_int32 buttonOffset, const KwString& text1, const KwString& text2,
                    const KwString& text3);
    // The word-wrapped message box.
    void initDialog(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption,
                    const KwString& message, kw_int32 buttonOffset, const KwString& buttonText);

    // The command of a standard button delivered as if it had been clicked.
    kw_int32 pressButton(kw_int32 buttonId);

    DialogResponder* responder;
    kw_int16 keyToSwallow;
    bool answersKeys;
    KwScreen* screen;
    KwMessageBoxContainer* messageBoxContainer;

private:
    static kw_int32 widestLine();
    // The frame's text, one static text per line, centred from the top.
    void placeLines(const KwSimpleVector<KwString>& lines);
    void addButton(kw_int32 id, kw_int32 x, kw_int32 y, const KwString& text);
    bool answerKey(KwEvent* event);
};
