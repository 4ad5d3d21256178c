// The shell's small dialogs as PNG pictures into a folder.
#pragma once

#include <string>

// With a song, the lists and the screen behind the dialogs hold it.
bool dialogShots(const std::string& outputFolder, const std::string& song = "");
