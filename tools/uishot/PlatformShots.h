// The platform's pictures for the documentation: the logo and the modal
// panels (message box, save-changes question, open and save panels) over
// the main screen.
#pragma once

#include <string>

bool platformShots(const std::string& outputFolder);
