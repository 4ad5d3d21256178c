// How a message box or dialog reports its outcome: one operation per
// standard button. A nonzero answer keeps the dialog open.
#pragma once

#include "core/KwEvent.h"
#include "core/KwTypes.h"

class DialogResponder
{
public:
    virtual kw_int32 ActionOkay(KwObject*) { return 0; }
    virtual kw_int32 ActionCancel(KwObject*) { return 0; }
    virtual kw_int32 ActionNo(KwObject*) { return 0; }
    virtual kw_int32 ActionUser1(KwObject*) { return 0; }
    virtual kw_int32 ActionUser2(KwObject*) { return 0; }
    virtual kw_int32 ActionUser3(KwObject*) { return 0; }
    virtual kw_int32 ActionUser4(KwObject*) { return 0; }
    virtual ~DialogResponder() {}
};
