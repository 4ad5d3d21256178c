/*
 * Turns the command line into settings, builds the running program from them, and takes it down
 * again after the event loop. Parsing is table-driven: each option carries a small function that
 * writes its value into the KwCommandLine, which start-up then reads. The objects start-up creates
 * are kept in the shared KwPlatformState, where event delivery and teardown find them. Both
 * mutexes must exist before initTracker runs and outlive shutDownTracker, because each of these
 * locks timerMutex and raised events take globalMutex.
 */
#include "sdl/SDLMain.h"

#include "core/KwScreen.h"
#include "crash/CrashHandler.h"
#include "display/KwDisplayDeviceFB.h"
#include "input/KeyTranslation.h"
#include "sdl/SDLEventLoop.h"
#include "system/System.h"
#include "system/KwMutex.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum OptionKind
{
    FlagOption,   // stands alone
    NumberOption, // takes the next argument as a decimal number
    WordOption    // takes the next argument, one of its words
};

// One row of the option table. For a FlagOption, apply receives a null value; for the other kinds
// it receives the argument that follows.
struct Option
{
    const char* name;
    OptionKind kind;
    void (*apply)(KwCommandLine& line, const char* value);
};

struct OrientationWord
{
    const char* word;
    KwDisplayDevice::Orientations orientation;
};

const OrientationWord orientationWords[] = {
    {"NORMAL", KwDisplayDevice::ORIENTATION_NORMAL},
    {"ROTATE90CCW", KwDisplayDevice::ORIENTATION_ROTATE90CCW},
    {"ROTATE90CW", KwDisplayDevice::ORIENTATION_ROTATE90CW},
};

// The match is exact and case-sensitive; an unknown word leaves the orientation as it was. The
// option table can ignore the result because parseCommandLine checks the word with isWordOf first.
bool setOrientation(KwCommandLine& line, const char* word)
{
    for (const OrientationWord& w : orientationWords) {
        if (std::strcmp(w.word, word) == 0) {
            line.orientation = w.orientation;
            return true;
        }
    }
    return false;
}

// Every option the program knows. "-nonstdkb", "-recvelocity" and the
// flags are only themselves when they are not the word of "-orientation".
const Option options[] = {
    {"-bpp", NumberOption, [](KwCommandLine& l, const char* v) { l.bpp = std::atoi(v); }},
    {"-orientation", WordOption, [](KwCommandLine& l, const char* v) { setOrientation(l, v); }},
    {"-swap", FlagOption, [](KwCommandLine& l, const char*) { l.swapRedBlue = true; }},
    {"-fullscreen", FlagOption, [](KwCommandLine& l, const char*) { l.fullScreen = true; }},
    {"-nosplash", FlagOption, [](KwCommandLine& l, const char*) { l.noSplash = true; }},
    {"-mouseemu", FlagOption, [](KwCommandLine& l, const char*) { l.mouseEmulation = true; }},
    {"-nonstdkb", FlagOption, [](KwCommandLine& l, const char*) { l.standardKeyboard = false; }},
    {"-recvelocity", FlagOption, [](KwCommandLine&, const char*) {}},
};

const Option* findOption(const char* name)
{
    for (const Option& o : options)
        if (std::strcmp(o.name, name) == 0)
            return &o;
    return nullptr;
}

// Accepts null, so a failed findOption can be passed straight in. Every WordOption is checked
// against orientationWords, so a second option of that kind would need its own word list here.
bool isWordOf(const Option* o, const char* word)
{
    if (o == nullptr || o->kind != WordOption)
        return false;
    for (const OrientationWord& w : orientationWords)
        if (std::strcmp(w.word, word) == 0)
            return true;
    return false;
}

SDL_TimerID timer = nullptr;

} // namespace

// Each argument is judged together with the one before it, since that decides whether it is a
// value. With "-bpp 16 song", "song" becomes the file, then "16" is seen to follow "-bpp" and both
// are consumed, leaving i at 0.
bool parseCommandLine(int argc, const char* const* argv, KwCommandLine& line)
{
    line = KwCommandLine();
    int i = argc - 1;
    while (i >= 1) {
        const char* current = argv[i];
        // The program name at index 0 is never looked up as an option.
        const Option* before = i > 1 ? findOption(argv[i - 1]) : nullptr;
        const Option* self = findOption(current);
        // "-bpp -swap" therefore sets bpp to 0, which is what atoi gives for text without digits,
        // and does not turn on swapping.
        if (before != nullptr && before->kind == NumberOption) {
            // Whatever follows is the number, even a word beginning with '-'.
            before->apply(line, current);
            i -= 2;
        } else if (before != nullptr && before->kind == WordOption && isWordOf(before, current)) {
            before->apply(line, current);
            i -= 2;
        } else if (self != nullptr && self->kind == FlagOption &&
                   !(before != nullptr && before->kind == WordOption)) {
            self->apply(line, nullptr);
            // Two cases end here: "-orientation -swap", where the word is not a known one, and a
            // value option whose own value was not consumed. "-orientation FOO" first takes FOO as
            // the file, then fails on "-orientation" in the next round.
            i -= 1;
        } else if (current[0] == '-') {
            return false;
        } else {
            line.file = current;
            line.hasFile = true;
            i -= 1;
        }
    }
    return true;
}

void printUsage(const char* programName)
{
    std::fprintf(stderr,
                 "Usage: %s [-bpp N] [-swap] [-orientation NORMAL|ROTATE90CCW|ROTATE90CW] [-fullscreen] "
                 "[-nosplash] [-nonstdkb] [-recvelocity] [-mouseemu]\n",
                 programName);
}

void SendFile(const char* path)
{
    KwPlatformState& s = KwPlatform::state();
    if (s.screen == nullptr || s.application == nullptr)
        return;
    KwString* name = new KwString(path);
    // The payload is the address of the pointer, not the string itself. The string is deleted once
    // the event has been raised, so a receiver must copy what it wants to keep.
    KwEvent event(evFileDropped, &name, sizeof name);
    RaiseEventSerialized(&event);
    delete name;
}

void SendReturnKey()
{
    KwKeyData key;
    key.keyCode = VK_RETURN;
    key.scanCode = 0;
    key.character = 0;
    KwEvent event(evKeyPress, &key, sizeof key);
    RaiseEventSerialized(&event);
}

void initTracker(const KwCommandLine& line, KwApplicationFactory factory)
{
    KwPlatformState& s = KwPlatform::state();
    // SDL's own crash handlers would take the signals the backup needs.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        std::exit(1);
    }
    KwPlatform::resetInputState();
    s.mouseEmulation = line.mouseEmulation;
    KeyTranslation::setStandardKeyboard(line.standardKeyboard);
    // Starts as an empty string so that the lookup below gets terminated text even if SDL has no
    // driver name to give.
    char driver[32] = "";
    SDL_VideoDriverName(driver, sizeof driver);
    KeyTranslation::setScanCodeSource(KeyTranslation::sourceForVideoDriver(driver));
    KeyTranslation::setOrientation(line.orientation);
    KeyTranslation::installKeyModifierQuery();

    SDL_EnableKeyRepeat(500, 30);
    // Without this, SDL 1.2 leaves the character field of key events at zero.
    SDL_EnableUNICODE(1);
    installCrashHandler();
    SDL_WM_SetCaption("Loading ZarvoTracker...", "ZarvoTracker");

    // The application comes before the display because its stored settings supply the full-screen
    // flag and the scale.
    s.application = factory();
    const bool fullScreen = line.fullScreen || s.application->getFullScreenFlagFromDatabase();
    const kw_int32 scale = KwDisplayDevice::clampScaleFactor(s.application->getScreenScaleFactorFromDatabase());

    s.displayDevice = new KwDisplayDeviceFB(s.surface, KwScreen::getDefaultWidth(), KwScreen::getDefaultHeight(),
                                            scale, line.bpp, fullScreen, line.orientation, line.swapRedBlue);
    s.displayDevice->init();

    s.screen = new KwScreen(s.displayDevice, s.application);
    s.application->setScreen(s.screen);
    s.application->startUp(line.noSplash);

    timer = SDL_AddTimer(20, timerCallback, nullptr);
    KwMutexLocker hold(*s.timerMutex);
    s.ticking = true;
}

void shutDownTracker()
{
    KwPlatformState& s = KwPlatform::state();
    {
        // The lock is released before the timer is removed, so a callback waiting for it can get
        // through, find ticking false and finish.
        KwMutexLocker hold(*s.timerMutex);
        s.ticking = false;
    }
    if (timer != nullptr)
        SDL_RemoveTimer(timer);
    timer = nullptr;

    s.timerMutex->lock();
    s.globalMutex->lock();
    KwApplication* application = s.application;
    // Cleared before the delete, so events raised during destruction find no application and are
    // dropped. The screen goes next and the display device last, since the screen was built on it.
    s.application = nullptr;
    delete application;
    KwScreen* screen = s.screen;
    s.screen = nullptr;
    delete screen;
    delete s.displayDevice;
    s.displayDevice = nullptr;
    s.surface = nullptr;
    s.globalMutex->unlock();
    s.timerMutex->unlock();

    SDL_Quit();
}

int KwPlatformMain(int argc, char** argv, KwApplicationFactory factory)
{
    KwCommandLine line;
    if (!parseCommandLine(argc, argv, line)) {
        printUsage(argc > 0 ? argv[0] : "zarvotracker");
        return 1;
    }

    KwPlatformState& s = KwPlatform::state();
    s.timerMutex = new KwMutex();
    s.globalMutex = new KwMutex();

    // A relative name means the directory the program was started in,
    // whatever start-up and the browsing make current later: the song keeps
    // the absolute name it is saved back to.
    if (line.hasFile)
        line.file = System::makeAbsolutePath(line.file);

    s.globalMutex->lock();
    initTracker(line, factory);
    s.globalMutex->unlock();

    if (line.hasFile) {
        SendFile(line.file.getStrBuffer());
        SendReturnKey();
    }

    s.done = false;
    runSDLEventLoop();
    shutDownTracker();

    delete s.globalMutex;
    s.globalMutex = nullptr;
    delete s.timerMutex;
    s.timerMutex = nullptr;
    return 0;
}
