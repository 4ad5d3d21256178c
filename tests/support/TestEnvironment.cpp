// Linked into every test program: headless SDL drivers and the tool folder,
// unless the caller already chose them.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("ZT_BIN", ZT_BINARY_DIR "/bin", 0);
    }
} testEnvironment;
}
