// The channel counts every player controller reads and the player master
// writes live in TrackerConfig with the program's other settings.
#pragma once

#include "config/TrackerConfig.h"
