/*
 * Exercises the file browser list against real files, folders and symlinks in a temporary tree.
 * The fixture makes the tree's root the working directory before it builds the browser, which
 * starts listing there. Files made afterwards show up only once refreshFiles has run, so tests
 * create entries, refresh, then compare names and row texts. Navigation tests follow the path, the
 * working directory and the back and forward history together, and input goes through the
 * simulated platform to the focused control.
 */
#include "controls/KwListBoxFileBrowser.h"
#include "dialogs/KwPath.h"
#include "controls/KwScrollbar.h"
#include "support/ControlsTestSupport.h"
#include "support/OrdinaryUser.h"
#include "support/TempDirectoryTree.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

// Each test gets a fresh tree, screen and browser, so neither sort settings nor history carry
// over.
class KwListBoxFileBrowserTest : public TempDirectoryTree
{
protected:
    void SetUp() override
    {
        TempDirectoryTree::SetUp();
        // The browser is given no path, so this must come before its construction: its first
        // listing is of the working directory.
        ASSERT_EQ(chdir(root.c_str()), 0);
        rig.reset(new ScreenRig());
        input.reset(new PlatformInput(rig->screen));
        browser = new KwListBoxFileBrowser(2000, &rig->screen, &listener, KwPoint(10, 10), KwSize(290, 108));
        rig->screen.addControl(browser);
        rig->screen.setFocus(browser, false);
    }

    void TearDown() override
    {
        // The input holds on to the rig's screen and therefore goes first; the tree is removed
        // last, when nothing lists it any more.
        input.reset();
        rig.reset();
        TempDirectoryTree::TearDown();
    }

    std::vector<std::string> items() const
    {
        std::vector<std::string> v;
        for (int i = 0; i < browser->getNumItems(); i++)
            v.push_back(browser->getItem(i)->getStrBuffer());
        return v;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        // Relies on getPathEntry returning null one past the last entry, whereas items() trusts
        // getNumItems. Comparing both catches rows and entries that drift apart.
        for (int i = 0; browser->getPathEntry(i) != nullptr; i++)
            v.push_back(browser->getPathEntry(i)->getName().getStrBuffer());
        return v;
    }

    std::string current() const { return browser->getCurrentPathAsString().getStrBuffer(); }

    std::unique_ptr<ScreenRig> rig;
    std::unique_ptr<PlatformInput> input;
    RecordingListener listener;
    // Handed to the screen in SetUp and not deleted by the fixture; it must not be used after the
    // rig is reset.
    KwListBoxFileBrowser* browser = nullptr;
};

typedef std::vector<std::string> Names;

} // namespace

TEST_F(KwListBoxFileBrowserTest, SortsByNameWithParentAndDirectoriesFirst)
{
    makeFile("b.XM", 1);
    makeFile("A.xm", 1);
    makeDir("sub");
    // Made only to be left out: names starting with a dot are expected in neither listing.
    makeFile(".hidden", 1);
    browser->refreshFiles();
    EXPECT_EQ(names(), (Names{"..", "sub", "A.xm", "b.XM"}));
    EXPECT_EQ(items(), (Names{"<DIR>  ..", "<DIR>  sub", "<FILE> A.xm (1b)", "<FILE> b.XM (1b)"}));
    EXPECT_EQ(browser->getSelectedIndex(), 0);

    // Descending order turns the directories round with the files, so "sub" drops to the end; only
    // ".." keeps its place at the top.
    browser->setSortAscending(false);
    browser->refreshFiles();
    EXPECT_EQ(names(), (Names{"..", "b.XM", "A.xm", "sub"}));
}

TEST_F(KwListBoxFileBrowserTest, SortsBySizeAndByExtension)
{
    makeFile("c", 10);
    makeFile("a", 10);
    makeFile("b", 5);
    makeFile("huge", 3LL << 30); // sparse: 64-bit sizes sort after small ones
    makeDir("d");
    browser->setSortType(KwListBoxFileBrowser::SortBySize);
    browser->refreshFiles();
    // "a" and "c" are both 10 bytes and were made in the order c, a, so the tie must be settled by
    // name. 3 << 30 bytes do not fit a signed 32-bit number, and a cut-off size would sort
    // wrongly.
    EXPECT_EQ(names(), (Names{"..", "d", "b", "a", "c", "huge"}));
    EXPECT_EQ(items().back(), "<FILE> huge (3072mb)");

    for (const char* n : {"c", "a", "b", "huge"})
        std::remove(path(n).c_str());
    for (const char* n : {"x.mod", "y", "z.XM", "w.xm"})
        makeFile(n, 1);
    browser->setSortType(KwListBoxFileBrowser::SortByExtension);
    browser->refreshFiles();
    // No extension sorts first, then mod, then xm. Case must not count: by plain character codes
    // "XM" would come before "xm" and put z.XM ahead of w.xm.
    EXPECT_EQ(names(), (Names{"..", "d", "y", "x.mod", "w.xm", "z.XM"}));
}

TEST_F(KwListBoxFileBrowserTest, FilterAndSizeTexts)
{
    // The sizes sit on the edges of the units: 1023 still prints as bytes, 1024 is 1kb and 1048576
    // is 1mb.
    makeFile("song.XM", 1023);
    makeFile("old.Mod", 1024);
    makeFile("big.xm", 1048576);
    makeFile("readme", 1);
    makeFile("dot.", 1);
    makeFile("xm", 1);
    makeDir("dir.txt");
    // Pairs of extension and description, ended by a null. "readme", "dot." and "xm" have no
    // matching extension and drop out, while directories pass whatever their name.
    const char* const filters[] = {"xm", "Extended modules", "mod", "Amiga modules", nullptr};
    browser->addExtensions(filters);
    browser->refreshFiles();
    EXPECT_EQ(items(), (Names{"<DIR>  ..", "<DIR>  dir.txt", "<FILE> big.xm (1mb)", "<FILE> old.Mod (1kb)",
                              "<FILE> song.XM (1023b)"}));

    browser->clearExtensions();
    browser->refreshFiles();
    // With no filter there are the six files, dir.txt and "..".
    EXPECT_EQ(browser->getNumItems(), 8);

    // A list that ends right after an extension still ends there.
    const char* const cut[] = {"mod", nullptr};
    browser->addExtensions(cut);
    browser->refreshFiles();
    EXPECT_EQ(items(), (Names{"<DIR>  ..", "<DIR>  dir.txt", "<FILE> old.Mod (1kb)"}));
}

TEST_F(KwListBoxFileBrowserTest, EntriesNobodyCouldExamineStillList)
{
    makeFile("a.xm", 1);
    // A link to nothing appears in the directory but its target cannot be examined, so there is no
    // size to show or sort by.
    ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling.xm").c_str()), 0);
    ASSERT_EQ(symlink(path("nowhere2").c_str(), path("b-dangling").c_str()), 0);
    // Every sort order has to cope with the missing size and keep all four rows: "..", a.xm and
    // the two links.
    for (int type = 0; type < KwListBoxFileBrowser::NumSortTypes; type++) {
        browser->setSortType(static_cast<KwListBoxFileBrowser::SortTypes>(type));
        browser->refreshFiles();
        EXPECT_EQ(browser->getNumItems(), 4);
    }
    browser->setSortType(KwListBoxFileBrowser::SortByName);
    browser->refreshFiles();
    EXPECT_EQ(items(), (Names{"<DIR>  ..", "<FILE> a.xm (1b)", "<FILE> b-dangling", "<FILE> dangling.xm"}));
}

TEST_F(KwListBoxFileBrowserTest, TypedLettersCycleThroughMatchingNames)
{
    for (const char* n : {"alpha", "beta", "bravo", "charlie"})
        makeFile(n, 1);
    browser->refreshFiles();
    browser->setSelectedIndex(2, false, false); // .., alpha, beta
    listener.events.clear();
    // The search starts after the selected row and wraps: from beta (2) to bravo (3), then round
    // to beta again. Case is ignored, and "d" matches nothing, so it neither moves the selection
    // nor sends an event.
    typeText(*input, "b");
    EXPECT_EQ(names()[browser->getSelectedIndex()], "bravo");
    typeText(*input, "b");
    EXPECT_EQ(names()[browser->getSelectedIndex()], "beta");
    typeText(*input, "B");
    EXPECT_EQ(names()[browser->getSelectedIndex()], "bravo");
    typeText(*input, "d");
    EXPECT_EQ(names()[browser->getSelectedIndex()], "bravo");
    EXPECT_EQ(intEventsFrom(listener, browser, evSelectionChanging, evSelectionChanged),
              (std::vector<std::pair<EEventDescriptor, kw_int32>>{
                  {evSelectionChanged, 3}, {evSelectionChanged, 2}, {evSelectionChanged, 3}}));
}

TEST_F(KwListBoxFileBrowserTest, HistoryGoesBackAndForward)
{
    makeDir("A");
    makeDir("A/B");
    makeDir("A/C");
    // gotoPath sets the starting point without leaving anything to go back to, unlike stepInto
    // below.
    ASSERT_TRUE(browser->gotoPath(path("A").c_str()));
    EXPECT_FALSE(browser->canPrev());
    EXPECT_FALSE(browser->canNext());

    ASSERT_TRUE(browser->stepInto(KwPathEntry("B", KwPathEntry::Directory, 0)));
    EXPECT_EQ(current(), dirText("A/B"));
    EXPECT_EQ(cwd(), path("A/B"));
    EXPECT_TRUE(browser->canPrev());
    EXPECT_FALSE(browser->canNext());
    browser->prev();
    EXPECT_EQ(current(), dirText("A"));
    EXPECT_FALSE(browser->canPrev());
    EXPECT_TRUE(browser->canNext());
    browser->next();
    EXPECT_EQ(current(), dirText("A/B"));
    browser->prev();

    // A move after going back forgets the forward part.
    ASSERT_TRUE(browser->stepInto(KwPathEntry("C", KwPathEntry::Directory, 0)));
    EXPECT_FALSE(browser->canNext());
    browser->prev();
    EXPECT_EQ(current(), dirText("A"));
    EXPECT_FALSE(browser->canPrev());

    // Moves that go nowhere record nothing; files cannot be entered.
    browser->next();
    // The step forward led to A/C, so these two moves go to A and then to the root, and a single
    // prev returns to A.
    browser->gotoParent();
    browser->gotoParent();
    EXPECT_EQ(current(), dirText());
    browser->prev();
    EXPECT_EQ(current(), dirText("A"));
    EXPECT_FALSE(browser->stepInto(KwPathEntry("B", KwPathEntry::File, 0)));
    EXPECT_FALSE(browser->stepInto(KwPathEntry("missing", KwPathEntry::Directory, 0)));
    EXPECT_EQ(current(), dirText("A"));

    // Double click on a row: the owner learns which entry was activated.
    browser->refreshFiles();
    listener.events.clear();
    // The y value is the control's top 10, the 2 pixel inset, one 8 pixel row and 3 more, which
    // lands in row 1, "B" below "..". The click only reports; entering is left to the call that
    // follows.
    doubleClick(*input, rig->screen, 30, 10 + 2 + 8 + 3);
    EXPECT_EQ(intEventsFrom(listener, browser, evItemActivated, evItemActivated).back().second, 1);
    EXPECT_TRUE(browser->stepIntoCurrentSelection());
    EXPECT_EQ(current(), dirText("A/B"));
}

TEST_F(KwListBoxFileBrowserTest, LongHistoriesForgetTheOldest)
{
    makeDir("x");
    makeDir("y");
    ASSERT_TRUE(browser->gotoPath(path("x").c_str()));
    // 1200 recorded moves: more than the history holds.
    for (int i = 0; i < 600; i++) {
        browser->gotoParent();
        // Alternates y and x, so each round records two real moves, up and down again. The last
        // round has i = 599 and ends in x.
        ASSERT_TRUE(browser->stepInto(KwPathEntry(i % 2 ? "x" : "y", KwPathEntry::Directory, 0)));
    }
    EXPECT_TRUE(browser->getHistory().overflow);
    const std::string here = current();
    browser->prev();
    EXPECT_NE(current(), here);
    browser->next();
    EXPECT_EQ(current(), here);
}

TEST_F(KwListBoxFileBrowserTest, VanishedDirectoryListsNothingAndBackStillWorks)
{
    makeDir("gone");
    browser->refreshFiles();
    ASSERT_TRUE(browser->stepInto(KwPathEntry("gone", KwPathEntry::Directory, 0)));
    // Removed while it is the working directory, so the next refresh cannot read it and not even
    // ".." is listed.
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    browser->refreshFiles();
    EXPECT_EQ(browser->getNumItems(), 0);
    EXPECT_EQ(browser->getPathEntry(browser->getSelectedIndex()), nullptr);
    EXPECT_FALSE(browser->currentSelectionIsFile());
    EXPECT_FALSE(browser->stepIntoCurrentSelection());
    // Keys, typed letters and painting must all cope with a list that has no rows.
    pressKey(*input, VK_DOWN);
    typeText(*input, "g");
    rig->screen.paint();
    browser->prev();
    EXPECT_EQ(current(), dirText());
    EXPECT_EQ(names(), (Names{".."}));
}

// A folder that may be entered but not read would list as empty: it is
// refused like one that may not be entered, and the list stays as it was.
TEST_F(KwListBoxFileBrowserTest, UnreadableDirectoryAsAnOrdinaryUser)
{
    // Opens the root to other users, who must be able to enter and read it for the test to be
    // about the two folders alone.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    makeDir("locked");
    makeFile("locked/inside", 1);
    makeDir("shut");
    // 0311 lets others enter but not read, 0 allows neither. The file inside has to be made before
    // the mode is taken away.
    ASSERT_EQ(chmod(path("locked").c_str(), 0311), 0);
    ASSERT_EQ(chmod(path("shut").c_str(), 0), 0);
    browser->refreshFiles();
    const Names listed = names();
    ASSERT_EQ(listed, (Names{"..", "locked", "shut"}));
    // A refused step must leave no trace: same path, same rows, and nothing in the history.
    EXPECT_EQ(askAsOrdinaryUser([&] {
                  for (const char* name : {"locked", "shut"})
                      if (browser->stepInto(KwPathEntry(name, KwPathEntry::Directory, 0)) || current() != dirText() ||
                          names() != listed || browser->canPrev())
                          return false;
                  return true;
              }),
              ChildAnswer::Yes);
}

TEST_F(KwListBoxFileBrowserTest, LongNamesScrollSideways)
{
    const std::string longName = std::string(250, 'n') + ".xm";
    makeFile(longName, 5);
    browser->refreshFiles();
    EXPECT_EQ(items()[1], "<FILE> " + longName + " (5b)");
    EXPECT_TRUE(browser->getHorizontalScrollbar()->isVisible());
    browser->setSelectedIndex(1, false, true);
    // The row is 265 characters, far wider than the 290 pixel list, so 300 presses run past the
    // end and the view has to stop by itself.
    for (int i = 0; i < 300; i++)
        pressKey(*input, VK_RIGHT);
    EXPECT_GT(browser->getFirstVisibleColumn(), 200);
    rig->screen.paint();
}
