// What each action of the key tables does, in the words docs/keys.md uses:
// one entry per action, whichever keys lead to it. Null for an action that
// has no words yet (the page refuses to be written without them).
#pragma once

#include "pattern/PatternEditorControl.h"
#include "shell/Tracker.h"

namespace keypage {

const char* trackerActionWords(Tracker::KeyHandler action);
const char* gridActionWords(PatternEditorControl::KeyHandler action);

} // namespace keypage
