// The live views as PNG pictures: the title line's pages, the scopes in each
// appearance and the about page.
#pragma once

#include <string>

bool viewShots(const std::string& outputFolder);
