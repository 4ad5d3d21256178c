#include "panels/KwModalDialog.h"

#include "core/KwScreen.h"
#include "dialogs/DialogFileSelector.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "sdl/SDLEventLoop.h"
#include "system/KwMutex.h"

#include <SDL.h>

#include <cstring>

namespace {

const kw_int32 panelDialogId = 0x12345678;

KwModalLoopStep modalLoopStep = nullptr;
void* modalLoopStepContext = nullptr;

bool filePanelRunning = false;

// Ends the loop with the button's answer; returning 0 lets the dialog hide.
class ModalLoopResponder : public DialogResponder
{
public:
    explicit ModalLoopResponder(bool& finishedFlag) : finished(finishedFlag), result(ModalResultCancel) {}

    kw_int32 ActionOkay(KwObject*) override { return answer(ModalResultOkay); }
    kw_int32 ActionCancel(KwObject*) override { return answer(ModalResultCancel); }
    kw_int32 ActionNo(KwObject*) override { return answer(ModalResultNo); }

    KwModalResult getResult() const { return result; }

private:
    kw_int32 answer(KwModalResult r)
    {
        finished = true;
        result = r;
        return 0;
    }

    bool& finished;
    KwModalResult result;
};

// Stands in for the application while a panel is up: the application keeps
// its ticks (scopes, meters), nothing else reaches it.
class CustomEventListener : public EventListenerInterface
{
public:
    explicit CustomEventListener(EventListenerInterface* previousListener) : previous(previousListener) {}

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override
    {
        if (event->getID() == evTimerTick && previous != nullptr)
            return previous->handleEvent(sender, event);
        return 0;
    }

    EventListenerInterface* getPrevious() const { return previous; }

private:
    EventListenerInterface* previous;
};

// One SDL event of the nested loop, dispatched as the main loop does, but
// a quit request goes nowhere. False when the wait failed.
bool dispatchNextEvent()
{
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0)
        return false;
    mouseEmulatorMove();
    switch (event.type) {
    case SDL_MOUSEMOTION:
        KwPlatform::collapseMotion(event);
        processSDLEvents(event);
        break;
    case SDL_USEREVENT: processSDLUserEvents(event.user); break;
    default: processSDLEvents(event); break;
    }
    return true;
}

} // namespace

void KwSetModalLoopStep(KwModalLoopStep step, void* context)
{
    modalLoopStep = step;
    modalLoopStepContext = context;
}

KwModalResult SDL_runModalLoop(KwScreen* screen, KwDialogBase* dialog)
{
    // A panel asked for while the display is off must still be seen.
    kw_int32 enabledTimes = 0;
    while (!screen->isDisplayEnabled()) {
        screen->enableDisplay(true);
        enabledTimes++;
    }

    // A box the application still waits on (a chooser, a question) may be
    // up when a panel comes over it: it is the modal control again after.
    KwControl* covered = screen->getModalControl();
    if (covered == static_cast<KwControl*>(dialog->getMessageBoxContainer()))
        covered = nullptr;

    bool finished = false;
    ModalLoopResponder responder(finished);
    DialogResponder* previousResponder = dialog->getResponder();
    dialog->setResponder(&responder);
    CustomEventListener listener(screen->getApplicationListener());
    screen->setApplicationListener(&listener);
    dialog->show(true);

    KwMutex* globalMutex = KwPlatform::state().globalMutex;
    if (globalMutex != nullptr)
        globalMutex->unlock();
    while (!finished) {
        const bool more = modalLoopStep != nullptr ? modalLoopStep(screen, dialog, modalLoopStepContext)
                                                   : dispatchNextEvent();
        if (!more)
            break;
    }
    if (globalMutex != nullptr)
        globalMutex->lock();

    screen->setApplicationListener(listener.getPrevious());
    // The responder lives on this stack: the dialog must not keep it.
    dialog->setResponder(previousResponder);
    // A failed wait may leave the dialog up, or a box of its own over it (a
    // file panel's overwrite question): neither outlives the loop.
    if (!finished && screen->getModalControl() != covered)
        screen->setModalControl(nullptr, true);
    if (covered != nullptr && screen->getModalControl() == nullptr)
        screen->setModalControl(covered, true);
    while (enabledTimes-- > 0)
        screen->enableDisplay(false);
    return responder.getResult();
}

KwOpenPanel::KwOpenPanel(KwScreen* s, const char* panelCaption)
    : screen(s), extensions(16, true), caption(panelCaption != nullptr ? panelCaption : "")
{
}

KwOpenPanel::~KwOpenPanel() {}

void KwOpenPanel::addExtension(const KwString& extension, const KwString& description)
{
    extensions.add(new Filter{extension, description});
}

void KwOpenPanel::addExtensions(const char* const* list)
{
    if (list == nullptr)
        return;
    for (; list[0] != nullptr; list += 2)
        addExtension(list[0], list[1] != nullptr ? list[1] : "");
}

bool KwOpenPanel::isAnyRunning()
{
    return filePanelRunning;
}

KwModalResult KwOpenPanel::runFileSelector(bool saving, const KwString* defaultName)
{
    if (filePanelRunning) {
        fileName = "";
        return ModalResultCancel;
    }
    DialogFileSelector* selector =
        new DialogFileSelector(screen, nullptr, panelDialogId, caption, saving, saving, false);
    if (defaultName != nullptr) {
        // A name with its folder (a song's own file) opens the panel in that
        // folder, so that the name proposed is the file it came from.
        const char* text = defaultName->getStrBuffer();
        const char* slash = std::strrchr(text, '/');
        if (slash != nullptr) {
            selector->gotoPath(KwString(text, static_cast<kw_uint32>(slash - text + 1)));
            selector->setCurrentEditFileName(KwString(slash + 1));
        } else {
            selector->setCurrentEditFileName(*defaultName);
        }
    }
    for (kw_int32 i = 0; i < extensions.size(); ++i) {
        const Filter* f = extensions.get(i);
        selector->addExtension(f->extension, f->description);
    }
    // A save panel's first file type is the format written.
    if (saving && extensions.size() > 0) {
        KwString extension(".");
        extension.append(extensions.get(0)->extension);
        selector->setSaveExtension(extension);
    }
    filePanelRunning = true;
    const KwModalResult result = SDL_runModalLoop(screen, selector);
    filePanelRunning = false;
    const KwString* chosen = selector->getSelectedPathFull();
    const KwString path = chosen != nullptr ? *chosen : KwString();
    delete selector;
    fileName = result == ModalResultOkay ? path : KwString("");
    return result;
}

KwModalResult KwOpenPanel::runModal()
{
    return runFileSelector(false, nullptr);
}

KwSavePanel::KwSavePanel(KwScreen* s, const char* panelCaption, const KwString& defaultName)
    : KwOpenPanel(s, panelCaption), defaultFileName(defaultName)
{
}

KwSavePanel::~KwSavePanel() {}

KwModalResult KwSavePanel::runModal()
{
    return runFileSelector(true, &defaultFileName);
}

KwQuitSaveAlert::KwQuitSaveAlert(KwScreen* s) : screen(s) {}

KwModalResult KwQuitSaveAlert::runModal()
{
    KwDialogBase* dialog = new KwDialogBase(screen, nullptr, panelDialogId, "Save current changes?",
                                            KwDialogBase::BoxYesNoCancel);
    dialog->setAnswersKeys(true);
    const KwModalResult result = SDL_runModalLoop(screen, dialog);
    delete dialog;
    return result;
}

KwMessageBox::KwMessageBox(KwScreen* s, const KwString& boxCaption, const KwString& boxText)
    : screen(s), caption(boxCaption), text(boxText)
{
}

KwMessageBox::~KwMessageBox() {}

KwModalResult KwMessageBox::runModal()
{
    KwDialogBase* dialog = new KwDialogBase(screen, nullptr, panelDialogId, caption, text);
    dialog->setAnswersKeys(true);
    const KwModalResult result = SDL_runModalLoop(screen, dialog);
    delete dialog;
    return result;
}
