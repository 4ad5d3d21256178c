// The answer to the warning shown before a save as MOD or IFF loses what
// the format cannot hold: Yes continues the interrupted save, No abandons it.
#pragma once

#include "dialogs/DialogResponder.h"

class Tracker;

class SaveProceedHandler : public DialogResponder
{
public:
    explicit SaveProceedHandler(Tracker& tracker) : tracker(tracker) {}

    kw_int32 ActionOkay(KwObject* sender) override;
    kw_int32 ActionCancel(KwObject* sender) override;
    // A three-button box reports its No here: the save is abandoned all the
    // same, so that no pending save is left behind.
    kw_int32 ActionNo(KwObject* sender) override;

private:
    Tracker& tracker;
};
