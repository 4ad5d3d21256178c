#pragma once

#include <string>

// The settings screen's pages, its dialogs and the quick options.
bool settingsShots(const std::string& out);
