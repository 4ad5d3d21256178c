// One of four fixed notices in a modal box with a single "Okay" button,
// shown until the user dismisses it. Callers make one on the stack, show it
// and decide themselves what follows.
#pragma once

#include "core/KwTypes.h"

class KwScreen;

class SystemMessage
{
public:
    // A fixed type: callers may pass any number, and only these four show.
    enum Messages : kw_int32
    {
        SoundDriverFailed = 0,
        VideoModeUnavailable = 1,
        RestartNeeded = 2,
        LowResEditModeNote = 3
    };

    SystemMessage(KwScreen& screen, Messages message) : screen(screen), message(message) {}

    // What the modal box answers (0 once dismissed); for a value outside
    // the four no box is shown and the result means nothing.
    kw_int32 show();

    // The caption and text of a message; null for an unknown one.
    static const char* getCaption(Messages message);
    static const char* getText(Messages message);

private:
    KwScreen& screen;
    Messages message;
};
