// The application's screens as PNG pictures into a folder.
#pragma once

#include <string>

bool trackerShots(const std::string& outputFolder);
