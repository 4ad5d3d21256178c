// The samples section for the documentation: a real recording (one of the
// speaker-test voices of alsa-utils when installed, else a made chord) with
// a selection, a loop and three play marks, then the selection shown, then
// draw mode with decimal offsets; the waveform's menu with each of its
// sub-menus; and every tool dialog the menu opens.

#include "SampleShots.h"

#include "ShotApplication.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "document/FileTypes.h"
#include "document/ModuleEditor.h"
#include "sample/FilterParameters.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"

#include <cmath>
#include <sys/stat.h>

using uishot::Application;
using uishot::savePicture;

namespace {

typedef SampleEditorControl W;

const char* const recording = "/usr/share/sounds/alsa/Front_Center.wav";

// The samples section open on the recording (or a made chord), its
// loop around the middle and a selection over the first word.
SampleEditorControl* openSection(Application& app)
{
    struct stat st;
    bool loaded = false;
    // Loading is tried only when the file exists. If either step fails, loaded stays false and the
    // chord is made below.
    if (stat(recording, &st) == 0)
        loaded = app.tracker->loadTypeFromFile(FileTypeSampleAllSamples, KwString(recording), false, false);
    app.tracker->eventKeyDownBinding_InvokeSectionSamples();
    SampleEditorControl* w = app.tracker->sectionSamples->getSampleEditorControl(true);
    SampleEditor* editor = app.tracker->getSampleEditor();
    if (!loaded) {
        // Parameter 0 is the length and must match the 30000 steps of the loop that fills the new
        // sample.
        FilterParameters size(2);
        size.setInt(0, 30000);
        size.setInt(1, 16);
        editor->tool_newSample(&size);
        for (kw_int32 i = 0; i < 30000; i++) {
            const float t = static_cast<float>(i);
            // Fades the chord from 1 to about 0.37 at sample 12000 and about 0.08 at the end.
            const float envelope = std::exp(-t / 12000.0f);
            // The three sines have frequencies in the ratio 1 : 1.26 : 1.5, close to a major
            // chord. At 0.3 each, their sum cannot exceed 0.9, which leaves room below full scale.
            editor->setFloatSampleInWaveform(
                i, envelope * 0.3f * (std::sin(t * 0.03f) + std::sin(t * 0.0378f) + std::sin(t * 0.045f)));
        }
    }
    TXMSample* s = editor->getSample();
    // Without sample data there is nothing to place a loop, selection or marks on, so the control
    // is returned as it is and the pictures show an empty section.
    if (s == nullptr || s->samplen == 0)
        return w;
    // Everything below is a fraction of the length, so it fits a recording of any size. For the
    // 30000 samples of the chord the loop runs from 12000 to 18000, the selection from 3000 to
    // 7500, and the marks stand at 4285, 15000 and 24000.
    const kw_int32 length = static_cast<kw_int32>(s->samplen);
    editor->setLoopType(1);
    editor->setRepeatStart(length * 2 / 5);
    editor->setRepeatEnd(length * 3 / 5);
    editor->setSelection(length / 10, length / 4);
    w->showAll();
    W::ShowMark* marks = w->getShowMarks();
    const kw_int32 positions[3][2] = {{length / 7, 0}, {length / 2, 128}, {length * 4 / 5, 255}};
    // Writes straight into the control's own marks, which must have room for three. The refresh
    // after the loop comes last so that it follows all the changes.
    for (int i = 0; i < 3; i++) {
        marks[i].pos = positions[i][0];
        marks[i].intensity = 200;
        marks[i].panning = positions[i][1];
    }
    app.tracker->sectionSamples->refresh(false);
    return w;
}

// Sends both press and release through the screen, so the event takes the same route as a real
// click and reaches whatever lies at that point.
void rightClick(Application& app, const KwPoint& p)
{
    KwEvent down(evRightDown, &p, sizeof(p));
    app.screen.raiseEvent(&down);
    KwEvent up(evRightUp, &p, sizeof(p));
    app.screen.raiseEvent(&up);
}

// The pointer over the entry of the main menu that holds the sub-menu.
void hoverSubMenu(Application& app, KwContextMenu* menu, KwContextMenu* sub)
{
    // The entry is found by its sub-menu pointer, so reordering the menu does not break the
    // pictures. If no entry matches, no event is sent and the menu stays as it was.
    const KwMenu* m = menu->getMenu();
    for (kw_int32 i = 0; i < m->getEntries().size(); i++) {
        if (m->getEntries().get(i)->subMenu != sub)
            continue;
        // Aims at the middle of the entry, taking all entries as equally high below a 4 pixel
        // edge: with a height of 10, entry 2 is met 29 pixels below the menu's top.
        const KwPoint p(menu->getLocation().x + 20,
                        menu->getLocation().y + 4 + i * m->getEntryHeight() + m->getEntryHeight() / 2);
        KwEvent move(evMouseMove, &p, sizeof(p));
        app.screen.raiseEvent(&move);
        return;
    }
}

// All the pictures here come from one application, so each step starts from the state the last one
// left and the order matters.
bool sectionAndMenus(const std::string& out)
{
    Application app(320, 240);
    SampleEditorControl* w = openSection(app);
    app.screen.paint();
    bool ok = savePicture(app.device, out + "/samples-section.png");

    const KwPoint p(w->getLocation().x + 200, w->getLocation().y + 30);
    // The menu has to be open before the loop below, which reads its location to aim the pointer.
    rightClick(app, p);
    app.screen.paint();
    ok = savePicture(app.device, out + "/samples-menu.png") && ok;
    const struct
    {
        KwContextMenu* sub;
        const char* file;
    } subs[] = {{w->getSubMenuAdvanced(), "samples-menu-advanced.png"},
                {w->getSubMenuProtracker(), "samples-menu-protracker.png"},
                {w->getSubMenuGenerators(), "samples-menu-generators.png"}};
    for (const auto& s : subs) {
        // The main menu stays open through the three rounds, and only the pointer moves from one
        // entry to the next.
        hoverSubMenu(app, w->getContextMenu(), s.sub);
        app.screen.paint();
        ok = savePicture(app.device, out + "/" + s.file) && ok;
    }
    // Takes the menu off the screen so that it does not cover the section in the remaining
    // pictures.
    app.screen.setContextMenuControl(nullptr, true);

    // "Show rng": the selection fills the view.
    app.click(SectionSamples::ContainerView, SectionSamples::ButtonShowRange);
    app.screen.paint();
    ok = savePicture(app.device, out + "/samples-section-range.png") && ok;
    // Undoes the zoom, so the draw mode picture shows the whole sample again.
    app.click(SectionSamples::ContainerView, SectionSamples::ButtonShowAll);

    // Draw mode and the decimal offsets.
    app.tracker->sectionSamples->setOffsetFormat(1);
    // Replaces the range set by openSection, which would otherwise still be marked in the draw
    // mode picture.
    w->getSampleEditor()->setSelection(-1, -1);
    app.click(SectionSamples::ContainerCropVolDraw, SectionSamples::ButtonDraw);
    app.tracker->sectionSamples->refresh(false);
    app.screen.paint();
    return savePicture(app.device, out + "/samples-section-draw-decimal.png") && ok;
}

// One application and one sample serve all the dialogs. Each command is run directly on the
// control, without going through the menu, and its dialog is photographed but not confirmed.
bool toolDialogs(const std::string& out)
{
    const struct
    {
        kw_int32 command;
        const char* file;
    } dialogs[] = {
        {W::MenuCommandIDNew, "samples-dialog-new.png"},
        {W::MenuCommandIDVolumeBoost, "samples-dialog-volume.png"},
        {W::MenuCommandIDVolumeFade, "samples-dialog-fade.png"},
        {W::MenuCommandIDDCOffset, "samples-dialog-dc-offset.png"},
        {W::MenuCommandIDResample, "samples-dialog-resample.png"},
        {W::MenuCommandIDEQ3Band, "samples-dialog-eq3.png"},
        {W::MenuCommandIDEQ10Band, "samples-dialog-eq10.png"},
        {W::MenuCommandIDGenerateSilence, "samples-dialog-silence.png"},
        {W::MenuCommandIDGenerateNoise, "samples-dialog-noise.png"},
        {W::MenuCommandIDGenerateSine, "samples-dialog-sine.png"},
        {W::MenuCommandIDGenerateSquare, "samples-dialog-square.png"},
        {W::MenuCommandIDGenerateTriangle, "samples-dialog-triangle.png"},
        {W::MenuCommandIDGenerateSawtooth, "samples-dialog-sawtooth.png"},
    };
    Application app(320, 240);
    SampleEditorControl* w = openSection(app);
    bool ok = true;
    for (const auto& d : dialogs) {
        w->executeMenuCommand(d.command);
        // A command that brings up no dialog makes the result false, but the remaining dialogs are
        // still photographed.
        if (w->getToolDialog() == nullptr) {
            std::fprintf(stderr, "uishot: no dialog for command %d\n", d.command);
            ok = false;
            continue;
        }
        app.screen.paint();
        ok = savePicture(app.device, out + "/" + d.file) && ok;
        // Closes the dialog before the next command, so that two never overlap in a picture. The
        // check covers a tool dialog that is not the screen's modal control.
        if (app.screen.getModalControl() != nullptr)
            app.screen.setModalControl(nullptr, true);
    }
    return ok;
}

} // namespace

bool sampleShots(const std::string& out)
{
    // Must come before the first Application is made. The final 0 keeps a driver already chosen in
    // the environment, and otherwise SDL's dummy driver lets this run without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The tool dialogs are skipped when a section or menu picture has failed.
    return sectionAndMenus(out) && toolDialogs(out);
}
