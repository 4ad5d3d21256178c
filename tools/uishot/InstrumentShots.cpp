// Pictures of the instruments section with a real song's instrument: the
// volume envelope with sustain and loop, the panning envelope, the piano in
// play mode (pressed and muted keys) and in edit mode, the envelope view's
// menu with its sub-menu, the scale dialog and the copy and swap boxes.

#include "InstrumentShots.h"

#include "ShotApplication.h"
#include "controls/KwContextMenu.h"
#include "controls/KwListBox.h"
#include "controls/KwMenu.h"
#include "document/FileTypes.h"
#include "document/ModuleEditor.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/PianoControl.h"
#include "instrument/SectionInstruments.h"
#include "module/XModule.h"
#include "shell/TrackerControlIDs.h"

#include <cstdio>

using uishot::Application;
using uishot::savePicture;

namespace {

using S = SectionInstruments;

// The instruments section of a song's instrument of several samples (the
// first one with most of them), its volume envelope with sustain and loop.
struct InstrumentApp : Application
{
    explicit InstrumentApp(const std::string& song) : Application(320, 240)
    {
        loaded = tracker->loadTypeFromFile(FileTypeSongAllModules, song.c_str());
        if (!loaded)
            return;
        click(ContainerMainOptions, ButtonInstrumentEditor);
        section = tracker->sectionInstruments;
        // The instrument whose map names the most samples and whose volume
        // envelope has three points or more; the first such.
        XModule* module = tracker->moduleEditor->getModule();
        kw_int32 best = 0, most = 0;
        for (kw_int32 i = 0; i < module->header.insnum; i++) {
            const ModuleEditor::EditorInstrument* info = tracker->moduleEditor->getInstrumentInfo(i);
            bool seen[256] = {};
            kw_int32 n = 0;
            for (kw_int32 k = 0; info != nullptr && k < 96; k++)
                if (!seen[info->noteToSlot[k]]) {
                    seen[info->noteToSlot[k]] = true;
                    n++;
                }
            choose(tracker->listBoxInstruments, i);
            const TEnvelope* e = tracker->getEnvelopeEditor()->getEnvelope();
            if (n > most && e != nullptr && e->num >= 3) {
                most = n;
                best = i;
            }
        }
        choose(tracker->listBoxInstruments, best);
        // A loop over the envelope's last two points, switched on as a user does.
        TEnvelope* e = tracker->getEnvelopeEditor()->getEnvelope();
        if (e != nullptr && e->num >= 2) {
            if ((e->type & 4) == 0)
                clickIn(S::CheckBoxLoop);
            while (tracker->getEnvelopeEditor()->getLoopStartPtIndex() < e->num - 2)
                clickIn(S::ButtonLoopStartPlus);
            while (tracker->getEnvelopeEditor()->getLoopEndPtIndex() < e->num - 1)
                clickIn(S::ButtonLoopEndPlus);
            if ((e->type & 2) == 0)
                clickIn(S::CheckBoxSustain);
            tracker->getEnvelopeEditor()->setSelectionIndex(1);
        }
    }

    void choose(KwListBox* list, kw_int32 index)
    {
        list->setSelectedIndex(index);
        KwEvent e(evSelectionChanged, &index, sizeof index);
        tracker->handleEvent(list, &e);
    }

    void clickIn(kw_int32 id) { clickAt(section->getSectionContainer()->getControlByID(id)); }

    void clickAt(const KwControl* c, bool right = false)
    {
        if (c == nullptr)
            return;
        const KwPoint p(c->getLocation().x + c->getSize().width / 2, c->getLocation().y + c->getSize().height / 2);
        clickAtPoint(p, right);
    }

    void clickAtPoint(const KwPoint& p, bool right = false)
    {
        KwEvent down(right ? evRightDown : evLeftDown, &p, sizeof(p));
        screen.raiseEvent(&down);
        KwEvent up(right ? evRightUp : evLeftUp, &p, sizeof(p));
        screen.raiseEvent(&up);
    }

    void move(const KwPoint& p)
    {
        KwEvent e(evMouseMove, &p, sizeof(p));
        screen.raiseEvent(&e);
    }

    bool shoot(const std::string& file)
    {
        screen.paint();
        return savePicture(device, file);
    }

    bool loaded = false;
    S* section = nullptr;
};

} // namespace

bool instrumentShots(const std::string& out, const std::string& song)
{
    if (song.empty())
        return true;
    bool ok = true;
    {
        InstrumentApp app(song);
        if (!app.loaded) {
            std::fprintf(stderr, "uishot: %s does not load\n", song.c_str());
            return false;
        }
        EnvelopeEditorControl* view = app.section->getEnvelopeEditorControl();
        // The mouse over the envelope shows its coordinates.
        app.move(KwPoint(view->getLocation().x + 60, view->getLocation().y + 20));
        ok = app.shoot(out + "/instruments-section.png") && ok;

        app.clickIn(S::ButtonEnvelopePanning);
        ok = app.shoot(out + "/instruments-section-panning.png") && ok;
        app.clickIn(S::ButtonEnvelopeVolume);

        // Play mode: three keys sound, one of them on a muted channel.
        PianoControl* piano = app.section->getPianoControl();
        piano->pressNote(48, true);
        piano->pressNote(52, true);
        piano->pressNote(55, true, true);
        ok = app.shoot(out + "/instruments-piano-play.png") && ok;
        for (kw_int32 n : {48, 52, 55})
            piano->pressNote(n, false);

        // Edit mode: every key labelled with its sample.
        app.clickIn(S::ButtonPianoEdit);
        ok = app.shoot(out + "/instruments-piano-edit.png") && ok;
        app.clickIn(S::ButtonPianoPlay);

        // The view's menu with its "Advanced" sub-menu open.
        const KwPoint inView(view->getLocation().x + 120, view->getLocation().y + 12);
        app.clickAtPoint(inView, true);
        // The pointer on "Advanced" (the seventh entry) opens the sub-menu.
        KwContextMenu* menu = view->getContextMenu();
        const kw_int32 entry = menu->getMenu()->getEntryHeight();
        app.move(KwPoint(menu->getLocation().x + 20, menu->getLocation().y + 4 + 6 * entry + entry / 2));
        ok = app.shoot(out + "/instruments-envelope-menu.png") && ok;
        app.screen.setContextMenuControl(nullptr, false);

        view->executeMenuCommand(EnvelopeEditorControl::MenuCommandScaleY);
        ok = app.shoot(out + "/instruments-scale-dialog.png") && ok;
        app.screen.setModalControl(nullptr, false);

        app.clickIn(S::ButtonCopy);
        ok = app.shoot(out + "/instruments-copy-box.png") && ok;
        app.screen.setModalControl(nullptr, false);
        app.clickIn(S::ButtonSwap);
        ok = app.shoot(out + "/instruments-swap-box.png") && ok;
        app.screen.setModalControl(nullptr, false);
    }
    return ok;
}
