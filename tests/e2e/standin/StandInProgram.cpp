// A small application on the real platform layer, for the end-to-end
// scenarios that check the platform itself (key codes, modifiers, the mouse
// emulator, drags, crash signals) without the tracker's own behaviour in
// the way. It logs what reaches it, one line per event, to the file named by
// ZT_STANDIN_LOG, and shows a list with a scroll bar and a toggle button.
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "sdl/SDLMain.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The reports in handleEvent() are told apart by the sender pointer, not by these ids.
const kw_int32 listId = 100;
const kw_int32 followId = 101;

class StandIn : public KwApplication
{
public:
    StandIn()
    {
        const char* path = std::getenv("ZT_STANDIN_LOG");
        // Mode "w" empties the file at each start. Without the variable, or when the file can't be
        // opened, log is null and the program runs on with say() writing nothing.
        log = path != nullptr ? std::fopen(path, "w") : nullptr;
        // Line buffering hands each line to the system at its newline, so what was logged before a
        // crash signal is already out; with full buffering those lines would be lost.
        if (log != nullptr)
            setvbuf(log, nullptr, _IOLBF, 0);
    }
    ~StandIn() override
    {
        // Has to come before fclose, since say() writes through log.
        say("deleted");
        if (log != nullptr)
            std::fclose(log);
    }

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override
    {
        // Raw input arrives with the screen as its sender. Anything else is a control reporting,
        // and of those only the button's command has an effect. Both routes return 0.
        if (sender == screen)
            return screenEvent(event);
        // Reports of the controls.
        if (event->getID() == evCommand && sender == follow)
            toggleFollow();
        return 0;
    }

    bool getFullScreenFlagFromDatabase() override { return false; }
    kw_int32 getScreenScaleFactorFromDatabase() override
    {
        const char* s = std::getenv("ZT_STANDIN_SCALE");
        // Unset gives 1. atoi turns text without a leading number into 0, which is passed on as it
        // is.
        return s != nullptr ? std::atoi(s) : 1;
    }
    // Has to be called before startUp(), which builds the controls on this pointer and adds them
    // to it.
    void setScreen(KwScreen* s) override { screen = s; }

    void startUp(bool noSplash) override
    {
        say(std::string("startUp noSplash=") + (noSplash ? "1" : "0"));
        KwContainer* desk = new KwContainer(1, screen, this, KwPoint(0, 0), KwSize(320, 240), true);
        desk->setColor(deskColour);
        screen->addControl(desk);
        list = new KwListBox(listId, screen, this, KwPoint(10, 30), KwSize(150, 100), true, false, true, true);
        // 40 rows in a list 100 pixels high would get 2.5 pixels each, so the list has to scroll
        // and its first visible row can change.
        for (int i = 0; i < 40; ++i)
            list->addItem(("Item " + std::to_string(i)).c_str());
        desk->addControl(list);
        follow = new KwButton(followId, screen, this, KwPoint(200, 30), KwSize(60, 12));
        follow->setText("Follow");
        desk->addControl(follow);
        screen->setTitle("ZarvoTracker - Untitled.xm");
        screen->paint();
    }

    bool shutDown() override
    {
        say("shutDown");
        return true;
    }
    void sendNoteDown(kw_int32 note, kw_int32 volume) override
    {
        say("note down " + std::to_string(note) + " " + std::to_string(volume));
    }
    void sendNoteUp(kw_int32 note) override { say("note up " + std::to_string(note)); }
    bool hasUnsavedChanges() override { return changed; }
    kw_int32 saveModule(const KwString& fileName) override
    {
        FILE* f = std::fopen(fileName.getStrBuffer(), "wb");
        if (f == nullptr)
            return -1;
        std::fputs("stand-in backup\n", f);
        // The short text waits in the stdio buffer until the close, so a failed write shows up
        // here. That is why the result of fclose decides between 0 and -1.
        return std::fclose(f) == 0 ? 0 : -1;
    }

private:
    kw_int32 screenEvent(KwEvent* event)
    {
        const KwPoint& p = event->getPoint();
        switch (event->getID()) {
        case evKeyPress:
        case evKeyRelease: {
            const KwKeyData& k = event->getKey();
            const char* what = event->getID() == evKeyPress ? "key down" : "key up";
            say(std::string(what) + " vk=" + std::to_string(k.keyCode) + " sc=" + std::to_string(k.scanCode) +
                " char=" + std::to_string(k.character) + " mod=" + std::to_string(getKeyModifier()));
            // A bit test, so Ctrl+Shift+F toggles as well. The C below wants no modifier at all:
            // Ctrl+C leaves the changed flag alone.
            if (event->getID() == evKeyPress && k.keyCode == 'F' && (getKeyModifier() & ModCtrl))
                toggleFollow();
            if (event->getID() == evKeyPress && k.keyCode == 'C' && getKeyModifier() == 0)
                changed = true;
            break;
        }
        case evCharacter: say("char " + std::to_string(event->getCharacter())); break;
        case evLeftDown: say(point("left down", p)); break;
        case evLeftUp:
            say(point("left up", p));
            // Logged after the release, so a scenario can read how far a scroll bar drag moved the
            // list. -1 means that startUp() has not built the list yet.
            say("list first row " + std::to_string(list != nullptr ? list->getFirstVisibleRow() : -1));
            break;
        case evLeftDoubleClick: say(point("left double click", p)); break;
        case evLeftDrag: say(point("left drag", p)); break;
        case evRightDown: say(point("right down", p)); break;
        case evRightUp: say(point("right up", p)); break;
        case evWheel: say(point("wheel", p) + " " + std::to_string(event->getDataSize())); break;
        // The event carries a pointer to a KwString. Its text is copied into the line at once and
        // the pointer is not kept.
        case evFileDropped: say(std::string("file ") + static_cast<KwString*>(event->getPointer())->getStrBuffer()); break;
        case evToggleFullScreen: say("toggle full screen"); break;
        case evQuitRequested: say("quit requested"); break;
        default: break;
        }
        return 0;
    }

    void toggleFollow()
    {
        // The button's command and Ctrl+F both end here, so they flip the same state. The log line
        // reads the state back from the button after the change.
        follow->setPressed(!follow->isPressed());
        screen->paintControl(follow);
        say(std::string("follow ") + (follow->isPressed() ? "1" : "0"));
    }

    static std::string point(const char* what, const KwPoint& p)
    {
        return std::string(what) + " " + std::to_string(p.x) + " " + std::to_string(p.y);
    }

    void say(const std::string& line)
    {
        if (log != nullptr)
            std::fprintf(log, "%s\n", line.c_str());
    }

    KwScreen* screen = nullptr;
    KwListBox* list = nullptr;
    KwButton* follow = nullptr;
    FILE* log = nullptr;
    bool changed = false;
    const KwColor deskColour = KwColor(64, 96, 128);
};

KwApplication* makeStandIn()
{
    return new StandIn();
}

} // namespace

int main(int argc, char** argv)
{
    return KwPlatformMain(argc, argv, makeStandIn);
}
