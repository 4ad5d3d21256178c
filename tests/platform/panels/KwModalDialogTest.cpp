/*
 * Runs modal panels to their end and checks the answer, the screen afterwards and what the
 * application saw meanwhile. runModal() blocks, so a test first installs a step function with
 * KwSetModalLoopStep(). The loop calls it with the open dialog, and from there the test queues SDL
 * events or hands the dialog a command. Returning true lets the loop go on, and false counts as a
 * failed wait, which cancels the panel. The fixture holds the global mutex during a test and gives
 * it back in TearDown(), where the step function is removed as well.
 */
#include "panels/KwModalDialog.h"

#include "controls/KwButton.h"
#include "controls/KwStaticText.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "platform/PlatformRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using zt_test::PlatformRig;

namespace {

// SDL copies the event into its queue, so passing a local one is fine. The result is 0 on success,
// and a full queue fails the test.
void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

SDL_Event userEvent(int code)
{
    SDL_Event e;
    // Clears the fields that are not set below, so no stack contents travel with the event.
    std::memset(&e, 0, sizeof e);
    e.type = SDL_USEREVENT;
    e.user.code = code;
    return e;
}

// Runs in the modal loop before each SDL event is waited for: queues what a
// test scripted once the dialog is up.
struct Script
{
    // The lambdas stored here capture locals by reference, so those must live until runModal()
    // returns.
    std::function<void(KwScreen*, KwDialogBase*)> onFirstStep;
    bool done = false;
    // Lets a step function tell its first call, which queues the input, from the later ones.
    int steps = 0;
    // Noted while the panel is up, because the state is gone once runModal() returns.
    bool displayEnabledInside = false;
};

} // namespace

class Panels : public PlatformRig
{
protected:
    void SetUp() override
    {
        PlatformRig::SetUp();
        start();
        // Taken after start() and held for the test body. A test that runs the normal event loop
        // has to release it around that call.
        KwPlatform::state().globalMutex->lock();
    }
    void TearDown() override
    {
        // The step's context usually points to a Script on the test's stack, so it must not stay
        // installed after the test.
        KwSetModalLoopStep(nullptr, nullptr);
        KwPlatform::state().globalMutex->unlock();
        PlatformRig::TearDown();
    }

    // The window position of a control's centre (scale 1, unturned).
    static KwPoint centreOf(KwDialogBase* d, kw_int32 id)
    {
        KwControl* c = d->getMessageBoxContainer()->getControlByID(id);
        // EXPECT is needed because ASSERT cannot be used in a function that returns a value. A
        // missing control therefore fails the test but goes on with a default point.
        EXPECT_NE(c, nullptr) << "control " << id;
        if (c == nullptr)
            return KwPoint();
        return KwPoint(c->getLocation().x + c->getSize().width / 2, c->getLocation().y + c->getSize().height / 2);
    }

    // Queues the SDL events of a click on a control of the open dialog.
    static void clickControl(KwDialogBase* d, kw_int32 id)
    {
        const KwPoint p = centreOf(d, id);
        // A click takes both events, queued in this order at the same point.
        push(buttonEvent(true, 1, p.x, p.y));
        push(buttonEvent(false, 1, p.x, p.y));
    }

    void pressKey(SDLKey sym, Uint16 character = 0)
    {
        push(keyEvent(true, sym, 0, character));
        push(keyEvent(false, sym, 0, character));
    }
};

TEST_F(Panels, QuitSaveAlertAnswersByButtonAndKey)
{
    struct Case
    {
        const char* name;
        kw_int32 button; // 0: a key instead
        SDLKey key;
        KwModalResult result;
    };
    const Case cases[] = {
        {"Yes", KwDialogBase::ButtonOkay, SDLK_UNKNOWN, ModalResultOkay},
        {"No", KwDialogBase::ButtonNo, SDLK_UNKNOWN, ModalResultNo},
        {"Cancel", KwDialogBase::ButtonCancel, SDLK_UNKNOWN, ModalResultCancel},
        {"Return", 0, SDLK_RETURN, ModalResultOkay},
        {"Escape", 0, SDLK_ESCAPE, ModalResultCancel},
    };
    for (const Case& c : cases) {
        Script script;
        script.onFirstStep = [&](KwScreen*, KwDialogBase* d) {
            // Button 0 selects the key. The character goes with it, 13 for Return and 27 for
            // Escape.
            if (c.button != 0)
                clickControl(d, c.button);
            else
                pressKey(c.key, c.key == SDLK_RETURN ? 13 : 27);
        };
        // The script queues its events, then the real SDL wait takes over.
        KwSetModalLoopStep(
            [](KwScreen*, KwDialogBase* d, void* ctx) {
                // A lambda passed as a plain function pointer cannot capture, so the script
                // travels through the context pointer.
                Script* s = static_cast<Script*>(ctx);
                if (s->steps++ == 0) {
                    s->onFirstStep(d->getScreen(), d);
                    return true;
                }
                SDL_Event e;
                // An empty queue ends the wait instead of blocking, so a panel that ignores its
                // input comes back as cancelled and does not hang the run.
                if (!SDL_PollEvent(&e))
                    return false;
                if (e.type == SDL_USEREVENT)
                    processSDLUserEvents(e.user);
                else
                    processSDLEvents(e);
                return true;
            },
            &script);
        KwQuitSaveAlert alert(screen);
        // Forgets what came before the panel, so the check below covers the panel's time alone.
        app.events.clear();
        EXPECT_EQ(alert.runModal(), c.result) << c.name;
        EXPECT_EQ(screen->getModalControl(), nullptr) << c.name;
        // The application saw none of it.
        EXPECT_TRUE(app.events.empty()) << c.name;
        EXPECT_EQ(screen->getApplicationListener(), &app);
        drain();
    }
}

// Through SDL's own wait, as the program runs it.
TEST_F(Panels, MessageBoxClosesOnItsButtonReturnOrEscape)
{
    // SDLK_UNKNOWN stands for a mouse click on the button.
    for (SDLKey key : {SDLK_UNKNOWN, SDLK_RETURN, SDLK_ESCAPE}) {
        KwMessageBox box(screen, "Error", "Sound driver initialization failed.");
        Script script;
        script.onFirstStep = [&](KwScreen*, KwDialogBase* d) {
            if (key == SDLK_UNKNOWN)
                clickControl(d, KwDialogBase::ButtonOkay);
            else
                pressKey(key, key == SDLK_RETURN ? 13 : 27);
        };
        KwSetModalLoopStep(
            [](KwScreen*, KwDialogBase* d, void* ctx) {
                Script* s = static_cast<Script*>(ctx);
                s->onFirstStep(d->getScreen(), d);
                // The step removes itself while it is being called, so the loop has to look the
                // function up again on each round.
                KwSetModalLoopStep(nullptr, nullptr); // from now on SDL_WaitEvent
                return true;
            },
            &script);
        // Escape gives Okay as well, unlike in the quit alert, where it cancels.
        EXPECT_EQ(box.runModal(), ModalResultOkay);
    }
}

TEST_F(Panels, TicksReachTheApplicationKeysAndQuitDoNot)
{
    KwMessageBox box(screen, "Note", "Ticks go on.");
    Script script;
    script.onFirstStep = [&](KwScreen*, KwDialogBase* d) {
        // The order matters: the second tick comes after the key and the quit request, so its
        // arrival shows that neither ended the loop. The click comes last and closes the box.
        push(userEvent(KwPlatform::UserTimerTick));
        push(keyEvent(true, SDLK_SPACE, 0x39, ' '));
        SDL_Event quit;
        quit.type = SDL_QUIT;
        push(quit);
        push(userEvent(KwPlatform::UserTimerTick));
        clickControl(d, KwDialogBase::ButtonOkay);
    };
    KwSetModalLoopStep(
        [](KwScreen*, KwDialogBase* d, void* ctx) {
            static_cast<Script*>(ctx)->onFirstStep(d->getScreen(), d);
            KwSetModalLoopStep(nullptr, nullptr);
            return true;
        },
        &script);
    EXPECT_EQ(box.runModal(), ModalResultOkay);
    // Exactly the two ticks came through, and the space key left no event.
    EXPECT_EQ(app.ids(), (std::vector<EEventDescriptor>{evTimerTick, evTimerTick}));
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "shutDown"), 0);

    // The same request once the panel is gone reaches the application.
    KwPlatform::state().globalMutex->unlock();
    SDL_Event quit;
    quit.type = SDL_QUIT;
    push(quit);
    runSDLEventLoop();
    KwPlatform::state().globalMutex->lock();
    // A single call shows that the request made during the panel was dropped, not kept for later.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"shutDown"}));
}

TEST_F(Panels, AFailedWaitIsACancel)
{
    // Fails on the very first round, before the panel has had any input.
    KwSetModalLoopStep([](KwScreen*, KwDialogBase*, void*) { return false; }, nullptr);
    KwQuitSaveAlert alert(screen);
    EXPECT_EQ(alert.runModal(), ModalResultCancel);
    EXPECT_EQ(screen->getModalControl(), nullptr);

    KwOpenPanel open(screen, "Open");
    EXPECT_EQ(open.runModal(), ModalResultCancel);
    EXPECT_STREQ(open.getFileName().getStrBuffer(), "");
}

TEST_F(Panels, ShownEvenWithTheDisplayDisabled)
{
    // Disabled twice, so that a panel restoring a mere flag and not the count would be noticed
    // below.
    screen->enableDisplay(false);
    screen->enableDisplay(false);
    Script script;
    KwSetModalLoopStep(
        [](KwScreen* s, KwDialogBase* d, void* ctx) {
            Script* sc = static_cast<Script*>(ctx);
            sc->displayEnabledInside = s->isDisplayEnabled() && s->getModalControl() == static_cast<KwControl*>(d->getMessageBoxContainer());
            KwEvent command(evCommand);
            // Answers without SDL, by giving the dialog the command with its button as the sender.
            d->handleEvent(d->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay), &command);
            return true;
        },
        &script);
    KwMessageBox box(screen, "Please restart", "ZarvoTracker needs to be restarted to apply new video mode.");
    EXPECT_EQ(box.runModal(), ModalResultOkay);
    EXPECT_TRUE(script.displayEnabledInside);
    // Disabled as often as before.
    EXPECT_FALSE(screen->isDisplayEnabled());
    // Two disables need two enables. After this first one the display must still be off.
    screen->enableDisplay(true);
    EXPECT_FALSE(screen->isDisplayEnabled());
    screen->enableDisplay(true);
    EXPECT_TRUE(screen->isDisplayEnabled());
}

TEST_F(Panels, NestedPanelsRestoreTheirOwnListener)
{
    struct Nest
    {
        int depth = 0;
        // No answer yet, so an inner panel that never ran cannot pass for one answered with No.
        KwModalResult inner = -1;
    } nest;
    KwSetModalLoopStep(
        [](KwScreen* s, KwDialogBase* d, void* ctx) {
            Nest* n = static_cast<Nest*>(ctx);
            // The inner panel's loop calls this same step again. By then depth is 1, so that call
            // skips the block and answers the inner alert, after which the outer call goes on to
            // answer its own box.
            if (n->depth++ == 0) {
                KwQuitSaveAlert inner(s);
                n->inner = inner.runModal();
            }
            KwEvent command(evCommand);
            KwContainer* frame = d->getMessageBoxContainer();
            KwControl* no = frame->getControlByID(KwDialogBase::ButtonNo);
            // One step serves both dialogs: the alert has a No button, and the message box, which
            // has none, gets Okay.
            d->handleEvent(no != nullptr ? no : frame->getControlByID(KwDialogBase::ButtonOkay), &command);
            return true;
        },
        &nest);
    KwMessageBox outer(screen, "Outer", "Text");
    EXPECT_EQ(outer.runModal(), ModalResultOkay);
    EXPECT_EQ(nest.inner, ModalResultNo);
    EXPECT_EQ(screen->getApplicationListener(), &app);
}

// A box of the application's that waits for its answer (the channel chooser
// of a load, say) may be up when a panel comes: the quit question of a
// closed window. Once the panel is answered the box is up again, or nothing
// could answer it.
TEST_F(Panels, APanelOverAWaitingBoxGivesItBack)
{
    KwDialogBase box(screen, nullptr, 4711, "Still waiting", KwDialogBase::BoxYesNo);
    // Shown without runModal(), so the box becomes the modal control but has no loop of its own.
    box.show(true);
    ASSERT_EQ(screen->getModalControl(), static_cast<KwControl*>(box.getMessageBoxContainer()));
    KwSetModalLoopStep(
        [](KwScreen*, KwDialogBase* d, void*) {
            EXPECT_EQ(d->getScreen()->getModalControl(), static_cast<KwControl*>(d->getMessageBoxContainer()))
                << "the panel is on top";
            KwEvent command(evCommand);
            d->handleEvent(d->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonCancel), &command);
            return true;
        },
        nullptr);
    KwQuitSaveAlert alert(screen);
    EXPECT_EQ(alert.runModal(), ModalResultCancel);
    // It is not enough that the alert is gone: the modal control must be the waiting box again,
    // not null.
    EXPECT_EQ(screen->getModalControl(), static_cast<KwControl*>(box.getMessageBoxContainer()));
    EXPECT_TRUE(box.isShown());
    box.show(false);
}

namespace {

// A fresh empty directory made the working directory for one test.
struct WorkingDirectory
{
    WorkingDirectory()
    {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : "/";
        // mkdtemp() writes the final name over the X's, so this has to be a writable array and not
        // a literal.
        char tmpl[] = "/tmp/zt_panel_XXXXXX";
        path = mkdtemp(tmpl);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingDirectory()
    {
        // The old directory is entered first, so that the process is not left in a deleted one.
        EXPECT_EQ(chdir(old.c_str()), 0);
        std::string cmd = "rm -rf '" + path + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string old, path;
};

} // namespace

TEST_F(Panels, FilePanels)
{
    // Declared before the panels, so it is destroyed after them and the directory exists as long
    // as they do.
    WorkingDirectory dir;
    // Cancelled: nothing chosen.
    {
        KwOpenPanel panel(screen, "Open Module");
        // Pairs of extension and description, ended by a null. The four strings therefore make two
        // extensions.
        static const char* const filters[] = {"xm", "Fasttracker 2 Module", "mod", "Protracker Module", nullptr};
        panel.addExtensions(filters);
        EXPECT_EQ(panel.getNumExtensions(), 2);
        Script script;
        script.onFirstStep = [&](KwScreen*, KwDialogBase*) { pressKey(SDLK_ESCAPE, 27); };
        KwSetModalLoopStep(
            [](KwScreen*, KwDialogBase* d, void* ctx) {
                static_cast<Script*>(ctx)->onFirstStep(d->getScreen(), d);
                KwSetModalLoopStep(nullptr, nullptr);
                return true;
            },
            &script);
        EXPECT_EQ(panel.runModal(), ModalResultCancel);
        EXPECT_STREQ(panel.getFileName().getStrBuffer(), "");
    }
    // Saved under the preset name: the directory the selector shows, then
    // the name.
    {
        KwSavePanel panel(screen, "Save Extended Module", "song.xm");
        panel.addExtension("xm", "Fasttracker 2 Module");
        Script script;
        script.onFirstStep = [&](KwScreen*, KwDialogBase* d) { clickControl(d, KwDialogBase::ButtonOkay); };
        KwSetModalLoopStep(
            [](KwScreen*, KwDialogBase* d, void* ctx) {
                static_cast<Script*>(ctx)->onFirstStep(d->getScreen(), d);
                KwSetModalLoopStep(nullptr, nullptr);
                return true;
            },
            &script);
        EXPECT_EQ(panel.runModal(), ModalResultOkay);
        // The preset name is joined to the current directory, so the result is a full path
        // although the test gave a bare file name.
        EXPECT_EQ(std::string(panel.getFileName().getStrBuffer()), dir.path + "/song.xm");
    }
    // An empty list adds nothing.
    KwOpenPanel empty(screen, "Open");
    // A list that starts with its end mark and a null list are both accepted and add nothing.
    static const char* const none[] = {nullptr};
    empty.addExtensions(none);
    empty.addExtensions(nullptr);
    EXPECT_EQ(empty.getNumExtensions(), 0);
}

// The same when the wait ends while the save panel asks whether to overwrite
// the file named: the question goes with the panel, and the box is up again.
TEST_F(Panels, AWaitEndedAtTheOverwriteQuestionGivesTheWaitingBoxBack)
{
    WorkingDirectory dir;
    // The file must exist under the preset name, or Okay would save at once without asking.
    FILE* song = std::fopen("song.xm", "wb");
    ASSERT_NE(song, nullptr);
    std::fclose(song);
    KwDialogBase box(screen, nullptr, 4711, "Still waiting", KwDialogBase::BoxYesNo);
    box.show(true);
    KwSavePanel panel(screen, "Save Extended Module", "song.xm");
    panel.addExtension("xm", "Fasttracker 2 Module");
    Script script;
    KwSetModalLoopStep(
        [](KwScreen* s, KwDialogBase* d, void* ctx) {
            Script* sc = static_cast<Script*>(ctx);
            // The first round presses Okay, which brings up the question. The second looks at it
            // and then ends the wait.
            if (sc->steps++ == 0) {
                KwEvent command(evCommand);
                d->handleEvent(d->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay), &command);
                return true;
            }
            // Goes through the screen's modal control, because the question lies on top of the
            // panel. Control 1 is its text line.
            KwControl* line = static_cast<KwContainer*>(s->getModalControl())->getControlByID(1);
            sc->done = line != nullptr &&
                       static_cast<KwStaticText*>(line)->getText() == KwString("Overwrite existing file?");
            return false;
        },
        &script);
    // Okay had been pressed, but without an answer to the question the panel counts as cancelled
    // and its file name stays empty.
    EXPECT_EQ(panel.runModal(), ModalResultCancel);
    EXPECT_TRUE(script.done) << "the question was up";
    EXPECT_STREQ(panel.getFileName().getStrBuffer(), "");
    EXPECT_EQ(screen->getModalControl(), static_cast<KwControl*>(box.getMessageBoxContainer()));
    EXPECT_TRUE(box.isShown());
    box.show(false);
}
