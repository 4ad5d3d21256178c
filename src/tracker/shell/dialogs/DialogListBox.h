// A dialog that shows a list (the optimiser's result log), with "Okay"
// alone or "Ok" and "Cancel".
#pragma once

#include "dialogs/KwDialogBase.h"

class KwListBox;

class DialogListBox : public KwDialogBase
{
public:
    enum
    {
        ListItems = 400
    };

    DialogListBox(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption,
                  bool withCancel);

    // The owner fills it.
    KwListBox* getListBox() const { return listBox; }

private:
    KwListBox* listBox;
};
