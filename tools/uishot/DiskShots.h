// Pictures of the disk menu, the hard-disk recorder, the optimise panel and
// the MOD warnings.
#pragma once

#include <string>

bool diskShots(const std::string& outputFolder);
