/*
 * Builds each picture of the pattern grid from a fresh scene, so a selection, mute, mode or open
 * dialog from one picture cannot reach the next. A scene puts a song or a written pattern into its
 * own application, gives the grid the focus and places the cursor. The block in gridShots then
 * drives the grid, a tool or a button, and the scene paints the screen and saves the device's
 * pixels. A picture that fails does not stop the later ones, it only turns the final result false.
 */
#include "GridShots.h"

#include "ShotApplication.h"
#include "config/TrackerConfig.h"
#include "document/ModuleEditor.h"
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "pattern/ToolInvokeHelper.h"
#include "shell/TrackerControlIDs.h"

namespace {

using uishot::Application;
using uishot::savePicture;

// A song dropped on the window, or a pattern written here.
void fillSong(Application& app, const std::string& song)
{
    if (!song.empty()) {
        app.drop(song);
        // A modal panel still up after the drop counts as a failed load: it is taken down and the
        // written pattern is used instead.
        if (app.screen.getModalControl() == nullptr)
            return;
        app.screen.setModalControl(nullptr, false);
    }
    PatternEditor* editor = app.tracker->getPatternEditor();
    TXMPattern* p = editor->getPattern();
    const kw_int32 cell = static_cast<kw_int32>(p->getCellSize());
    static const kw_uint8 notes[] = {49, 0, 53, 0, 56, 0, 61, 121};
    for (kw_int32 row = 0; row < p->rows; row++)
        for (kw_int32 ch = 0; ch < 4 && ch < p->channum; ch++) {
            // Cells lie row by row, with the channels of a row side by side: with 4 channels, row
            // 2 of channel index 1 is cell 9.
            kw_uint8* c = p->patdata + cell * (row * p->channum + ch);
            // Each channel starts two steps further into the table, so row 0 would get 49, 53, 56
            // and 61. The modulo 3 test below then leaves gaps, in row 0 at channel index 1.
            const kw_uint8 note = notes[(row + 2 * ch) % 8];
            if (note == 0 || (row + ch) % 3 == 1)
                continue;
            // Channels are set twelve notes apart: 49 becomes 37 in the first and 61 becomes 85 in
            // the fourth. The value 121 must not be shifted and takes instrument 0.
            c[0] = static_cast<kw_uint8>(note == 121 ? 121 : note + 12 * ch - 12);
            c[1] = note == 121 ? 0 : static_cast<kw_uint8>(ch + 1);
            if (row % 4 == 0) {
                c[2] = Effects::SetVolume;
                // Falls by 12 from one volume row to the next: 255 at row 0, 3 at row 84. From row
                // 88 on the cast wraps, giving 247 there.
                c[3] = static_cast<kw_uint8>(255 - row * 3);
            }
            if (row % 8 == 2) {
                c[4] = Effects::PortamentoUp;
                c[5] = 0x08;
            }
        }
}

// The main screen with the grid holding the focus in the own mode.
struct GridScene
{
    GridScene(const std::string& song) : app(320, 240)
    {
        // The song goes in first, so the pointers and the cursor below are taken after a drop has
        // done its work.
        fillSong(app, song);
        grid = app.tracker->patternEditorControl;
        editor = app.tracker->getPatternEditor();
        app.screen.setFocus(grid, false);
        editor->setCursor(PatternEditorTools::Position{1, 6, 0});
        grid->assureCursorVisible(true, true);
    }
    bool save(const std::string& file)
    {
        // The picture comes from the device's pixels, so changes show only once the screen has
        // been painted.
        app.screen.paint();
        return savePicture(app.device, file);
    }

    Application app;
    PatternEditorControl* grid;
    PatternEditor* editor;
};

} // namespace

bool gridShots(const std::string& out, const std::string& song)
{
    // Every save stands to the left of "&& ok", otherwise an earlier failure would skip it.
    bool ok = true;
    {
        // Own mode: a block selected, channel 3 muted, both row highlights.
        GridScene s(song);
        s.grid->highlightRow1 = s.grid->highlightRow2 = true;
        s.editor->setSelectionStart(PatternEditorTools::Position{0, 4, 3});
        s.editor->setSelectionEnd(PatternEditorTools::Position{1, 9, 5});
        // Channels count from zero here: index 2 is channel 3, and the 1 passed to invokeMenu is
        // channel 2.
        s.grid->muteChannels[2] = 1;
        ok = s.save(out + "/pattern-grid.png") && ok;

        // Its context menu on the heading of channel 2.
        s.grid->invokeMenu(1, KwPoint(90, 20));
        ok = s.save(out + "/pattern-grid-menu.png") && ok;
        s.app.screen.setContextMenuControl(nullptr, false);
    }
    {
        // The Fasttracker II layout while recording.
        GridScene s(song);
        s.app.tracker->switchEditMode(EditModeFastTracker);
        // The scene set the focus before the mode switch. Setting it again keeps the picture
        // independent of what the switch does to it.
        s.app.screen.setFocus(s.grid, false);
        s.grid->setRecordMode(true);
        ok = s.save(out + "/pattern-grid-ft2-recording.png") && ok;
    }
    {
        // The warning before a transpose erases notes.
        GridScene s(song);
        PatternEditorTools::TransposeParameters up = {96, 0, 255, 1, 96, 48};
        s.grid->noteTransposePattern(up);
        ok = s.save(out + "/pattern-transpose-warning.png") && ok;
    }
    {
        GridScene s(song);
        s.app.tracker->toolInvokeHelper->invokeTool(ToolInvokeHelper::ToolTypeSelectionVolumeScale, -1);
        ok = s.save(out + "/pattern-volume-scale.png") && ok;
    }
    {
        GridScene s(song);
        s.app.tracker->toolInvokeHelper->invokeTool(ToolInvokeHelper::ToolTypeQuickChooseInstrument,
                                                   static_cast<kw_int16>(VK_NUMPAD0 + 1));
        ok = s.save(out + "/pattern-quick-chooser.png") && ok;
    }
    {
        GridScene s(song);
        s.app.click(ContainerMainOptions, ButtonTranspose);
        ok = s.save(out + "/pattern-transpose-panel.png") && ok;
    }
    {
        GridScene s(song);
        s.app.click(ContainerMainOptions, ButtonAdvancedEdit);
        ok = s.save(out + "/pattern-advanced-edit-panel.png") && ok;
    }
    return ok;
}
