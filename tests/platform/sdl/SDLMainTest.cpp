/*
 * Checks the way from the command line to a running program and back out. The parser is run over a
 * table of argument lists, and the file name and Return key are sent to the rig's application.
 * Last, a forked child goes through the whole of KwPlatformMain(), while its application adds a
 * line to a shared log at each stage. The child writes that log to a file in a temporary
 * directory, and the parent compares it line by line, so the order of the stages is part of the
 * test.
 */
#include "sdl/SDLMain.h"

#include "platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zt_test::PlatformRig;
using zt_test::StandInApplication;

namespace {

typedef KwDisplayDevice D;

// The fields after ok are compared only when parsing succeeds, so the error rows just repeat the
// defaults.
struct ParseCase
{
    std::vector<const char*> args; // after the program name
    bool ok;
    // -1 when no -bpp was given, 0 when its value does not begin with a number.
    kw_int32 bpp;
    D::Orientations orientation;
    bool swap, fullScreen, noSplash, standardKeyboard, mouseEmulation;
    const char* file; // null: none
};

} // namespace

TEST(CommandLine, OneTableOfCases)
{
    const D::Orientations N = D::ORIENTATION_NORMAL, L = D::ORIENTATION_ROTATE90CCW, R = D::ORIENTATION_ROTATE90CW;
    // What the rows fix: the first -bpp, -orientation and file name win over later ones; a number
    // is read up to the first other character, so 24x gives 24; and -bpp takes the next word
    // whatever it is, so after "-bpp -swap" the swap stays off.
    const ParseCase cases[] = {
        {{}, true, -1, N, false, false, false, true, false, nullptr},
        {{"song.xm"}, true, -1, N, false, false, false, true, false, "song.xm"},
        {{"first.xm", "second.xm"}, true, -1, N, false, false, false, true, false, "first.xm"},
        {{"-bpp", "16", "-bpp", "32"}, true, 16, N, false, false, false, true, false, nullptr},
        {{"-bpp", "24x"}, true, 24, N, false, false, false, true, false, nullptr},
        {{"-bpp", "-swap"}, true, 0, N, false, false, false, true, false, nullptr},
        {{"-bpp", "lots"}, true, 0, N, false, false, false, true, false, nullptr},
        {{"-swap", "-fullscreen", "-nosplash"}, true, -1, N, true, true, true, true, false, nullptr},
        {{"-orientation", "ROTATE90CCW"}, true, -1, L, false, false, false, true, false, nullptr},
        {{"-orientation", "ROTATE90CW", "-orientation", "NORMAL"}, true, -1, R, false, false, false, true, false,
         nullptr},
        {{"-nonstdkb", "-recvelocity"}, true, -1, N, false, false, false, false, false, nullptr},
        {{"-recvelocity"}, true, -1, N, false, false, false, true, false, nullptr},
        {{"-mouseemu", "-nosplash", "a.mod"}, true, -1, N, false, false, true, true, true, "a.mod"},
        {{"song.xm", "-bpp", "32", "-orientation", "ROTATE90CW"}, true, 32, R, false, false, false, true, false,
         "song.xm"},
        // Errors: unknown options, values missing, a word that is no
        // orientation, an option in the place of the orientation's word.
        {{"-bpp"}, false, -1, N, false, false, false, true, false, nullptr},
        {{"-orientation"}, false, -1, N, false, false, false, true, false, nullptr},
        {{"-orientation", "UPSIDEDOWN"}, false, -1, N, false, false, false, true, false, nullptr},
        {{"-orientation", "-nonstdkb"}, false, -1, N, false, false, false, true, false, nullptr},
        {{"-orientation", "-swap"}, false, -1, N, false, false, false, true, false, nullptr},
        {{"-help"}, false, -1, N, false, false, false, true, false, nullptr},
        {{"song.xm", "-x"}, false, -1, N, false, false, false, true, false, nullptr},
    };
    for (const ParseCase& c : cases) {
        std::vector<const char*> argv{"zarvotracker"};
        std::string shown;
        for (const char* a : c.args) {
            argv.push_back(a);
            shown += std::string(" ") + a;
        }
        KwCommandLine line;
        const bool ok = parseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
        EXPECT_EQ(ok, c.ok) << shown;
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(line.bpp, c.bpp) << shown;
        EXPECT_EQ(line.orientation, c.orientation) << shown;
        EXPECT_EQ(line.swapRedBlue, c.swap) << shown;
        EXPECT_EQ(line.fullScreen, c.fullScreen) << shown;
        EXPECT_EQ(line.noSplash, c.noSplash) << shown;
        EXPECT_EQ(line.standardKeyboard, c.standardKeyboard) << shown;
        EXPECT_EQ(line.mouseEmulation, c.mouseEmulation) << shown;
        EXPECT_EQ(line.hasFile, c.file != nullptr) << shown;
        if (c.file != nullptr) {
            EXPECT_STREQ(line.file.getStrBuffer(), c.file) << shown;
        }
    }
}

TEST(CommandLine, UsageTextAndCode)
{
    const char* argv[] = {"./zarvotracker", "-bogus", nullptr};
    testing::internal::CaptureStderr();
    // The factory is null, so a bad option has to end the run with 1 before an application is
    // made. The usage line shows argv[0] as given, with its "./".
    const int rc = KwPlatformMain(2, const_cast<char**>(argv), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(err, "Usage: ./zarvotracker [-bpp N] [-swap] [-orientation NORMAL|ROTATE90CCW|ROTATE90CW] "
                   "[-fullscreen] [-nosplash] [-nonstdkb] [-recvelocity] [-mouseemu]\n");
}

class FileFromTheCommandLine : public PlatformRig
{
};

TEST_F(FileFromTheCommandLine, ThePayloadIsAPointerToThePath)
{
    start();
    SendFile("../songs/a song.xm");
    SendReturnKey();
    ASSERT_EQ(app.ids(), (std::vector<EEventDescriptor>{evFileDropped, evKeyPress}));
    // The payload is as large as a pointer however long the path is; the text itself is compared
    // through droppedFiles.
    EXPECT_EQ(app.events[0].payload.size(), sizeof(void*));
    EXPECT_EQ(app.droppedFiles, (std::vector<std::string>{"../songs/a song.xm"}));
    EXPECT_EQ(app.events[1].key().keyCode, VK_RETURN);
    EXPECT_EQ(app.events[1].key().scanCode, 0);
    EXPECT_EQ(app.events[1].key().character, 0);
    // Nothing without an application.
    KwPlatform::state().application = nullptr;
    SendFile("x.xm");
    EXPECT_EQ(app.events.size(), 2u);
}

namespace {

// The whole life of the program in a child, logged line by line.
std::vector<std::string>& lifeLog()
{
    // Built at the first call and kept until the process ends, so lines can still be added from
    // the application's destructor and after KwPlatformMain() returns.
    static std::vector<std::string> log;
    return log;
}

std::string cwd()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "?";
}

// Logs the life of the application from the inside: constructor, start-up, three kinds of event
// and destructor. Its key handler is also what ends the run, by queuing SDL_QUIT.
class LoggedApplication : public StandInApplication
{
public:
    LoggedApplication()
    {
        // Read in the constructor, so the caption has to be set before the application is made.
        // The pointers may still be null, hence the checks below.
        char* title = nullptr;
        char* icon = nullptr;
        SDL_WM_GetCaption(&title, &icon);
        lifeLog().push_back(std::string("constructed, caption ") + (title ? title : "") + " / " + (icon ? icon : ""));
        onStartUp = []() {
            lifeLog().push_back("screen " + std::to_string(KwPlatform::state().screen != nullptr));
            // Start-up may move elsewhere; the file is still named by
            // where the program was started.
            if (chdir("/") != 0)
                lifeLog().push_back("chdir failed");
        };
        onEvent = [](KwEvent* e) {
            if (e->getID() == evFileDropped) {
                // The current directory is logged too, to show that the path was made absolute
                // against the starting directory although start-up has since moved to /.
                lifeLog().push_back(std::string("file ") + static_cast<KwString*>(e->getPointer())->getStrBuffer() +
                                    " in " + cwd());
            } else if (e->getID() == evKeyPress) {
                lifeLog().push_back("key " + std::to_string(e->getKey().keyCode) + " in " + cwd());
                SDL_Event quit;
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            } else if (e->getID() == evQuitRequested) {
                lifeLog().push_back("quit requested");
            }
        };
    }
    ~LoggedApplication() override
    {
        // calls was filled during the run but is copied only here, so in the log these lines stand
        // after the events, even startUp, which came before them.
        for (const std::string& c : calls)
            lifeLog().push_back(c);
        lifeLog().push_back("deleted, screen still there " + std::to_string(KwPlatform::state().screen != nullptr));
    }
};

KwApplication* makeLoggedApplication()
{
    return new LoggedApplication();
}

} // namespace

TEST(ProgramLife, StartRunAndEndInOrder)
{
    char tmpl[] = "/tmp/zt_life_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string logFile = dir + "/life.txt";
    // Empties the stdio buffers before the fork; otherwise parent and child could both write the
    // same waiting text.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(90);
        const char* argv[] = {"zarvotracker", "-nosplash", "-bpp", "16", "song.xm", nullptr};
        const int rc = KwPlatformMain(5, const_cast<char**>(argv), makeLoggedApplication);
        lifeLog().push_back("returned " + std::to_string(rc) + " in " + cwd());
        // logFile begins at /tmp, so it still holds although the child's directory is / by now.
        FILE* f = std::fopen(logFile.c_str(), "w");
        for (const std::string& line : lifeLog())
            std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
        // _exit() skips the exit handlers and static destructors that the child inherited from the
        // test program.
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> lines;
    FILE* f = std::fopen(logFile.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string l(buf);
        // fgets() keeps the newline, which has to go before the lines are compared.
        l.pop_back();
        lines.push_back(l);
    }
    std::fclose(f);
    // song.xm is named under the temporary directory while the current one is /, and the screen
    // outlives the application.
    const std::vector<std::string> want = {
        "constructed, caption Loading ZarvoTracker... / ZarvoTracker",
        "screen 1",
        "file " + dir + "/song.xm in /",
        "key 13 in /",
        "quit requested",
        "getFullScreenFlagFromDatabase",
        "getScreenScaleFactorFromDatabase",
        "setScreen",
        "startUp(noSplash)",
        "shutDown",
        "deleted, screen still there 1",
        "returned 0 in /",
    };
    EXPECT_EQ(lines, want);
    unlink(logFile.c_str());
    rmdir(dir.c_str());
}
