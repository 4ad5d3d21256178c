#include "dialogs/DialogFileSelector.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwListBoxFileBrowser.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "controls/KwStaticText.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwPathEntry.h"
#include "support/ControlsTestSupport.h"
#include "support/OrdinaryUser.h"
#include "support/TempDirectoryTree.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <memory>

using namespace zt_test;

namespace {

// What the platform's modal loop answers: okay 0, cancel 1, no 2.
struct LoopResponder : DialogResponder
{
    kw_int32 ActionOkay(KwObject*) override { return result = 0, 0; }
    kw_int32 ActionCancel(KwObject*) override { return result = 1, 0; }
    kw_int32 ActionNo(KwObject*) override { return result = 2, 0; }
    int result = -1;
};

const std::string longName = std::string(200, 'n') + ".xm";

class DialogFileSelectorTest : public TempDirectoryTree
{
protected:
    void SetUp() override
    {
        TempDirectoryTree::SetUp();
        makeDir("music");
        makeFile("music/inner.xm", 10);
        makeDir("songs");
        makeFile("a.xm", 100);
        makeFile("b.mod", 2000);
        makeFile("notes.txt", 3);
        makeFile("huge.xm", 3LL << 30); // sparse
        makeFile(longName, 5);
        setenv("HOME", path("songs").c_str(), 1);
        ASSERT_EQ(chdir(root.c_str()), 0);
        rig.reset(new ScreenRig());
        input.reset(new PlatformInput(rig->screen));
    }

    void TearDown() override
    {
        dialog.reset();
        input.reset();
        rig.reset();
        TempDirectoryTree::TearDown();
    }

    void open(bool save)
    {
        dialog.reset(new DialogFileSelector(&rig->screen, &responder, 305419896, save ? "Save module" : "Open module",
                                            save, save, false));
        dialog->addExtension("xm", "Extended modules");
        dialog->addExtension("mod", "Amiga modules");
        dialog->show(true);
    }

    KwControl* control(int id) const { return dialog->getMessageBoxContainer()->getControlByID(id); }
    KwButton* button(int id) const { return static_cast<KwButton*>(control(id)); }
    std::string label(int id) const { return button(id)->getText().getStrBuffer(); }

    void press(int id)
    {
        KwControl* c = control(id);
        click(*input, c->getLocation().x + c->getSize().width / 2, c->getLocation().y + c->getSize().height / 2);
    }

    // Rows of the file list (at y 76, items 2 pixels in).
    void doubleClickRow(int row) { doubleClick(*input, rig->screen, 40, 76 + 2 + 8 * row + 3); }
    void clickRow(int row) { click(*input, 40, 76 + 2 + 8 * row + 3); }

    std::vector<std::string> items() const
    {
        std::vector<std::string> v;
        KwListBoxFileBrowser* list = dialog->getFileList();
        for (int i = 0; i < list->getNumItems(); i++)
            v.push_back(list->getItem(i)->getStrBuffer());
        return v;
    }

    std::string current() const { return dialog->getFileList()->getCurrentPathAsString().getStrBuffer(); }
    std::string chosen() const { return dialog->getSelectedPathFull()->getStrBuffer(); }
    std::string nameText() const { return dialog->getNameField()->getItem(0)->getStrBuffer(); }

    // Clicks the name field, which starts editing in save mode, and types.
    void typeName(const std::string& text)
    {
        click(*input, 20, 193);
        typeText(*input, text);
    }

    EEventDescriptor raiseKey(kw_uint16 key)
    {
        KwEvent down = keyEvent(evKeyPress, key);
        rig->screen.raiseEvent(&down);
        KwEvent up = keyEvent(evKeyRelease, key);
        rig->screen.raiseEvent(&up);
        return down.getID();
    }

    std::unique_ptr<ScreenRig> rig;
    std::unique_ptr<PlatformInput> input;
    LoopResponder responder;
    std::unique_ptr<DialogFileSelector> dialog;
};

typedef std::vector<std::string> Items;

} // namespace

TEST_F(DialogFileSelectorTest, LayoutOfTheDialog)
{
    open(false);
    KwMessageBoxContainer* frame = dialog->getMessageBoxContainer();
    EXPECT_EQ(frame->getLocation(), KwPoint(5, 5));
    EXPECT_EQ(frame->getSize(), KwSize(310, 230));
    EXPECT_EQ(rig->screen.getModalControl(), frame);
    EXPECT_EQ(control(1)->getLocation().y, 5 + 24);
    struct
    {
        int id, x, y, w, h;
    } const expected[] = {{31006, 13, 38, 52, 12}, {31007, 71, 38, 52, 12}, {31004, 129, 38, 52, 12},
                          {31005, 187, 38, 52, 12}, {31003, 245, 38, 54, 12}, {31011, 77, 56, 51, 11},
                          {31012, 128, 56, 13, 11}, {31009, 289, 56, 10, 10}, {400, 10, 71, 290, 108},
                          {401, 10, 183, 290, 12},  {31000, 95, 204, 60, 11},  {31002, 165, 204, 60, 11}};
    for (const auto& e : expected) {
        ASSERT_NE(control(e.id), nullptr) << e.id;
        EXPECT_EQ(control(e.id)->getLocation(), KwPoint(5 + e.x, 5 + e.y)) << e.id;
        EXPECT_EQ(control(e.id)->getSize(), KwSize(e.w, e.h)) << e.id;
    }
    EXPECT_EQ(control(31010)->getLocation(), KwPoint(5 + 13, 5 + 57));
    EXPECT_EQ(control(31008)->getLocation(), KwPoint(5 + 191, 5 + 57));
    EXPECT_EQ(std::string(static_cast<KwStaticText*>(control(1))->getText().getStrBuffer()), "Open module");
    EXPECT_EQ(label(31006), "Prev.");
    EXPECT_EQ(label(31011), "Name");
    EXPECT_EQ(label(31012), std::string(1, static_cast<char>(253)));
    EXPECT_EQ(label(31000), "Ok");
    EXPECT_TRUE(static_cast<KwCheckBox*>(control(31009))->isChecked());

    // Directories end with the separator; files show their sizes (64-bit).
    EXPECT_EQ(items(), (Items{"../", "music/", "songs/", "a.xm (100b)", "b.mod (1kb)", "huge.xm (3072mb)",
                              longName + " (5b)"}));
    // Right after opening there is no history yet.
    EXPECT_FALSE(button(31006)->isClickable());
    EXPECT_FALSE(button(31007)->isClickable());
    EXPECT_TRUE(button(31003)->isClickable());
    EXPECT_TRUE(button(31004)->isClickable());
}

TEST_F(DialogFileSelectorTest, OpenModeEntersDirectoriesAndChoosesFiles)
{
    open(false);
    doubleClickRow(1); // music/
    EXPECT_EQ(current(), dirText("music"));
    EXPECT_EQ(cwd(), path("music"));
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(responder.result, -1);
    EXPECT_EQ(items(), (Items{"../", "inner.xm (10b)"}));
    EXPECT_TRUE(button(31006)->isClickable());

    doubleClickRow(1); // inner.xm
    EXPECT_EQ(responder.result, 0);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(chosen(), dirText("music") + "inner.xm");
}

TEST_F(DialogFileSelectorTest, SaveModeTakesANewNameWithoutAsking)
{
    open(true);
    typeName("new.xm");
    EXPECT_TRUE(dialog->getNameField()->isEditing());
    // The first Return only ends the edit, the second confirms.
    EXPECT_NE(raiseKey(VK_RETURN), evNone);
    EXPECT_FALSE(dialog->getNameField()->isEditing());
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(raiseKey(VK_RETURN), evNone);
    EXPECT_EQ(responder.result, 0);
    EXPECT_EQ(chosen(), dirText() + "new.xm");
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
}

TEST_F(DialogFileSelectorTest, SaveModeAsksBeforeOverwriting)
{
    open(true);
    typeName("a.xm");
    raiseKey(VK_RETURN);
    // The Return that opened the question is used up: the question does
    // not see it.
    EXPECT_EQ(raiseKey(VK_RETURN), evNone);
    KwDialogBase* question = dialog->getOverwriteQuestion();
    ASSERT_TRUE(question->isShown());
    EXPECT_EQ(std::string(static_cast<KwStaticText*>(question->getMessageBoxContainer()->getControlByID(1))
                              ->getText()
                              .getStrBuffer()),
              "Overwrite existing file?");
    EXPECT_EQ(question->getID(), 305419896);
    EXPECT_EQ(responder.result, -1);

    // No: back to the file dialog, listed afresh.
    makeFile("c.xm", 1);
    click(*input, 190, 136);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_FALSE(question->isShown());
    EXPECT_EQ(responder.result, -1);
    EXPECT_EQ(items()[5], "c.xm (1b)");
    EXPECT_EQ(nameText(), "a.xm");

    // Yes: okay, and nothing is left on the screen.
    raiseKey(VK_RETURN);
    ASSERT_TRUE(question->isShown());
    click(*input, 120, 136);
    EXPECT_EQ(responder.result, 0);
    EXPECT_EQ(chosen(), dirText() + "a.xm");
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
}

TEST_F(DialogFileSelectorTest, TheOverwriteQuestionTakesReturnAndEscape)
{
    open(true);
    typeName("a.xm");
    raiseKey(VK_RETURN); // ends the edit
    raiseKey(VK_RETURN); // asks
    KwDialogBase* question = dialog->getOverwriteQuestion();
    ASSERT_TRUE(question->isShown());

    // Escape is No: back to the file dialog, the name kept.
    EXPECT_EQ(raiseKey(VK_ESCAPE), evNone);
    EXPECT_FALSE(question->isShown());
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(responder.result, -1);
    EXPECT_EQ(nameText(), "a.xm");

    // Return is Yes, the default button.
    raiseKey(VK_RETURN);
    ASSERT_TRUE(question->isShown());
    EXPECT_EQ(raiseKey(VK_RETURN), evNone);
    EXPECT_EQ(responder.result, 0);
    EXPECT_EQ(chosen(), dirText() + "a.xm");
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
}

// Clicking into the proposed name, End, as many Backspaces as it has
// characters and a new name: the new name alone.
TEST_F(DialogFileSelectorTest, TheNameFieldTakesHomeAndEnd)
{
    open(true);
    dialog->setCurrentEditFileName("proposed-song-name-long.xm");
    click(*input, 20 + 8 * 5, 193);
    ASSERT_TRUE(dialog->getNameField()->isEditing());
    raiseKey(VK_END);
    for (int i = 0; i < 26; i++)
        raiseKey(VK_BACK);
    typeText(*input, "my-edit.xm");
    EXPECT_EQ(nameText(), "my-edit.xm");
    raiseKey(VK_HOME);
    typeText(*input, "0-");
    EXPECT_EQ(nameText(), "0-my-edit.xm");
    raiseKey(VK_RETURN);
    EXPECT_EQ(chosen(), dirText() + "0-my-edit.xm");
}

TEST_F(DialogFileSelectorTest, SaveModeEntersANamedDirectory)
{
    open(true);
    typeName("songs");
    press(31000);
    EXPECT_EQ(current(), dirText("songs"));
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(responder.result, -1);
    // Moving over directories keeps the typed name; a file replaces it.
    EXPECT_EQ(nameText(), "songs");
}

// With a save extension: a name without it in any case gets it appended
// before anything is asked; the question asks about that file, and a
// folder of the name as typed is still entered.
TEST_F(DialogFileSelectorTest, SaveModeGivesANameItsExtension)
{
    const struct
    {
        const char* typed;
        const char* chosen;
        bool asks;
    } cases[] = {
        {"fresh", "fresh.xm", false}, {"a", "a.xm", true},       {"notes.txt", "notes.txt.xm", false},
        {"A.XM", "A.XM", false},      {"b.mod", "b.mod.xm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        responder.result = -1;
        open(true);
        dialog->setSaveExtension(".xm");
        typeName(c.typed);
        raiseKey(VK_RETURN);
        raiseKey(VK_RETURN);
        EXPECT_EQ(nameText(), c.chosen);
        EXPECT_EQ(dialog->getOverwriteQuestion()->isShown(), c.asks);
        if (c.asks)
            raiseKey(VK_RETURN);
        EXPECT_EQ(responder.result, 0);
        EXPECT_EQ(chosen(), dirText() + c.chosen);
    }

    responder.result = -1;
    open(true);
    dialog->setSaveExtension(".xm");
    typeName("songs");
    press(31000);
    EXPECT_EQ(current(), dirText("songs"));
    EXPECT_EQ(responder.result, -1);
}

TEST_F(DialogFileSelectorTest, EscapeEndsAnEditFirstThenCancels)
{
    open(true);
    typeName("x");
    EXPECT_NE(raiseKey(VK_ESCAPE), evNone);
    EXPECT_EQ(nameText(), "");
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(raiseKey(VK_ESCAPE), evNone);
    EXPECT_EQ(responder.result, 1);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);

    responder.result = -1;
    open(false);
    press(31002);
    EXPECT_EQ(responder.result, 1);
}

TEST_F(DialogFileSelectorTest, SortKeyAndDirection)
{
    open(false);
    press(31011);
    EXPECT_EQ(label(31011), "Size");
    EXPECT_EQ(items(), (Items{"../", "music/", "songs/", longName + " (5b)", "a.xm (100b)", "b.mod (1kb)",
                              "huge.xm (3072mb)"}));
    press(31011);
    EXPECT_EQ(label(31011), "Extension");
    EXPECT_EQ(items()[3], "b.mod (1kb)");
    press(31011);
    EXPECT_EQ(label(31011), "Name");

    press(31012);
    EXPECT_EQ(label(31012), std::string(1, static_cast<char>(254)));
    EXPECT_EQ(items(), (Items{"../", longName + " (5b)", "huge.xm (3072mb)", "b.mod (1kb)", "a.xm (100b)",
                              "songs/", "music/"}));
    press(31012);
    EXPECT_EQ(label(31012), std::string(1, static_cast<char>(253)));
}

TEST_F(DialogFileSelectorTest, TypeFilterCheckBox)
{
    open(false);
    EXPECT_EQ(items().size(), 7u);
    press(31009);
    EXPECT_FALSE(static_cast<KwCheckBox*>(control(31009))->isChecked());
    EXPECT_EQ(items().size(), 8u);
    EXPECT_EQ(items().back(), "notes.txt (3b)");
    // Shown again (as after the overwrite question), the filter stays off.
    dialog->show(true);
    EXPECT_EQ(items().size(), 8u);
    press(31009);
    EXPECT_EQ(items().size(), 7u);
}

TEST_F(DialogFileSelectorTest, HistoryAndNavigationButtons)
{
    open(false);
    doubleClickRow(1);
    EXPECT_TRUE(button(31006)->isClickable());
    EXPECT_FALSE(button(31007)->isClickable());
    press(31006);
    EXPECT_EQ(current(), dirText());
    EXPECT_FALSE(button(31006)->isClickable());
    EXPECT_TRUE(button(31007)->isClickable());
    press(31007);
    EXPECT_EQ(current(), dirText("music"));
    // Greyed buttons do nothing.
    press(31007);
    EXPECT_EQ(current(), dirText("music"));

    press(31004);
    EXPECT_EQ(current(), dirText());
    press(31003);
    EXPECT_EQ(current(), dirText("songs"));
    press(31005);
    EXPECT_EQ(current(), "/");
    EXPECT_EQ(cwd(), "/");
    press(31006);
    EXPECT_EQ(current(), dirText("songs"));

    // In open mode the name field follows the selection.
    press(31004);
    clickRow(3);
    EXPECT_EQ(nameText(), "a.xm");
}

TEST_F(DialogFileSelectorTest, DirectoryThatCannotBeReadListsNothing)
{
    makeDir("gone");
    open(true);
    doubleClickRow(1); // gone/
    ASSERT_EQ(current(), dirText("gone"));
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    dialog->show(true); // listed afresh
    EXPECT_TRUE(items().empty());

    // No entry and no name: Ok does nothing.
    press(31000);
    raiseKey(VK_RETURN);
    EXPECT_EQ(responder.result, -1);
    EXPECT_TRUE(dialog->isShown());
    rig->screen.paint();

    // A typed name alone is enough.
    typeName("x.xm");
    raiseKey(VK_RETURN);
    raiseKey(VK_RETURN);
    EXPECT_EQ(responder.result, 0);
    const std::string full = chosen();
    EXPECT_EQ(full.substr(full.size() - 4), "x.xm");
}

// A folder that cannot be entered or read is said so; Okay (or Return) goes
// back to the dialog, which stays where it was.
TEST_F(DialogFileSelectorTest, AFolderThatCannotBeReadIsRefusedWithAMessage)
{
    makeDir("vanishing");
    open(false);
    const Items listed = items();
    ASSERT_EQ(listed[3], "vanishing/");
    // Removed by another program after the listing.
    ASSERT_EQ(rmdir(path("vanishing").c_str()), 0);
    doubleClickRow(3);
    KwDialogBase* message = dialog->getRefusedFolderMessage();
    ASSERT_TRUE(message->isShown());
    EXPECT_EQ(std::string(static_cast<KwStaticText*>(message->getMessageBoxContainer()->getControlByID(1))
                              ->getText()
                              .getStrBuffer()),
              "Couldn't change directory.");
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(raiseKey(VK_RETURN), evNone);
    EXPECT_FALSE(message->isShown());
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(current(), dirText());
    EXPECT_EQ(cwd(), root);
    EXPECT_EQ(responder.result, -1);
    // The list has the keys again, though the double click that brought the
    // message was cut short by it.
    EXPECT_EQ(dialog->getMessageBoxContainer()->getFocusedControl(), dialog->getFileList());
    raiseKey(VK_DOWN);
    EXPECT_EQ(dialog->getFileList()->getSelectedIndex(), 1);

    // As an ordinary user: a folder that may be entered but not read, and
    // one that may not even be entered (the tests may run as root).
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    makeDir("locked");
    makeDir("shut");
    ASSERT_EQ(chmod(path("locked").c_str(), 0311), 0);
    ASSERT_EQ(chmod(path("shut").c_str(), 0), 0);
    dialog->show(true);
    const Items now = items();
    ASSERT_EQ(now[1], "locked/");
    ASSERT_EQ(now[3], "shut/");
    EXPECT_EQ(askAsOrdinaryUser([&] {
                  for (int row : {1, 3}) {
                      doubleClickRow(row);
                      if (!message->isShown() || dialog->isShown())
                          return false;
                      KwControl* okay = message->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay);
                      click(*input, okay->getLocation().x + 5, okay->getLocation().y + 5);
                      if (message->isShown() || !dialog->isShown() || current() != dirText() || items() != now)
                          return false;
                  }
                  return responder.result == -1;
              }),
              ChildAnswer::Yes);
    rig->screen.paint();
}

TEST_F(DialogFileSelectorTest, PresetNameAndExtensionsFromTheCaller)
{
    dialog.reset(new DialogFileSelector(&rig->screen, &responder, 305419896, "Save module", true, true));
    dialog->setCurrentEditFileName("Untitled.xm");
    dialog->addExtension("xm", "Extended modules");
    EXPECT_EQ(chosen(), dirText() + "Untitled.xm");
    dialog->show(true);
    EXPECT_EQ(items(), (Items{"../", "music/", "songs/", "a.xm (100b)", "huge.xm (3072mb)", longName + " (5b)"}));
    EXPECT_EQ(nameText(), "Untitled.xm");
    // Moving onto a file takes its name.
    clickRow(3);
    EXPECT_EQ(nameText(), "a.xm");
    EXPECT_EQ(std::string(dialog->getSelectedPathFull()->getStrBuffer()), dirText() + "a.xm");
}

// A name typed from the root is that path wherever the list stands, asked
// about when a file is there and entered when it is a folder; a relative
// one stays the list's folder's.
TEST_F(DialogFileSelectorTest, APathTypedFromTheRootNamesThatPath)
{
    const struct
    {
        std::string typed;
        bool asks;
        std::string chosen;  // empty: the dialog stays up
        std::string folder;  // where the list stands afterwards
    } cases[] = {
        {path("music/inner.xm"), true, path("music/inner.xm"), dirText("songs")},
        {path("music/new.xm"), false, path("music/new.xm"), dirText("songs")},
        {path("music"), false, "", dirText("music")},
        {"../music/inner.xm", true, dirText("songs") + "../music/inner.xm", dirText("songs")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(chdir(path("songs").c_str()), 0);
        responder.result = -1;
        open(true);
        ASSERT_EQ(current(), dirText("songs"));
        typeName(c.typed);
        raiseKey(VK_RETURN); // ends the edit
        EXPECT_EQ(chosen(), c.typed[0] == '/' ? c.typed : dirText("songs") + c.typed);
        raiseKey(VK_RETURN); // confirms
        KwDialogBase* question = dialog->getOverwriteQuestion();
        EXPECT_EQ(question->isShown(), c.asks);
        if (c.asks)
            raiseKey(VK_RETURN); // Yes
        if (c.chosen.empty()) {
            EXPECT_TRUE(dialog->isShown());
            EXPECT_EQ(responder.result, -1);
        } else {
            EXPECT_EQ(responder.result, 0);
            EXPECT_EQ(chosen(), c.chosen);
        }
        EXPECT_EQ(current(), c.folder);
        dialog.reset();
    }
}

// Typed names of odd shapes in save mode. The dots and blanks a name ends
// with go before the extension is looked at, so a folder named with them is
// still entered; a name with nothing but dots and blanks before the
// extension, or one beginning with a dot (no list shows such a file), is
// refused with a message whose Okay or Return brings the dialog back with
// the name as typed.
TEST_F(DialogFileSelectorTest, SaveModeNamesOfOddShapes)
{
    enum Outcome
    {
        Chosen,
        Entered,
        Refused
    };
    const struct
    {
        const char* typed;
        Outcome outcome;
        const char* result; // the name chosen, the folder entered
    } cases[] = {
        {"song.", Chosen, "song.xm"},
        {"tune.xm ", Chosen, "tune.xm"},
        {"two..", Chosen, "two.xm"},
        {"spaced . ", Chosen, "spaced.xm"},
        {"LOUD.XM. ", Chosen, "LOUD.XM"},
        {"music.", Entered, "music"},
        {".xm", Refused, nullptr},
        {".", Refused, nullptr},
        {"  ", Refused, nullptr},
        {"...", Refused, nullptr},
        {".XM ", Refused, nullptr},
        {" .xm", Refused, nullptr},
        {".song", Refused, nullptr},
        {"music/.xm", Refused, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        ASSERT_EQ(chdir(root.c_str()), 0);
        responder.result = -1;
        open(true);
        dialog->setSaveExtension(".xm");
        typeName(c.typed);
        raiseKey(VK_RETURN); // ends the edit
        raiseKey(VK_RETURN); // confirms
        EXPECT_FALSE(dialog->getOverwriteQuestion()->isShown());
        KwDialogBase* message = dialog->getRefusedNameMessage();
        switch (c.outcome) {
        case Chosen:
            EXPECT_EQ(responder.result, 0);
            EXPECT_EQ(chosen(), dirText() + c.result);
            EXPECT_FALSE(message->isShown());
            break;
        case Entered:
            EXPECT_EQ(responder.result, -1);
            EXPECT_TRUE(dialog->isShown());
            EXPECT_EQ(current(), dirText(c.result));
            break;
        case Refused: {
            EXPECT_EQ(responder.result, -1);
            ASSERT_TRUE(message->isShown());
            EXPECT_FALSE(dialog->isShown());
            KwMessageBoxContainer* box = message->getMessageBoxContainer();
            std::string text;
            for (int line = 1; box->getControlByID(line) != nullptr; line++)
                text += static_cast<KwStaticText*>(box->getControlByID(line))->getText().getStrBuffer();
            EXPECT_EQ(text, "Not saved: the name is blank or begins with a dot.");
            // The box is drawn where the dialog was, with its text.
            rig->screen.paint();
            const KwPoint at = box->getLocation();
            EXPECT_GT(inkCount(rig->device, KwRect(at.x + 10, at.y + 28, at.x + box->getSize().width - 10, at.y + 52),
                               rig->device.getPixel(at.x + 5, at.y + 40)),
                      100);
            EXPECT_EQ(raiseKey(VK_RETURN), evNone);
            EXPECT_FALSE(message->isShown());
            EXPECT_TRUE(dialog->isShown());
            EXPECT_EQ(current(), dirText());
            EXPECT_EQ(nameText(), c.typed);
            raiseKey(VK_ESCAPE);
            EXPECT_EQ(responder.result, 1);
            break;
        }
        }
        dialog.reset();
    }
}

// Whatever the extension a caller gives, confirming ends: appending it is
// looked at once, not again with every name it makes.
TEST_F(DialogFileSelectorTest, AnySaveExtensionEndsTheConfirm)
{
    const struct
    {
        const char* extension;
        const char* typed;
        const char* result; // null: refused
    } cases[] = {
        {"..", "a", "a.."},  {"..", "a..", "a.."}, {".", "a", "a."},     {".", "...", nullptr},
        {"", "a", "a"},      {"", "a. ", "a"},     {".xm.", "a", "a.xm."}, {"x", "a", "ax"},
        {"..", "...", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.extension + "\" \"" + c.typed + "\"");
        responder.result = -1;
        open(true);
        dialog->setSaveExtension(c.extension);
        typeName(c.typed);
        raiseKey(VK_RETURN);
        raiseKey(VK_RETURN);
        if (c.result != nullptr) {
            EXPECT_EQ(responder.result, 0);
            EXPECT_EQ(chosen(), dirText() + c.result);
        } else {
            EXPECT_EQ(responder.result, -1);
            EXPECT_TRUE(dialog->getRefusedNameMessage()->isShown());
        }
        dialog.reset();
    }
}

// After any of the dialog's buttons that leave it up, the keys go to the
// file list again, also when a click into the name field had taken them:
// Down moves the selection (drawn in the focused colour), a letter picks
// an entry, and Return acts on the entry picked, not on the button.
TEST_F(DialogFileSelectorTest, KeysGoToTheListAfterEveryButton)
{
    makeFile("songs/tune.xm", 10);
    const struct
    {
        const char* what;
        const char* startIn;
        std::vector<int> before; // buttons pressed, or -1 for a double click on row 1, first
        int button;
        std::string folder;
        const char* down;   // the entry Down selects from the first row
        const char* letter; // then typed
        const char* picked;
    } rows[] = {
        {"Parent", "music", {}, 31004, dirText(), "music", "a", "a.xm"},
        {"Root", "", {}, 31005, "/", nullptr, nullptr, nullptr},
        {"Home", "", {}, 31003, dirText("songs"), "tune.xm", "t", "tune.xm"},
        {"Prev.", "", {-1}, 31006, dirText(), "music", "b", "b.mod"},
        {"Next", "", {-1, 31006}, 31007, dirText("music"), "inner.xm", "i", "inner.xm"},
        {"the sort key", "", {}, 31011, dirText(), "music", "h", "huge.xm"},
        {"the sort direction", "", {}, 31012, dirText(), longName.c_str(), "s", "songs"},
        {"the type filter", "", {}, 31009, dirText(), "music", "n", longName.c_str()},
    };
    for (bool save : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (save ? ", save mode" : ", open mode"));
            ASSERT_EQ(chdir(path(row.startIn).c_str()), 0);
            responder.result = -1;
            open(save);
            for (int b : row.before) {
                if (b < 0)
                    doubleClickRow(1);
                else
                    press(b);
            }
            typeName(save ? "kept.xm" : "");
            KwListBoxFileBrowser* list = dialog->getFileList();
            ASSERT_NE(dialog->getMessageBoxContainer()->getFocusedControl(), list);
            press(row.button);
            EXPECT_EQ(current(), row.folder);
            EXPECT_EQ(dialog->getMessageBoxContainer()->getFocusedControl(), list);
            EXPECT_FALSE(dialog->getNameField()->isEditing());
            if (save) {
                EXPECT_EQ(nameText(), "kept.xm") << "the edit the click ended is kept";
            }

            const auto entry = [&] {
                const KwPathEntry* e = list->getPathEntry(list->getSelectedIndex());
                return std::string(e != nullptr ? e->getName().getStrBuffer() : "");
            };
            const auto barPixels = [&](int row) {
                const KwPoint at = list->getLocation();
                const KwRect r(at.x + 2, at.y + 2 + 8 * row, at.x + 200, at.y + 2 + 8 * row + 8);
                int n = 0;
                for (int y = r.y1; y < r.y2; y++)
                    for (int x = r.x1; x < r.x2; x++)
                        n += rig->device.getPixel(x, y) == KwUIConfig::color(KwUIConfig::ColorSelection);
                return n;
            };
            const std::string first = entry();
            raiseKey(VK_DOWN);
            EXPECT_EQ(list->getSelectedIndex(), 1);
            if (row.down != nullptr) {
                EXPECT_EQ(entry(), row.down);
            }
            EXPECT_GT(barPixels(1), 600) << "the bar of the second row, in the focused colour";
            EXPECT_EQ(barPixels(0), 0);
            if (row.letter != nullptr) {
                typeText(*input, row.letter);
                EXPECT_EQ(entry(), row.picked);
            }
            if (save) {
                dialog.reset();
                continue;
            }
            const std::string picked = entry();
            const bool folder = list->getPathEntry(list->getSelectedIndex())->isDirectory();
            EXPECT_EQ(raiseKey(VK_RETURN), evNone);
            if (folder) {
                // As the file system resolves it: "/bin" may be a link.
                char entered[PATH_MAX];
                ASSERT_NE(realpath((row.folder + picked).c_str(), entered), nullptr);
                EXPECT_EQ(current(), std::string(entered) + "/") << "Return entered the entry picked";
                EXPECT_EQ(responder.result, -1);
            } else {
                EXPECT_EQ(responder.result, 0) << "Return opened the entry picked";
                EXPECT_EQ(chosen(), row.folder + picked);
            }
            EXPECT_NE(first, picked);
            dialog.reset();
        }
    }
}

// In save mode a name that names a folder, by any path, enters it and the
// dialog stays: ".." goes up, "deep/.." stays where the list is, a path
// through ".." goes where it leads, from the root too. The blanks a name
// ends with, then its trailing dots, go only when the name as typed names
// no folder. A name that names no folder is still a file name under the
// rules of the extension, and "." and blanks are still refused.
TEST_F(DialogFileSelectorTest, SaveModeEntersAFolderTypedByAnyPath)
{
    makeDir("songs/deep");
    enum Outcome
    {
        Entered,
        Chosen,
        Refused
    };
    const struct
    {
        std::string typed;
        Outcome outcome;
        std::string result; // the folder entered, the path chosen
    } cases[] = {
        {"..", Entered, dirText()},
        {".. ", Entered, dirText()},
        {"deep/..", Entered, dirText("songs")},
        {"deep/../deep", Entered, dirText("songs/deep")},
        {"../music", Entered, dirText("music")},
        {"../songs/deep/..", Entered, dirText("songs")},
        {"deep.", Entered, dirText("songs/deep")},
        {"deep/.", Entered, dirText("songs/deep")},
        {path("songs/deep/../.."), Entered, dirText()},
        {path("music") + "/", Entered, dirText("music")},
        {"deep/../fresh", Chosen, dirText("songs") + "deep/../fresh.xm"},
        {"../fresh.", Chosen, dirText("songs") + "../fresh.xm"},
        {".", Refused, ""},
        {" . ", Refused, ""},
        {"deep/.xm", Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        ASSERT_EQ(chdir(path("songs").c_str()), 0);
        responder.result = -1;
        open(true);
        dialog->setSaveExtension(".xm");
        ASSERT_EQ(current(), dirText("songs"));
        typeName(c.typed);
        raiseKey(VK_RETURN); // ends the edit
        raiseKey(VK_RETURN); // confirms
        EXPECT_FALSE(dialog->getOverwriteQuestion()->isShown());
        EXPECT_EQ(dialog->getRefusedNameMessage()->isShown(), c.outcome == Refused);
        switch (c.outcome) {
        case Entered:
            EXPECT_EQ(responder.result, -1);
            EXPECT_TRUE(dialog->isShown());
            EXPECT_EQ(current(), c.result);
            EXPECT_EQ(cwd() + "/", c.result) << "the program stands there too";
            break;
        case Chosen:
            EXPECT_EQ(responder.result, 0);
            EXPECT_EQ(chosen(), c.result);
            EXPECT_EQ(current(), dirText("songs"));
            break;
        case Refused:
            EXPECT_EQ(responder.result, -1);
            EXPECT_EQ(current(), dirText("songs"));
            break;
        }
        dialog.reset();
    }

    // Entered so, the list goes on from there: the next name is saved in
    // the folder above.
    ASSERT_EQ(chdir(path("songs").c_str()), 0);
    responder.result = -1;
    open(true);
    dialog->setSaveExtension(".xm");
    typeName("..");
    raiseKey(VK_RETURN);
    raiseKey(VK_RETURN);
    typeName("up");
    raiseKey(VK_RETURN);
    raiseKey(VK_RETURN);
    EXPECT_EQ(responder.result, 0);
    EXPECT_EQ(chosen(), dirText() + "up.xm");
}
