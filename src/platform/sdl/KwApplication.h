// What the platform layer needs of the application it runs. The tracker's
// application object implements it; tests use small stand-ins.
//
// The order in which the platform calls it:
//   1. construction (by the factory handed to KwPlatformMain), with the
//      global lock held and SDL's video started, no window yet;
//   2. getFullScreenFlagFromDatabase and getScreenScaleFactorFromDatabase,
//      read before the window is made;
//   3. setScreen, once the screen over the display exists;
//   4. startUp(noSplash): splash, main screen, settings, audio, first frame;
//   5. handleEvent for every event raised on the screen (the application
//      is the screen's application listener, so it sees each one first);
//      sendNoteDown and sendNoteUp for notes pushed as SDL user events;
//   6. shutDown when the window is closed or the application asks to quit
//      (KwScreen::shutDown); true lets the program end, false keeps it;
//   7. destruction, under both locks, before the screen and the display.
// Everything runs on the main thread under the global lock, except the
// crash handler's calls (hasUnsavedChanges, saveModule), which run in a
// signal handler on whichever thread crashed, without any lock.
#pragma once

#include "core/KwEvent.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

class KwScreen;

class KwApplication : public EventListenerInterface
{
public:
    virtual ~KwApplication() {}

    // The FULLSCREEN setting (unless the command line asked for full screen).
    virtual bool getFullScreenFlagFromDatabase() = 0;
    // The SCREENSCALEFACTOR setting; the platform keeps it within 1..8.
    virtual kw_int32 getScreenScaleFactorFromDatabase() = 0;

    virtual void setScreen(KwScreen* screen) = 0;
    virtual void startUp(bool noSplash) = 0;
    // True when the program may end now.
    virtual bool shutDown() = 0;

    // Notes injected from outside the keyboard (volume -1: none).
    virtual void sendNoteDown(kw_int32 note, kw_int32 volume) = 0;
    virtual void sendNoteUp(kw_int32 note) = 0;

    // The crash handler's: whether the song has changes not saved, and the
    // song written as XM under that name, keeping the document's own name
    // and changed flag; the writer's result, 0 on success.
    virtual bool hasUnsavedChanges() = 0;
    virtual kw_int32 saveModule(const KwString& fileName) = 0;
};

// Makes the application object at start-up.
typedef KwApplication* (*KwApplicationFactory)();
