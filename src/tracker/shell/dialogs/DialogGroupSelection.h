// Pick one of a few named choices (the noise generator's colour): a line of
// text, a radio group with one entry per choice, "Ok" and "Cancel". The
// owner reads the choice when its responder hears Okay.
#pragma once

#include "core/KwSimpleVector.h"
#include "dialogs/KwDialogBase.h"

class DialogGroupSelection : public KwDialogBase
{
public:
    enum
    {
        RadioGroupChoices = 500
    };

    DialogGroupSelection(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& text,
                         const KwSimpleVector<KwString>& choices);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    kw_int32 getSelection() const { return selection; }

private:
    kw_int32 selection;
};
