// The base of every screen section: an editor, a panel or a settings screen
// that the Tracker shows and hides as a unit. A section builds its controls
// once (init), is then shown, hidden and updated; it remembers the control
// that had the focus while it was shown, owns its current message box and
// that box's responder, and can borrow the instrument and sample lists of
// the main screen into the top of the screen and give them back.
#pragma once

#include "core/KwEvent.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

class DialogResponder;
class KwControl;
class KwDialogBase;
class Tracker;

class SectionAbstract : public EventListenerInterface
{
public:
    // The controls whose hidden state a borrow saves, in this order.
    enum
    {
        NumSavedHidden = 10
    };

    SectionAbstract(Tracker& tracker, KwDialogBase* messageBox = nullptr, DialogResponder* responder = nullptr);

    virtual void showSection(bool show) = 0;
    // Deletes the open message box and the responder.
    virtual ~SectionAbstract();
    virtual void init() = 0;
    virtual void init(kw_int32 x, kw_int32 y) = 0;
    // Overrides begin with the base: showing remembers the focused control,
    // hiding gives the focus back to it.
    virtual void show(bool show);
    virtual void update(bool repaint = true) = 0;
    virtual void notifyInstrumentSelect(kw_int32) {}
    virtual void notifySampleSelect(kw_int32) {}
    virtual void notifyTabSwitch() {}

    // Replaces the section's open box by a Yes/No (Yes/No/Cancel) box
    // answered by the section's responder.
    void showMessageBox(kw_uint32 id, const KwString& text, bool withCancel = false);

    void replaceInstrumentListBoxes(bool borrow, kw_int32 height = 0);
    void replaceAndResizeInstrumentListContainer(kw_int32 height);

    Tracker& getTracker() const { return tracker; }
    bool isInitialised() const { return initialised; }
    KwControl* getLastFocusedControl() const { return lastFocusedControl; }
    KwDialogBase* getMessageBox() const { return messageBox; }
    DialogResponder* getResponder() const { return responder; }

protected:
    KwControl* lastFocusedControl;
    Tracker& tracker;
    bool initialised;
    KwDialogBase* messageBox;
    DialogResponder* responder;

    KwSize savedInstrumentListSize;
    KwPoint savedInstrumentListLocation;
    KwSize savedSampleListSize;
    KwPoint savedSampleListLocation;
    KwSize savedListContainerSize;
    KwPoint savedListContainerLocation;
    KwPoint savedEnableButtonLocation;
    KwPoint savedSampleCaptionLocation;
    KwPoint savedAddButtonLocation;
    KwPoint savedRemoveButtonLocation;
    bool savedHidden[NumSavedHidden];
};
