/*
 * Passes each answer straight to the tracker and returns 0; Cancel and No share the same
 * abandoning call.
 */
#include "shell/dialogs/SaveProceedHandler.h"

#include "shell/Tracker.h"

kw_int32 SaveProceedHandler::ActionOkay(KwObject*)
{
    tracker.handleSaveProceed();
    return 0;
}

kw_int32 SaveProceedHandler::ActionCancel(KwObject*)
{
    tracker.handleSaveCancel();
    return 0;
}

kw_int32 SaveProceedHandler::ActionNo(KwObject*)
{
    tracker.handleSaveCancel();
    return 0;
}
