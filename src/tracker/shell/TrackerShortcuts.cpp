// Every key the screen raises passes here before any control sees it: a
// shown message box takes its Return and Escape, then the handler of the
// current edit mode tries its key-binding table, routes a few keys straight
// to the pattern grid or the lists, and turns the remaining keys into notes.
#include "shell/Tracker.h"

#include "controls/KwListBox.h"
#include "core/KwAssert.h"
#include "disk/SectionDiskMenu.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/PatternTools.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/RecorderLogic.h"
#include "shell/InputControlListener.h"
#include "shell/KwKeyBindings.h"
#include "shell/TrackerControlIDs.h"

#include <initializer_list>

namespace {

// Clicks a control in its centre, straight at the control.
void simulateMouseClickEvent(KwControl* control)
{
    // The point is half the size in from the control's corner: at x 100 with width 81 it is 140,
    // as the division drops the remainder. Press and release use the same point, so the release
    // falls on the control that took the press.
    KwPoint p(control->getLocation().x + control->getSize().width / 2,
              control->getLocation().y + control->getSize().height / 2);
    KwEvent down(evLeftDown, &p, sizeof(p));
    control->dispatchEvent(&down);
    KwEvent up(evLeftUp, &p, sizeof(p));
    control->dispatchEvent(&up);
}

KwControl* firstWithId(const KwContainer* box, kw_int32 id)
{
    // Only the direct children are searched, and when an ID occurs twice the earlier child is
    // returned. Null tells the caller that the box has no such button.
    const KwSimpleVector<KwControl>& controls = box->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++)
        if (controls.get(i)->getID() == id)
            return controls.get(i);
    return nullptr;
}

bool isFunctionKey(kw_uint16 key)
{
    // The test relies on the twelve key codes being consecutive, as does the arithmetic on `VK_F1`
    // in `processShortcutsFastTracker`.
    return key >= VK_F1 && key <= VK_F12;
}

bool recordModeOn(const Tracker& tracker)
{
    return tracker.recorderLogic->getRecordMode();
}

bool songOrPatternPlaying(const Tracker& tracker)
{
    return tracker.playerController->isPlaying() || tracker.playerController->isPlayingPattern();
}

} // namespace

void Tracker::processShortcuts(KwEvent* event)
{
    // True ends the handling here, so neither the bindings nor the note input see a key that
    // belongs to a box.
    if (processMessageBoxShortcuts(event))
        return;
    switch (editMode) {
    case EditModeZarvoTracker:
        processShortcutsZarvoTracker(event);
        break;
    case EditModeFastTracker:
        processShortcutsFastTracker(event);
        break;
    default:
        KW_ASSERT(false);
    }
}

// True means the key is settled for the shortcuts, false that the edit mode's handler goes on with
// it. Key releases give false, so the handler still gets them while a box is shown.
bool Tracker::processMessageBoxShortcuts(KwEvent* event)
{
    KwControl* modal = screen->getModalControl();
    if (modal == nullptr || !modal->isContainer() || event->getID() != evKeyPress)
        return false;
    // The cast is valid because the test above has let only containers through.
    KwContainer* box = static_cast<KwContainer*>(modal);

    // A list box of the box being edited keeps its Return and Escape.
    const KwSimpleVector<KwControl>& controls = box->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* c = controls.get(i);
        // The event is not cancelled here: true keeps it from the shortcuts, while the list being
        // edited can still receive it. This holds for every key press, not just Return and Escape.
        if (c->isListBox() && static_cast<KwListBox*>(c)->isEditing())
            return true;
    }

    KwControl* button = nullptr;
    switch (event->getKey().keyCode) {
    case VK_RETURN:
        button = firstWithId(box, MessageBoxButtonYes);
        break;
    case VK_ESCAPE:
        // Cancel where there is one (the third button of a Yes/No/Cancel
        // box, the No of a two-button box), otherwise No.
        button = firstWithId(box, MessageBoxButtonCancel);
        if (button == nullptr)
            button = firstWithId(box, MessageBoxButtonNo);
        break;
    default:
        break;
    }
    // Keys other than Return and Escape end here too, as does a box without a fitting button, and
    // the normal handling goes on.
    if (button == nullptr)
        return false;
    // The click may close the box, so neither `box` nor `button` is used after it.
    simulateMouseClickEvent(button);
    // The answered key must not act again: neither on the dialog behind the
    // box nor, once the box has gone, on the focused control.
    event->cancel();
    return true;
}

// A key press is tried as a plain function key, then as a binding, then as a note, and the first
// that applies ends the search. The FastTracker handler calls this method too, which is why the
// file list check below asks for the edit mode.
void Tracker::processShortcutsZarvoTracker(KwEvent* event)
{
    KwControl* grid = screen->getControlByID(ControlPatternEditor);
    if (event->getID() == evKeyPress) {
        const kw_uint16 key = event->getKey().keyCode;
        if (isFunctionKey(key) && getKeyModifier() == 0) {
            // The grid gets its function keys wherever the focus is; with
            // the focus, the screen's own dispatch brings them.
            if (grid != nullptr && !screen->hasFocus(grid))
                grid->dispatchEvent(event);
            return;
        }
        const kw_uint32 modifiers = getKeyModifier();
        // `switchEditMode` chooses the table used here. While something is being edited, the event
        // is left alive after its binding has run, so it can still reach the control with the
        // focus.
        if (executeBinding(currentKeyBindings, key)) {
            if (!isActiveEditing())
                event->cancel();
            return;
        }
        // A modified key without a binding is not a note, so an unknown combination does not sound
        // or write anything.
        if (modifiers != 0)
            return;
        // The disk menu's file list takes its letters for itself.
        if (editMode == EditModeZarvoTracker && sectionDiskMenu != nullptr &&
            sectionDiskMenu->isFileBrowserVisible() && sectionDiskMenu->fileBrowserHasFocus())
            return;
        // The note comes from the scan code, that is from the key's position, so the note keys
        // keep their places whatever letters the keyboard layout gives them.
        if (patternEditorControl != nullptr)
            recorderLogic->sendNoteDownToPatternEditor(
                event, patternEditorControl->ScanCodeToNote(static_cast<kw_int16>(event->getKey().scanCode)),
                patternEditorControl);
        return;
    }
    if (event->getID() == evKeyRelease) {
        if (event->getKey().keyCode == VK_SPACE) {
            playerLogic->finishTraceAndRowPlay();
            return;
        }
        // Releases are not held back by a modifier or by the file list. A note that began before
        // Ctrl was pressed is still ended when its key comes up.
        if (patternEditorControl != nullptr)
            recorderLogic->sendNoteUpToPatternEditor(
                event, patternEditorControl->ScanCodeToNote(static_cast<kw_int16>(event->getKey().scanCode)),
                patternEditorControl);
    }
}

// Keys with a fixed target are routed here and the others go through `tail`. The modifiers are
// compared for equality, so Alt means Alt alone; Alt with Ctrl is a different case.
void Tracker::processShortcutsFastTracker(KwEvent* event)
{
    // While something is being edited, no key is routed or cancelled, so typing stays with the
    // control that has the focus.
    if (isActiveEditing())
        return;
    KwControl* grid = screen->getControlByID(ControlPatternEditor);
    const bool modal = screen->getModalControl() != nullptr;
    const kw_uint32 m = getKeyModifier();

    // The event is cancelled after the direct dispatch so that the screen does not deliver it
    // again to the control with the focus. It is cancelled even when there is no grid.
    auto toGrid = [&]() {
        if (grid != nullptr)
            grid->dispatchEvent(event);
        event->cancel();
    };
    auto toList = [&](KwListBox* list) {
        if (list != nullptr)
            list->dispatchEvent(event);
        event->cancel();
    };
    auto tail = [&]() {
        processShortcutsZarvoTracker(event);
        // The screen is asked again instead of using `modal`, because a binding that just ran may
        // have opened a dialog. In that case the grid must not get the key as well.
        if (screen->getModalControl() != nullptr)
            return;
        if (recordModeOn(*this)) {
            toGrid();
        } else if (grid != nullptr && screen->hasFocus(grid)) {
            // Outside record mode the grid gets no keys but those routed
            // to it here.
            event->cancel();
        }
    };

    if (event->getID() == evKeyPress) {
        const kw_uint16 k = event->getKey().keyCode;
        const kw_uint16 s = event->getKey().scanCode;
        // These two ranges of eight scan codes with Alt alone are tested ahead of the switch, so
        // the letter cases and the bindings do not get them. With a modal control shown they fall
        // through to the switch.
        if (((s >= 16 && s <= 23) || (s >= 30 && s <= 37)) && !modal && m == ModAlt) {
            toGrid();
            return;
        }
        if (s == 41 && (m == 0 || m == ModShift)) {
            toGrid();
            return;
        }
        switch (k) {
        case VK_TAB:
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_ALT:
            // The release branch at the end routes Shift, Ctrl and Alt to the grid as well, so it
            // sees both the press and the release of a modifier.
            if (!modal)
                toGrid();
            return;
        case VK_SPACE:
            if (modal)
                return;
            if (m != 0) {
                tail();
                return;
            }
            // Space stops; when nothing was playing it also switches record
            // mode.
            {
                // The state must be read before the song is stopped. Afterwards nothing would be
                // playing, and each stop would also switch record mode.
                const bool playing = songOrPatternPlaying(*this);
                playerLogic->stopSong();
                if (!playing)
                    eventKeyDownBinding_ToggleFT2Edit();
            }
            event->cancel();
            return;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (modal)
                return;
            // Home and End count as neither vertical nor sideways, so with Shift or Ctrl they go
            // on to `tail`.
            const bool vertical = k == VK_PRIOR || k == VK_NEXT || k == VK_UP || k == VK_DOWN;
            // The grid takes these keys plain, with Alt and with Alt and Shift. The other
            // combinations move through the lists, orders and patterns: Shift with Up goes to the
            // instruments, Ctrl and Shift with Up to the samples.
            if (m == 0 || m == ModAlt || m == (ModAlt | ModShift)) {
                toGrid();
            } else if (m == ModShift) {
                if (vertical)
                    toList(listBoxInstruments);
                else if (k == VK_RIGHT) {
                    selectNextOrder(false);
                    event->cancel();
                } else if (k == VK_LEFT) {
                    selectPreviousOrder(false);
                    event->cancel();
                } else
                    tail();
            } else if (m == (ModCtrl | ModShift)) {
                if (vertical)
                    toList(listBoxSamples);
                else
                    tail();
            } else if (m == ModCtrl) {
                if (k == VK_LEFT) {
                    eventKeyDownBinding_PreviousPattern();
                    event->cancel();
                } else if (k == VK_RIGHT) {
                    eventKeyDownBinding_NextPattern();
                    event->cancel();
                } else
                    tail();
            } else {
                tail();
            }
            return;
        }
        case 'A':
        case 'C':
        case 'V':
        case 'X':
        case 'Y':
        case 'Z':
            // With a modal control shown, a letter with a modifier is dropped. A plain one goes to
            // `tail`, which returns before the grid as long as that control is there.
            if (modal) {
                if (m == 0)
                    tail();
            } else if (m == (ModCtrl | ModAlt)) {
                toGrid();
            } else {
                tail();
            }
            return;
        case 'I':
            if (modal)
                return;
            if (m == ModShift)
                toGrid();
            else
                tail();
            return;
        case 'M':
            if (modal)
                return;
            if (m == ModShift || m == (ModCtrl | ModShift))
                toGrid();
            else
                tail();
            return;
        case VK_F1:
        case VK_F1 + 1:
            // Function keys skip `tail` because the shared handler already sends a plain one to
            // the grid. In record mode `tail` would dispatch it there a second time.
            processShortcutsZarvoTracker(event);
            return;
        case VK_F1 + 2:
        case VK_F1 + 3:
        case VK_F1 + 4:
        case VK_F1 + 5:
            // F3 to F6 with any modifier go straight to the grid instead of being looked up in the
            // bindings; F1, F2 and F7 to F12 are looked up.
            if (m != 0)
                toGrid();
            else
                processShortcutsZarvoTracker(event);
            return;
        default:
            if (k >= VK_F1 + 6 && k <= VK_F12) {
                processShortcutsZarvoTracker(event);
                return;
            }
            tail();
            return;
        }
    }
    if (event->getID() == evKeyRelease) {
        const kw_uint16 k = event->getKey().keyCode;
        if (k == VK_SHIFT || k == VK_CONTROL || k == VK_ALT) {
            if (!modal)
                toGrid();
            return;
        }
        // The shared handler ends the note or the row play first, and in record mode the grid then
        // gets the release too.
        tail();
    }
}

// The main screen must be built before this runs, as the assertions demand. Bindings, record mode,
// lists, disk menu and grid are changed together, so a new part that depends on the mode has to be
// updated here as well.
void Tracker::switchEditMode(EditModes mode)
{
    KW_ASSERT(screen->getControlByID(ContainerMainOptions) != nullptr && "container");
    KW_ASSERT(screen->getControlByID(ContainerTitleLine) != nullptr && "container");
    if (mode == EditModeFastTracker) {
        currentKeyBindings = fasttrackerKeyBindings;
        // The layout always starts outside record mode, its buttons in the
        // normal colour.
        recorderLogic->setRecordMode(true);
        // Record mode was just forced on, so this toggle ends with it off and updates the buttons
        // on the way. Setting it to false directly would leave them out.
        eventKeyDownBinding_ToggleFT2Edit();
    } else {
        currentKeyBindings = ownKeyBindings;
        if (listBoxInstruments != nullptr)
            screen->setFocus(listBoxInstruments, false);
    }
    // The lists mark that they lack the focus, and the disk menu's file
    // list jumps to typed letters, only in the program's own layout.
    const bool show = mode == EditModeZarvoTracker;
    // Any of the lists may still be null, for instance before its part of the screen exists, and
    // is then skipped.
    for (KwListBox* list : {listBoxInstruments, listBoxSamples, listBoxOrders})
        if (list != nullptr)
            list->setDimUnfocusedSelection(show);
    KwControl* title = getContainerControl(ContainerTitleLine, ListSongTitle);
    if (title != nullptr)
        static_cast<KwListBox*>(title)->setDimUnfocusedSelection(show);
    if (sectionDiskMenu != nullptr) {
        sectionDiskMenu->setFileBrowserShowFocus(show);
        sectionDiskMenu->setCycleFilenames(show);
    }
    editMode = mode;
    // The grid is told the mode separately from `editMode`, so the two have to be set together.
    if (patternEditorControl != nullptr) {
        patternEditorControl->switchEditMode(mode);
        patternEditorControl->showFocus = show;
    }
}

void Tracker::selectNextOrder(bool wrap)
{
    if (listBoxOrders == nullptr)
        return;
    // With 12 orders and `wrap` set, index 11 leads to 0. Without `wrap`, the key is sent on at
    // the last entry too and the list decides what happens there.
    if (wrap && listBoxOrders->getSelectedIndex() == listBoxOrders->getNumItems() - 1) {
        setOrderListIndex(0);
        return;
    }
    // A key press made by hand lets the list move its selection as it does for a real Down key. It
    // goes directly to the list, so it does not pass through the shortcuts again.
    const KwKeyData key = {VK_DOWN, 0, 0};
    KwEvent event(evKeyPress, &key, sizeof(key));
    listBoxOrders->dispatchEvent(&event);
}

void Tracker::selectPreviousOrder(bool wrap)
{
    if (listBoxOrders == nullptr)
        return;
    // The mirror of `selectNextOrder`: with 12 orders, index 0 leads to 11.
    if (wrap && listBoxOrders->getSelectedIndex() == 0) {
        setOrderListIndex(listBoxOrders->getNumItems() - 1);
        return;
    }
    const KwKeyData key = {VK_UP, 0, 0};
    KwEvent event(evKeyPress, &key, sizeof(key));
    listBoxOrders->dispatchEvent(&event);
}

void Tracker::selectNextInstrument()
{
    if (listBoxInstruments == nullptr)
        return;
    // There is no wrap for instruments; the list gets the same made-up key press at either end.
    const KwKeyData key = {VK_DOWN, 0, 0};
    KwEvent event(evKeyPress, &key, sizeof(key));
    listBoxInstruments->dispatchEvent(&event);
}

void Tracker::selectPreviousInstrument()
{
    if (listBoxInstruments == nullptr)
        return;
    const KwKeyData key = {VK_UP, 0, 0};
    KwEvent event(evKeyPress, &key, sizeof(key));
    listBoxInstruments->dispatchEvent(&event);
}

// A negative volume means that none is given and passes through unchanged. Others are capped at
// 255 before the conversion, so 300 is treated as 255.
void Tracker::sendNoteDown(kw_int32 note, kw_int32 volume)
{
    // The volume is recorded with the note: in the column's own steps.
    if (volume >= 0)
        volume = static_cast<kw_int32>(PatternTools::normalizeVol(volume > 255 ? 255u : static_cast<kw_uint32>(volume)));
    if (inputControlListener != nullptr)
        inputControlListener->sendNote(note, volume);
}

void Tracker::sendNoteUp(kw_int32 note)
{
    // A release travels through the same call as a press, told apart by the bit above the low 16:
    // note 49 is sent as 65536 + 49 = 65585. The volume is -1 because a release carries none.
    if (inputControlListener != nullptr)
        inputControlListener->sendNote(note | 0x10000, -1);
}
