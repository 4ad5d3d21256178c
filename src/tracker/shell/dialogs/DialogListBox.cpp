/*
 * Puts an indexed list into a message box frame; the owner adds its rows through getListBox. The
 * withCancel flag only chooses between one button and two, the size stays the same.
 */
#include "shell/dialogs/DialogListBox.h"

#include "controls/KwListBox.h"
#include "dialogs/KwMessageBoxContainer.h"

DialogListBox::DialogListBox(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& caption, bool withCancel)
    : listBox(nullptr)
{
    if (withCancel)
        initDialog(s, r, id, caption, 290, 142, 26, "Ok", "Cancel");
    else
        initDialog(s, r, id, caption, 290, 142, 26, "Okay");
    KwMessageBoxContainer* frame = messageBoxContainer;
    const KwPoint& at = frame->getLocation();
    listBox = new KwListBox(ListItems, s, this, KwPoint(at.x + 25, at.y + 46), KwSize(240, 60), true, false, true, true);
    listBox->setShowIndex(true);
    frame->addControl(listBox);
}
