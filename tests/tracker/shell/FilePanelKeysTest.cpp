// The keys of the file panels as the keys page tells them, pressed in the
// running program: while a panel is up, keys go to its file list until the
// name field is clicked, and to the list again after a button; Return in
// the field ends the editing and only a second Return saves; Escape undoes
// an edit, then cancels; a refused name's message closes with either. The
// disk menu's name field ends its edit the same way, but saves only by its
// button.

#include "controls/KwListBox.h"
#include "controls/KwListBoxFileBrowser.h"
#include "dialogs/DialogFileSelector.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwPathEntry.h"
#include "disk/SectionDiskMenu.h"
#include "panels/KwModalDialog.h"
#include "playback/PlayerController.h"
#include "shell/TrackerControlIDs.h"
#include "support/ControlsTestSupport.h"
#include "support/FileFixtures.h"
#include "support/TrackerInTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <unistd.h>

using namespace zt_test;

namespace {

// The user at a file panel: one step (keys, a click) per turn of the
// panel's own event loop; the panel then answers or waits for the next.
class PanelSteps
{
public:
    typedef std::function<void(DialogFileSelector&)> Step;

    PanelSteps() { KwSetModalLoopStep(turn, this); }
    ~PanelSteps() { KwSetModalLoopStep(nullptr, nullptr); }

    PanelSteps(const PanelSteps&) = delete;
    PanelSteps& operator=(const PanelSteps&) = delete;

    PanelSteps& then(Step step)
    {
        steps.push_back(std::move(step));
        return *this;
    }

    size_t left() const { return steps.size(); }
    // Turns with no step left: the panel was still waiting (a Cancel ended it).
    int waitedOn = 0;

private:
    static bool turn(KwScreen*, KwDialogBase* dialog, void* context)
    {
        PanelSteps& self = *static_cast<PanelSteps*>(context);
        if (self.steps.empty()) {
            self.waitedOn++;
            return false;
        }
        const Step step = self.steps.front();
        self.steps.pop_front();
        step(*static_cast<DialogFileSelector*>(dialog));
        return true;
    }

    std::deque<Step> steps;
};

class FilePanelKeys : public TrackerInTree
{
protected:
    void SetUp() override
    {
        TrackerInTree::SetUp();
        writeSong(path("song.xm"), ModuleEditor::ModSaveTypeXM, "Own song");
        writeSong(path("other.xm"), ModuleEditor::ModSaveTypeXM, "Other song");
        writeSong(path("tune.xm"), ModuleEditor::ModSaveTypeXM, "Tune", 6);
        makeDir("sub");
        writeSong(path("sub/inner.xm"), ModuleEditor::ModSaveTypeXM, "Inner", 8);
        // The Open panel lists the folder the program stands in.
        ASSERT_EQ(chdir(root.c_str()), 0);
    }

    void key(kw_uint16 keyCode, kw_uint32 modifiers = 0)
    {
        setKeyModifier(static_cast<KeyModifiers>(modifiers));
        rig->input.key(keyCode, 0, 0);
        clearKeyModifier(static_cast<KeyModifiers>(modifiers));
    }

    // The song's own file loaded: Save As then opens the panel in its folder.
    void loadOwnSong()
    {
        rig->drop(path("song.xm"));
        ASSERT_EQ(title(), "ZarvoTracker - song.xm");
    }

    std::string title() const { return rig->device.lastTitle.getStrBuffer(); }

    static std::string nameField(DialogFileSelector& panel) { return panel.getNameField()->getItem(0)->getStrBuffer(); }

    static std::string selected(DialogFileSelector& panel)
    {
        KwListBoxFileBrowser* list = panel.getFileList();
        const KwPathEntry* entry = list->getPathEntry(list->getSelectedIndex());
        return entry != nullptr ? entry->getName().getStrBuffer() : "";
    }

    static std::string folder(DialogFileSelector& panel)
    {
        return panel.getFileList()->getCurrentPathAsString().getStrBuffer();
    }

    // A click into a name field, its text deleted and `text` typed.
    void retype(KwListBox* field, const std::string& text)
    {
        rig->click(field);
        ASSERT_TRUE(field->isEditing());
        rig->input.key(VK_END, 0, 0);
        for (kw_uint32 n = field->getItem(0)->length(); n > 0; n--)
            rig->input.key(VK_BACK, 0, 0);
        typeText(rig->input, text);
    }
};

// The Save panel: a letter typed at once picks a file of the list, whose
// name the field takes; after a click into the field the typing is the
// name's; Return ends the editing with nothing written, the second Return
// saves under the typed name.
TEST_F(FilePanelKeys, SavePanelTypingGoesToTheListUntilTheFieldIsClickedAndTheSecondReturnSaves)
{
    loadOwnSong();
    PanelSteps panel;
    panel
        .then([&](DialogFileSelector& p) {
            EXPECT_EQ(nameField(p), "song.xm") << "the song's own name is proposed";
            EXPECT_FALSE(p.getNameField()->isEditing());
            typeText(rig->input, "t");
            EXPECT_EQ(selected(p), "tune.xm") << "a letter picks the list's next entry that begins with it";
            EXPECT_EQ(nameField(p), "tune.xm") << "the field takes the picked file's name";
            EXPECT_FALSE(p.getNameField()->isEditing());
            rig->input.key(VK_UP, 0, 0);
            EXPECT_EQ(selected(p), "song.xm") << "Up moves through the list";
            EXPECT_EQ(nameField(p), "song.xm");
        })
        .then([&](DialogFileSelector& p) {
            retype(p.getNameField(), "fresh.xm");
            EXPECT_EQ(nameField(p), "fresh.xm");
            EXPECT_EQ(selected(p), "song.xm") << "the typing went to the field alone";
        })
        .then([&](DialogFileSelector& p) {
            rig->input.key(VK_RETURN, 0, 0);
            EXPECT_FALSE(p.getNameField()->isEditing()) << "Return ends the editing";
            EXPECT_TRUE(p.isShown()) << "and leaves the panel up";
            EXPECT_EQ(nameField(p), "fresh.xm");
            EXPECT_FALSE(pathExists(path("fresh.xm"))) << "the first Return saves nothing";
        })
        .then([&](DialogFileSelector&) { rig->input.key(VK_RETURN, 0, 0); });
    key('S', ModCtrl | ModShift);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_EQ(panel.waitedOn, 0) << "the second Return did not answer the panel";
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_TRUE(pathExists(path("fresh.xm"))) << "the second Return saves";
    EXPECT_EQ(title(), "ZarvoTracker - fresh.xm");
}

// Escape during the editing puts the name back as it was and leaves the
// panel up; Escape then cancels: nothing is written.
TEST_F(FilePanelKeys, SavePanelEscapeUndoesTheEditThenCancels)
{
    loadOwnSong();
    const std::vector<std::string> before = namesIn(root);
    PanelSteps panel;
    panel
        .then([&](DialogFileSelector& p) {
            retype(p.getNameField(), "thrown.xm");
            rig->input.key(VK_ESCAPE, 0, 0);
            EXPECT_FALSE(p.getNameField()->isEditing());
            EXPECT_TRUE(p.isShown());
            EXPECT_EQ(nameField(p), "song.xm") << "Escape puts the name back";
        })
        .then([&](DialogFileSelector&) { rig->input.key(VK_ESCAPE, 0, 0); });
    key('S', ModCtrl | ModShift);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_EQ(panel.waitedOn, 0) << "the second Escape did not answer the panel";
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(namesIn(root), before);
    EXPECT_EQ(title(), "ZarvoTracker - song.xm");
}

// A name that is blank or begins with a dot saves nothing: a message says
// so, and Return or Escape closes it, back to the panel with the name. The
// name has a stem before its extension, so that only its leading dot
// refuses it.
TEST_F(FilePanelKeys, SavePanelRefusesAHiddenNameWithAMessageThatReturnOrEscapeCloses)
{
    loadOwnSong();
    const std::vector<std::string> before = namesIn(root);
    PanelSteps panel;
    panel
        .then([&](DialogFileSelector& p) {
            retype(p.getNameField(), ".song.xm");
            rig->input.key(VK_RETURN, 0, 0);
            rig->input.key(VK_RETURN, 0, 0);
            KwDialogBase* message = p.getRefusedNameMessage();
            ASSERT_TRUE(message->isShown()) << "the second Return is refused";
            EXPECT_EQ(rig->screen.getModalControl(), message->getMessageBoxContainer());
            rig->input.key(VK_ESCAPE, 0, 0);
            EXPECT_FALSE(message->isShown());
            EXPECT_TRUE(p.isShown()) << "Escape goes back to the panel";
            EXPECT_EQ(nameField(p), ".song.xm");
            rig->input.key(VK_RETURN, 0, 0);
            ASSERT_TRUE(message->isShown());
            rig->input.key(VK_RETURN, 0, 0);
            EXPECT_TRUE(p.isShown()) << "and so does Return";
        })
        .then([&](DialogFileSelector&) { rig->input.key(VK_ESCAPE, 0, 0); });
    key('S', ModCtrl | ModShift);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_EQ(panel.waitedOn, 0) << "Escape did not cancel the panel";
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(namesIn(root), before);
    EXPECT_EQ(title(), "ZarvoTracker - song.xm");
}

// The Open panel: the list takes the keys; the name field follows it and
// takes no typing; Return enters a folder or opens a file; Escape cancels.
TEST_F(FilePanelKeys, OpenPanelReturnEntersAFolderOrOpensTheFileAndEscapeCancels)
{
    PanelSteps panel;
    panel
        .then([&](DialogFileSelector& p) {
            EXPECT_EQ(folder(p), root + "/");
            // Folders are listed first.
            rig->input.key(VK_NEXT, 0, 0);
            EXPECT_EQ(selected(p), "tune.xm") << "Page Down: the last of this short list";
            rig->input.key(VK_PRIOR, 0, 0);
            EXPECT_EQ(selected(p), "..") << "Page Up: the first";
            typeText(rig->input, "s");
            EXPECT_EQ(selected(p), "sub");
            typeText(rig->input, "s");
            EXPECT_EQ(selected(p), "song.xm") << "the same letter again: the next entry with it";
            typeText(rig->input, "s");
            EXPECT_EQ(selected(p), "sub") << "and round";
        })
        .then([&](DialogFileSelector& p) {
            rig->input.key(VK_RETURN, 0, 0);
            EXPECT_EQ(folder(p), root + "/sub/") << "Return on a folder enters it";
            EXPECT_TRUE(p.isShown());
            rig->input.key(VK_DOWN, 0, 0);
            EXPECT_EQ(selected(p), "inner.xm") << "Down moves through the list";
            EXPECT_EQ(nameField(p), "inner.xm");
            rig->click(p.getNameField());
            EXPECT_FALSE(p.getNameField()->isEditing()) << "the Open panel's name is not typed";
        })
        .then([&](DialogFileSelector&) { rig->input.key(VK_RETURN, 0, 0); });
    key('O', ModCtrl);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_EQ(panel.waitedOn, 0);
    EXPECT_EQ(title(), "ZarvoTracker - inner.xm") << "Return on a file opens it";
    EXPECT_EQ(doc().getModule()->header.channum, 8);

    PanelSteps cancelled;
    cancelled.then([&](DialogFileSelector&) { rig->input.key(VK_ESCAPE, 0, 0); });
    key('O', ModCtrl);
    EXPECT_EQ(cancelled.left(), 0u);
    EXPECT_EQ(cancelled.waitedOn, 0) << "Escape did not answer the panel";
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(title(), "ZarvoTracker - inner.xm");
}

// The Open panel's buttons give the keys back to the list, also after a
// click into the name field had taken them: after Parent, Down and a letter
// pick entries of the folder above, and Return opens the one picked (it
// does not go up again); after Root and Home the list takes them the same.
TEST_F(FilePanelKeys, OpenPanelButtonsGiveTheKeysBackToTheList)
{
    writeSong(rig->home.path + "/at-home.xm", ModuleEditor::ModSaveTypeXM, "At home");
    ASSERT_EQ(chdir(path("sub").c_str()), 0);
    const auto press = [&](DialogFileSelector& p, kw_int32 id) {
        rig->click(p.getMessageBoxContainer()->getControlByID(id));
    };
    PanelSteps panel;
    panel
        .then([&](DialogFileSelector& p) {
            for (kw_int32 id : {DialogFileSelector::ButtonRoot, DialogFileSelector::ButtonHome}) {
                SCOPED_TRACE(id);
                rig->click(p.getNameField());
                press(p, id);
                rig->input.key(VK_DOWN, 0, 0);
                EXPECT_EQ(p.getFileList()->getSelectedIndex(), 1) << "Down went to the list";
            }
            press(p, DialogFileSelector::ButtonPrevious);
            press(p, DialogFileSelector::ButtonPrevious);
            EXPECT_EQ(folder(p), root + "/sub/");
            rig->click(p.getNameField());
            press(p, DialogFileSelector::ButtonParent);
            EXPECT_EQ(folder(p), root + "/");
            rig->input.key(VK_DOWN, 0, 0);
            EXPECT_EQ(selected(p), "sub");
            typeText(rig->input, "t");
            EXPECT_EQ(selected(p), "tune.xm");
            EXPECT_EQ(nameField(p), "tune.xm");
        })
        .then([&](DialogFileSelector&) { rig->input.key(VK_RETURN, 0, 0); });
    key('O', ModCtrl);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_EQ(panel.waitedOn, 0) << "Return did not answer the panel";
    EXPECT_EQ(title(), "ZarvoTracker - tune.xm");
    EXPECT_EQ(doc().getModule()->header.channum, 6);
}

// The disk menu's name field: a click starts the editing, Escape undoes it,
// Return ends it and saves nothing, and the next Return is the tracker's
// again (it plays the song); the Save button saves.
TEST_F(FilePanelKeys, DiskMenuNameFieldReturnEndsTheEditAndSavesNothing)
{
    loadOwnSong();
    SectionDiskMenu* menu = t().sectionDiskMenu;
    menu->setCurrentPath(root.c_str(), true);
    rig->click(ContainerMainOptions, ButtonDiskMenu);
    rig->click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip);
    ASSERT_TRUE(menu->isClassicViewVisible());
    rig->click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonClassModules);
    KwListBox* field =
        static_cast<KwListBox*>(rig->control(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::FieldFileName));
    ASSERT_NE(field, nullptr);
    const std::string proposed = field->getItem(0)->getStrBuffer();
    retype(field, "thrown");
    rig->input.key(VK_ESCAPE, 0, 0);
    EXPECT_FALSE(field->isEditing()) << "Escape ends the editing";
    EXPECT_EQ(field->getItem(0)->getStrBuffer(), proposed) << "and puts the name back";

    retype(field, "menu");
    rig->input.key(VK_RETURN, 0, 0);
    EXPECT_FALSE(field->isEditing()) << "Return ends the editing";
    EXPECT_FALSE(t().playerController->isPlaying()) << "the Return was the field's";
    EXPECT_FALSE(pathExists(path("menu.xm")));

    rig->input.key(VK_RETURN, 0, 0);
    EXPECT_TRUE(t().playerController->isPlaying()) << "the second Return plays the song";
    EXPECT_FALSE(pathExists(path("menu.xm"))) << "and saves nothing";
    rig->input.key(VK_ESCAPE, 0, 0);
    EXPECT_FALSE(t().playerController->isPlaying());

    rig->click(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonSave);
    EXPECT_TRUE(pathExists(path("menu.xm"))) << "the Save button saves";
}

// The Save panel as the keys page tells it: the name of a folder typed
// into the field, by any path, enters it at the second Return and the
// panel stays (".." goes up, "sub/.." stays, a path from the root goes
// there); the field keeps what was typed, and the name typed next is saved
// in the folder entered. Nothing is written on the way.
TEST_F(FilePanelKeys, SavePanelEntersAFolderTypedIntoTheField)
{
    makeDir("sub/deep");
    loadOwnSong();
    const std::vector<std::string> before = namesIn(root);
    const struct
    {
        std::string typed;
        std::string folder;
    } steps[] = {
        {"sub", root + "/sub/"},
        {"..", root + "/"},
        {"sub/..", root + "/"},
        {"sub/deep/../deep", root + "/sub/deep/"},
        {"../..", root + "/"},
        {path("sub/deep"), root + "/sub/deep/"},
    };
    PanelSteps panel;
    for (const auto& step : steps)
        panel.then([&](DialogFileSelector& p) {
            SCOPED_TRACE("\"" + step.typed + "\"");
            retype(p.getNameField(), step.typed);
            rig->input.key(VK_RETURN, 0, 0);
            rig->input.key(VK_RETURN, 0, 0);
            EXPECT_TRUE(p.isShown());
            EXPECT_FALSE(p.getRefusedNameMessage()->isShown());
            EXPECT_EQ(folder(p), step.folder);
            EXPECT_EQ(nameField(p), step.typed);
            EXPECT_EQ(namesIn(root), before);
        });
    panel.then([&](DialogFileSelector& p) {
        retype(p.getNameField(), "below");
        rig->input.key(VK_RETURN, 0, 0);
    });
    panel.then([&](DialogFileSelector&) { rig->input.key(VK_RETURN, 0, 0); });
    key('S', ModCtrl | ModShift);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_EQ(panel.waitedOn, 0);
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_TRUE(pathExists(path("sub/deep/below.xm")));
    EXPECT_EQ(namesIn(root), before);
    EXPECT_EQ(title(), "ZarvoTracker - below.xm");
}

// Return saves under the name in the field even while a folder is selected
// in the list (here picked with a letter, after a button gave the list the
// keys); a double click on the folder enters it.
TEST_F(FilePanelKeys, SavePanelReturnSavesTheFieldsNameOverASelectedFolder)
{
    loadOwnSong();
    PanelSteps panel;
    panel
        .then([&](DialogFileSelector& p) {
            // "sub/" is the second row.
            KwListBoxFileBrowser* list = p.getFileList();
            const kw_int32 x = list->getLocation().x + 20;
            const kw_int32 y = list->getLocation().y + 2 + list->getItemHeight() + list->getItemHeight() / 2;
            rig->input.leftDown(x, y);
            rig->input.leftUp(x, y);
            ASSERT_EQ(selected(p), "sub");
            rig->input.leftDown(x, y);
            KwEvent twice = pointEvent(evLeftDoubleClick, x, y);
            rig->screen.raiseEvent(&twice);
            rig->input.leftUp(x, y);
            EXPECT_EQ(folder(p), root + "/sub/") << "a double click enters the folder";
            EXPECT_EQ(nameField(p), "song.xm");
            rig->click(p.getMessageBoxContainer()->getControlByID(DialogFileSelector::ButtonParent));
            EXPECT_EQ(folder(p), root + "/");
        })
        .then([&](DialogFileSelector& p) {
            retype(p.getNameField(), "kept.xm");
            rig->input.key(VK_RETURN, 0, 0);
            rig->click(p.getMessageBoxContainer()->getControlByID(DialogFileSelector::ButtonSortKey));
            typeText(rig->input, "s");
            EXPECT_EQ(selected(p), "sub") << "folders come first";
            EXPECT_EQ(nameField(p), "kept.xm");
            rig->input.key(VK_RETURN, 0, 0);
            EXPECT_FALSE(p.isShown());
        });
    key('S', ModCtrl | ModShift);
    EXPECT_EQ(panel.left(), 0u);
    EXPECT_TRUE(pathExists(path("kept.xm")));
    EXPECT_FALSE(pathExists(path("sub/kept.xm")));
    EXPECT_EQ(title(), "ZarvoTracker - kept.xm");
}

} // namespace
