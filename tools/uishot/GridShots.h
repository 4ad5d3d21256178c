// The pattern grid, its dialogs and the transpose and advanced-edit panels
// as PNG pictures into a folder.
#pragma once

#include <string>

// With a song the grid shows it; without one, a few typed notes.
bool gridShots(const std::string& outputFolder, const std::string& song = "");
