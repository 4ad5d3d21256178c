// Pictures of the samples section, its waveform menus and tool dialogs.
#pragma once

#include <string>

bool sampleShots(const std::string& outputFolder);
