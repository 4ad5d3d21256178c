// The answers of the application's boxes whose buttons report to the router:
// the copy and swap chooser of instruments and samples, the instrument remap
// box and the quit question; and how the chooser's lines follow its lists.

#include "shell/Tracker.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "document/ModuleEditor.h"
#include "instrument/SectionInstruments.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "playback/PlayerController.h"
#include "playback/SamplePlayer.h"
#include "sample/SectionSamples.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"

#include <cstdio>

namespace {

// The chooser's texts are built under the header's TextChooserInstrumentLine and
// TextChooserSampleLine and looked up here under these names, so the numbers in both places must
// agree.
enum
{
    BoxCopyChooser = 21000,
    BoxSwapChooser = 21001,
    TextInstrumentLine = 21107,
    TextSampleLine = 21108
};

// The values match TrackerChooserButtons, under which the buttons are built. 31003 to 31006 are
// also MessageBoxButtonUser1 to MessageBoxButtonUser4, so an id has a meaning only together with
// its box: 31003 copies or swaps an instrument in the chooser but remaps a track in the remap box.
enum ChooserButtons
{
    ButtonCopyInstrument = 31003,
    ButtonCopySample = 31004,
    ButtonCopyInstrumentAndStep = 31005,
    ButtonCopySampleAndStep = 31006,
    ButtonExchange = 31007,
    ButtonPlaySource = 31008,
    ButtonPlayTarget = 31009,
    ButtonAllocateSource = 31012,
    ButtonFreeSource = 31013,
    ButtonAllocateTarget = 31014,
    ButtonFreeTarget = 31015
};

// The note a preview plays without a samples section: C-4.
const kw_uint32 previewNote = 48;

// The lists and texts of the box on screen; each may be absent.
struct ChooserBox
{
    // Takes whatever control is modal at this moment, without owning it. If that is no container,
    // box is null and the lookups below answer null or 0 or do nothing.
    explicit ChooserBox(KwScreen* screen)
    {
        KwControl* modal = screen->getModalControl();
        box = modal != nullptr && modal->isContainer() ? static_cast<KwContainer*>(modal) : nullptr;
    }

    KwListBox* list(kw_int32 id) const
    {
        KwControl* c = box != nullptr ? box->getControlByID(id) : nullptr;
        return c != nullptr && c->isListBox() ? static_cast<KwListBox*>(c) : nullptr;
    }

    // An absent list counts as row 0. A caller that must tell absence from row 0 has to ask list()
    // instead.
    kw_int32 selection(kw_int32 id) const
    {
        KwListBox* l = list(id);
        return l != nullptr ? l->getSelectedIndex() : 0;
    }

    // The format must take two integers, and the id must belong to a static text, because the cast
    // is not checked the way list() checks its own.
    void setText(kw_int32 id, const char* format, kw_int32 a, kw_int32 b) const
    {
        KwControl* c = box != nullptr ? box->getControlByID(id) : nullptr;
        if (c == nullptr)
            return;
        char text[64];
        std::snprintf(text, sizeof text, format, a, b);
        static_cast<KwStaticText*>(c)->setText(text);
    }

    void stepDown(kw_int32 id) const
    {
        if (KwListBox* l = list(id))
            l->setSelectedIndex(l->getSelectedIndex() + 1, false, true);
    }

    KwContainer* box;
};

} // namespace

// Answers true when the question is settled and false when something has to stay on screen: the
// chooser after a handled button, the message that follows a remap, or the error box of a failed
// write.
bool Tracker::messageBoxEventListener(kw_int32 boxId, kw_int32 buttonId)
{
    switch (boxId) {
    case BoxCopyChooser:
    // The handler's true means the chooser did its work and goes on, hence the negation. Cancel
    // reaches the handler's default, which answers false, and so settles the box.
    case BoxSwapChooser: return !swapAndCopyHandler(boxId, buttonId);
    case MessageBoxRemap: {
        if (buttonId < MessageBoxButtonUser1 || buttonId > MessageBoxButtonUser4)
            return true;
        const ChooserBox chooser(screen);
        // Rows count from 0 and instruments from 1: row 4 stands for instrument 5.
        const kw_int32 from = chooser.selection(ListChooserSourceInstruments) + 1;
        const kw_int32 to = chooser.selection(ListChooserTargetInstruments) + 1;
        kw_int32 count = 0;
        if (buttonId == MessageBoxButtonUser3) {
            count = moduleEditor->insRemapSong(from, to);
        } else {
            PatternEditor* editor = getPatternEditor();
            switch (buttonId) {
            case MessageBoxButtonUser1: count = editor->insRemapTrack(from, to); break;
            case MessageBoxButtonUser2: count = editor->insRemapPattern(from, to); break;
            // The range check above leaves only MessageBoxButtonUser4 for this case.
            default: count = editor->insRemapSelection(from, to); break;
            }
        }
        char text[64];
        std::snprintf(text, sizeof text, "%i Instruments have been remapped", count);
        showMessageBox(MessageBoxError, text, MessageBoxOkay, true);
        screen->paint(true, false);
        return false;
    }
    case MessageBoxQuit:
        if (buttonId == MessageBoxButtonYes)
            handleQuit();
        return true;
    // For a button other than Yes the left side is already true, so || skips the write.
    case MessageBoxOverwriteSong:
        // A failed write has put its error box in the question's place.
        return buttonId != MessageBoxButtonYes || writeCurrentModuleToStoredPath();
    default: return true;
    }
}

// Serves both chooser boxes; boxId decides between copying and swapping. Actions that change
// instruments or samples break out to the shared refresh at the end, while exchange and preview
// return early because they change no song data. False means that the button is no action of the
// chooser.
bool Tracker::swapAndCopyHandler(kw_int32 boxId, kw_int32 buttonId)
{
    const ChooserBox chooser(screen);
    // The chooser has module lists when it was built with more than one tab open. Without them, or
    // for a tab that yields no editor, a side falls back to the current document.
    ModuleEditor* src = chooser.list(ListChooserSourceModules) != nullptr
                            ? tabManager->getModuleEditorFromTabIndex(chooser.selection(ListChooserSourceModules))
                            : moduleEditor;
    ModuleEditor* dst = chooser.list(ListChooserTargetModules) != nullptr
                            ? tabManager->getModuleEditorFromTabIndex(chooser.selection(ListChooserTargetModules))
                            : moduleEditor;
    if (src == nullptr)
        src = moduleEditor;
    if (dst == nullptr)
        dst = moduleEditor;
    // The rows are read before anything steps or refills the lists, so the action works on what
    // was selected when the button was pressed.
    const kw_int32 srcIns = chooser.selection(ListChooserSourceInstruments);
    const kw_int32 dstIns = chooser.selection(ListChooserTargetInstruments);
    const kw_int32 srcSmp = chooser.selection(ListChooserSourceSamples);
    const kw_int32 dstSmp = chooser.selection(ListChooserTargetSamples);
    const bool copying = boxId == BoxCopyChooser;

    switch (buttonId) {
    case ButtonCopyInstrument:
    case ButtonCopyInstrumentAndStep:
        KW_ASSERT(boxId == BoxCopyChooser || boxId == BoxSwapChooser);
        // The target's document and row come first in these calls and the source's second; turning
        // them round would reverse the copy.
        if (copying)
            ModuleEditor::copyInstrument(*dst, dstIns, *src, srcIns);
        else
            ModuleEditor::swapInstruments(*dst, dstIns, *src, srcIns);
        // Both lists move on, so repeated presses work through a run: row 3 to row 8, then row 4
        // to row 9.
        if (buttonId == ButtonCopyInstrumentAndStep) {
            chooser.stepDown(ListChooserTargetInstruments);
            chooser.stepDown(ListChooserSourceInstruments);
        }
        break;
    case ButtonCopySample:
    case ButtonCopySampleAndStep:
        KW_ASSERT(boxId == BoxCopyChooser || boxId == BoxSwapChooser);
        if (copying)
            ModuleEditor::copySample(*dst, dstIns, dstSmp, *src, srcIns, srcSmp);
        else
            ModuleEditor::swapSamples(*dst, dstIns, dstSmp, *src, srcIns, srcSmp);
        // The instrument rows stay where they are; the step is from sample to sample within the
        // same two instruments.
        if (buttonId == ButtonCopySampleAndStep) {
            chooser.stepDown(ListChooserTargetSamples);
            chooser.stepDown(ListChooserSourceSamples);
        }
        break;
    case ButtonAllocateSource: src->allocateInstrument(); break;
    case ButtonFreeSource: src->freeInstrument(); break;
    case ButtonAllocateTarget: dst->allocateInstrument(); break;
    case ButtonFreeTarget: dst->freeInstrument(); break;
    case ButtonExchange: {
        KwListBox* srcModules = chooser.list(ListChooserSourceModules);
        KwListBox* dstModules = chooser.list(ListChooserTargetModules);
        if (srcModules == nullptr || dstModules == nullptr)
            return true;
        // With module, instrument and sample rows 0, 4, 2 on the source side and 1, 7, 0 on the
        // target side, the source ends at 1, 7, 0 and the target at 0, 4, 2.
        const kw_int32 modules[2] = {srcModules->getSelectedIndex(), dstModules->getSelectedIndex()};
        const kw_int32 instruments[2] = {srcIns, dstIns};
        const kw_int32 samples[2] = {srcSmp, dstSmp};
        // Modules go first, then instruments, then samples, because the contents of each list
        // depend on the row chosen in the one before.
        srcModules->setSelectedIndex(modules[1], false, true);
        dstModules->setSelectedIndex(modules[0], false, true);
        updateInstrumentChooser(false);
        chooser.list(ListChooserSourceInstruments)->setSelectedIndex(instruments[1], false, true);
        chooser.list(ListChooserTargetInstruments)->setSelectedIndex(instruments[0], false, true);
        chooser.list(ListChooserSourceSamples)->setSelectedIndex(samples[1], false, true);
        chooser.list(ListChooserTargetSamples)->setSelectedIndex(samples[0], false, true);
        updateInstrumentChooser(true);
        screen->paint(true, false);
        return true;
    }
    case ButtonPlaySource:
    case ButtonPlayTarget: {
        // The preview plays from its side's own document, which need not be the one being edited.
        ModuleEditor* document = buttonId == ButtonPlaySource ? src : dst;
        const kw_int32 instrument = buttonId == ButtonPlaySource ? srcIns : dstIns;
        const kw_int32 slot = buttonId == ButtonPlaySource ? srcSmp : dstSmp;
        // At the note the samples section previews with.
        const kw_uint32 note =
            sectionSamples != nullptr ? static_cast<kw_uint32>(sectionSamples->getPlayNote()) : previewNote;
        SamplePlayer(*document, *playerController).playSample(instrument, slot, note);
        return true;
    }
    default: return false;
    }

    updateInstrumentChooser(false);
    // The stepped lists bring their sample lists and lines along.
    if (buttonId == ButtonCopyInstrumentAndStep) {
        // Each side has its own sample list to refill, so a stepped instrument needs one call per
        // side.
        handleChooserSelectionChanged(ListChooserTargetInstruments);
        handleChooserSelectionChanged(ListChooserSourceInstruments);
    } else if (buttonId == ButtonCopySampleAndStep) {
        // One call is enough: the sample line is written from both rows, and a stepped sample
        // leaves the contents of the lists alone.
        handleChooserSelectionChanged(ListChooserTargetSamples);
    }
    // An instrument or sample of the song changed under the views (a swap
    // changes the source too); the documents dropped the undo steps of what
    // they replaced.
    const kw_int32 selected = listBoxInstruments != nullptr ? listBoxInstruments->getSelectedIndex() : -1;
    refreshAfterSampleLoad();
    // Freeing the selected (last) instrument moves the main list.
    if (listBoxInstruments != nullptr && listBoxInstruments->getSelectedIndex() != selected) {
        refreshAfterInstrumentLoad();
        selectInstrument(listBoxInstruments->getSelectedIndex() + 1);
    }
    // The action is already carried out and leaving the box takes nothing back, so the button says
    // Done from here on.
    if (chooser.box != nullptr)
        if (KwControl* cancel = chooser.box->getControlByID(MessageBoxButtonCancel))
            static_cast<KwButton*>(cancel)->setText("Done");
    screen->paint(true, false);
    return true;
}

// Brings the dependent controls up to date after a row changed. Dependence runs from module to
// instrument to sample: a new module refills the two lists below it, a new instrument refills the
// samples, and a new sample changes just its text line. An unknown list returns without a repaint.
void Tracker::handleChooserSelectionChanged(kw_int32 listId)
{
    const ChooserBox chooser(screen);
    if (chooser.box == nullptr)
        return;
    const kw_int32 boxId = chooser.box->getID();
    auto documentOf = [&](kw_int32 modulesList) {
        KwListBox* modules = chooser.list(modulesList);
        ModuleEditor* document =
            modules != nullptr ? tabManager->getModuleEditorFromTabIndex(modules->getSelectedIndex()) : nullptr;
        return document != nullptr ? document : moduleEditor;
    };
    // Instruments are shown from 1 and in hexadecimal: rows 9 and 15 give "Copy ins. a to 10".
    auto instrumentLine = [&]() {
        const kw_int32 a = chooser.selection(ListChooserSourceInstruments) + 1;
        const kw_int32 b = chooser.selection(ListChooserTargetInstruments) + 1;
        switch (boxId) {
        case BoxCopyChooser: chooser.setText(TextInstrumentLine, "Copy ins. %x to %x", a, b); break;
        case BoxSwapChooser: chooser.setText(TextInstrumentLine, "Swap ins. %x with %x", a, b); break;
        case MessageBoxRemap: updateRemapCaption(); break;
        default: break;
        }
    };
    // A box without this sample list is left alone, so the instrument case can serve boxes with
    // and without samples.
    auto refillSamples = [&](kw_int32 samplesList, kw_int32 instrumentsList, kw_int32 modulesList) {
        KwListBox* samples = chooser.list(samplesList);
        if (samples == nullptr)
            return;
        samples->clear();
        fillSampleListBox(samples, chooser.selection(instrumentsList), documentOf(modulesList));
    };

    switch (listId) {
    case ListChooserSourceInstruments:
    case ListChooserTargetInstruments: {
        const bool source = listId == ListChooserSourceInstruments;
        refillSamples(source ? ListChooserSourceSamples : ListChooserTargetSamples, listId,
                      source ? ListChooserSourceModules : ListChooserTargetModules);
        instrumentLine();
        break;
    }
    case ListChooserSourceSamples:
    case ListChooserTargetSamples: {
        // Samples are shown from 0, so the rows are used without adding 1.
        const kw_int32 a = chooser.selection(ListChooserSourceSamples);
        const kw_int32 b = chooser.selection(ListChooserTargetSamples);
        if (boxId == BoxCopyChooser)
            chooser.setText(TextSampleLine, "Copy smp. %x to %x", a, b);
        else if (boxId == BoxSwapChooser)
            chooser.setText(TextSampleLine, "Swap smp. %x with %x", a, b);
        break;
    }
    case ListChooserSourceModules:
    case ListChooserTargetModules: {
        const bool source = listId == ListChooserSourceModules;
        const kw_int32 instrumentsList = source ? ListChooserSourceInstruments : ListChooserTargetInstruments;
        if (KwListBox* instruments = chooser.list(instrumentsList)) {
            instruments->clear();
            fillInstrumentListBox(instruments, documentOf(listId));
        }
        // Has to follow the refill of the instruments, because the samples are taken from the
        // instrument row selected by then.
        refillSamples(source ? ListChooserSourceSamples : ListChooserTargetSamples, instrumentsList, listId);
        if (boxId == BoxCopyChooser || boxId == BoxSwapChooser)
            instrumentLine();
        break;
    }
    default: return;
    }
    screen->paintControl(chooser.box, true);
}
