// The program: the platform layer running the tracker.
#include "sdl/SDLMain.h"
#include "shell/Tracker.h"

namespace {

KwApplication* makeTracker()
{
    return new Tracker();
}

} // namespace

int main(int argc, char** argv)
{
    return KwPlatformMain(argc, argv, makeTracker);
}
