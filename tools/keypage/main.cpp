// Writes the key page from the key tables of a Tracker started on the memory
// display, so that the page cannot drift from the program:
//     keypage docs/keys.md     the page into that file
//     keypage --check FILE     exit 1 when FILE is not the page (the test)
#include "KeyPage.h"
#include "ShotApplication.h"

#include "core/KwScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool composePage(std::string& page)
{
    // The page needs no sound and no window.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    bool ok;
    {
        // A private HOME: no settings file of the user's is read, and the
        // one the Tracker writes when it ends goes away with it.
        uishot::Application app(KwScreen::getDefaultWidth(), KwScreen::getDefaultHeight());
        ok = keypage::composeKeyPage(*app.tracker, page, error);
    }
    if (!ok)
        std::fprintf(stderr, "keypage: %s\n", error.c_str());
    return ok;
}

// The first line where the two differ, counted from 1; 0 when they agree.
size_t firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (size_t line = 1;; line++) {
        const bool ga = static_cast<bool>(std::getline(sa, la));
        const bool gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb)
            return a == b ? 0 : line;
        if (ga != gb || la != lb)
            return line;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: keypage FILE | --check FILE\n");
        return 2;
    }
    std::string page;
    if (!composePage(page))
        return 1;
    const char* file = check ? argv[2] : argv[1];
    if (check) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const size_t line = in ? firstDifference(text.str(), page) : 1;
        if (!in || line != 0) {
            std::fprintf(stderr,
                         "keypage: %s is not what the key tables give (first difference at line %zu); "
                         "write it again with: keypage %s\n",
                         file, line, file);
            return 1;
        }
        return 0;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "keypage: cannot write %s\n", file);
        return 1;
    }
    return 0;
}
