// Pictures of the instruments section, its piano, envelope menu and boxes.
#pragma once

#include <string>

bool instrumentShots(const std::string& outputFolder, const std::string& song);
