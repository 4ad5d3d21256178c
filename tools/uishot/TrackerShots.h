// The application's screens as PNG pictures into a folder.
#pragma once

#include <string>

// With a song, also the main screen holding it.
bool trackerShots(const std::string& outputFolder, const std::string& song = "");
