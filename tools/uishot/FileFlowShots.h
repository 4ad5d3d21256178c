// The questions and messages of the song's file flows as PNG pictures.
#pragma once

#include <string>

bool fileFlowShots(const std::string& outputFolder);
