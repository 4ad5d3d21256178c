#include "dialogs/KwPath.h"
#include "dialogs/KwPath_POSIX.h"
#include "support/OrdinaryUser.h"
#include "support/TempDirectoryTree.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace zt_test;

namespace {

class KwPathTest : public TempDirectoryTree
{
protected:
    // Clones of the listing, and which names the walker's own entries call
    // hidden (a clone is a plain entry that knows only its kind).
    std::map<std::string, const KwPathEntry*> listAll(KwPath& walker, std::vector<std::unique_ptr<KwPathEntry>>& keep)
    {
        std::map<std::string, const KwPathEntry*> entries;
        hidden.clear();
        for (const KwPathEntry* e = walker.getFirstEntry(); e != nullptr; e = walker.getNextEntry()) {
            keep.emplace_back(e->clone());
            entries[e->getName().getStrBuffer()] = keep.back().get();
            hidden[e->getName().getStrBuffer()] = e->isHidden();
        }
        return entries;
    }

    std::map<std::string, bool> hidden;

    static int openDescriptors()
    {
        int n = 0;
        DIR* d = opendir("/proc/self/fd");
        if (d == nullptr)
            return -1;
        while (readdir(d) != nullptr)
            n++;
        closedir(d);
        return n;
    }

    static std::string str(const KwString& s) { return s.getStrBuffer(); }
};

} // namespace

TEST_F(KwPathTest, ChangeStoresTheSeparatorAndRefusesMissingDirectories)
{
    makeDir("songs");
    KwPath_POSIX walker;
    EXPECT_TRUE(walker.change(path("songs").c_str()));
    EXPECT_EQ(str(walker.getStoredPath()), dirText("songs"));
    EXPECT_EQ(cwd(), path("songs"));
    EXPECT_TRUE(walker.change(dirText().c_str()));
    EXPECT_EQ(str(walker.getStoredPath()), dirText());
    EXPECT_EQ(str(walker.getCurrent()), dirText());

    EXPECT_FALSE(walker.change(path("missing").c_str()));
    EXPECT_EQ(str(walker.getStoredPath()), dirText());
    EXPECT_EQ(str(walker.getCurrent()), dirText());

    // Entering a file fails and changes nothing.
    makeFile("a.xm", 3);
    EXPECT_FALSE(walker.stepInto("a.xm"));
    EXPECT_TRUE(walker.stepInto("songs"));
    EXPECT_EQ(str(walker.getCurrent()), dirText("songs"));
    walker.gotoParent();
    EXPECT_EQ(str(walker.getCurrent()), dirText());

    EXPECT_TRUE(walker.gotoRoot());
    walker.gotoParent();
    EXPECT_EQ(str(walker.getCurrent()), "/");
    EXPECT_EQ(walker.getPathSeparatorAsASCII(), '/');
    EXPECT_EQ(str(walker.getPathSeparator()), "/");
}

TEST_F(KwPathTest, RelativeNamesAndLongWalksStayCorrect)
{
    makeDir("sub");
    makeDir("sub/deeper");
    KwPath_POSIX walker;
    ASSERT_TRUE(walker.change(path().c_str()));
    // A relative change resolves against where the walker stands, and its
    // listing shows that directory, not one nested below it.
    ASSERT_TRUE(walker.change("sub"));
    EXPECT_EQ(str(walker.getCurrent()), dirText("sub"));
    bool sawDeeper = false;
    for (const KwPathEntry* e = walker.getFirstEntry(); e != nullptr; e = walker.getNextEntry())
        sawDeeper = sawDeeper || str(e->getName()) == "deeper";
    EXPECT_TRUE(sawDeeper);

    // Thousands of steps down and up do not pile ".." into the path.
    for (int i = 0; i < 3000; i++) {
        ASSERT_TRUE(walker.stepInto("deeper")) << i;
        walker.gotoParent();
    }
    EXPECT_EQ(str(walker.getStoredPath()), dirText("sub"));
    EXPECT_TRUE(walker.stepInto("deeper"));
}

TEST_F(KwPathTest, HomeFollowsTheEnvironment)
{
    makeDir("home");
    KwPath_POSIX walker;
    unsetenv("HOME");
    EXPECT_FALSE(walker.canGotoHome());
    const KwString before = walker.getCurrent();
    EXPECT_FALSE(walker.gotoHome());
    EXPECT_EQ(str(walker.getCurrent()), str(before));

    setenv("HOME", path("home").c_str(), 1);
    EXPECT_TRUE(walker.canGotoHome());
    EXPECT_TRUE(walker.gotoHome());
    EXPECT_EQ(str(walker.getCurrent()), dirText("home"));
}

TEST_F(KwPathTest, EntriesAreClassifiedByTheFileSystem)
{
    makeDir("sub");
    makeFile("song.xm", 100);
    makeFile(".hidden", 1);
    makeFile("huge.wav", 3LL << 30); // sparse
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    ASSERT_EQ(symlink(path("sub").c_str(), path("link").c_str()), 0);

    KwPath_POSIX walker(dirText().c_str());
    std::vector<std::unique_ptr<KwPathEntry>> keep;
    auto entries = listAll(walker, keep);
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_TRUE(hidden["."]);
    EXPECT_TRUE(hidden[".hidden"]);
    EXPECT_TRUE(hidden["pipe"]);
    EXPECT_FALSE(hidden[".."]);
    EXPECT_FALSE(hidden["dangling"]);
    EXPECT_TRUE(entries[".."]->isParent());
    EXPECT_TRUE(entries[".."]->isDirectory());
    EXPECT_TRUE(entries["sub"]->isDirectory());
    EXPECT_TRUE(entries["link"]->isDirectory());
    EXPECT_TRUE(entries["song.xm"]->isFile());
    EXPECT_EQ(entries["song.xm"]->getSize(), 100);
    EXPECT_EQ(entries["huge.wav"]->getSize(), 3LL << 30);
    EXPECT_EQ(entries["pipe"]->getType(), KwPathEntry::Hidden);
    EXPECT_EQ(entries["dangling"]->getType(), KwPathEntry::Nothing);
    EXPECT_FALSE(entries["dangling"]->isFile());

    // The walker's answers are POSIX entries; clones are plain copies.
    const KwPathEntry* first = walker.getFirstEntry();
    ASSERT_NE(first, nullptr);
    const KwPathEntry* pointer = first;
    while (walker.getNextEntry() != nullptr) {
    }
    const KwPathEntry* again = walker.getFirstEntry();
    EXPECT_EQ(again, pointer); // one reused entry
    while (walker.getNextEntry() != nullptr) {
    }

    EXPECT_TRUE(walker.fileExists((dirText() + "song.xm").c_str()));
    EXPECT_FALSE(walker.fileExists(dirText("sub").c_str()));
    EXPECT_FALSE(walker.fileExists((dirText() + "pipe").c_str()));
    EXPECT_FALSE(walker.fileExists((dirText() + "missing").c_str()));

    KwPathEntry bigger("song.xm", KwPathEntry::File, 101);
    EXPECT_FALSE(entries["song.xm"]->compareTo(bigger));
    EXPECT_TRUE(entries["song.xm"]->compareTo(KwPathEntry("song.xm", KwPathEntry::File, 100)));

    // A typed name that names nothing is neither file nor directory.
    std::unique_ptr<KwPathEntry> typed(KwPathFactory::createPathEntry());
    EXPECT_TRUE(typed->getName().isEmpty());
    typed->create(dirText().c_str(), "new song.xm");
    EXPECT_EQ(str(typed->getName()), "new song.xm");
    EXPECT_EQ(typed->getType(), KwPathEntry::Nothing);
}

TEST_F(KwPathTest, AbandonedListingsAreClosed)
{
    for (int i = 0; i < 5; i++)
        makeFile("f" + std::to_string(i));
    const int before = openDescriptors();
    ASSERT_GT(before, 0);
    {
        KwPath_POSIX walker(dirText().c_str());
        ASSERT_NE(walker.getFirstEntry(), nullptr);
        EXPECT_EQ(openDescriptors(), before + 1);
        // A new listing replaces the unfinished one.
        ASSERT_NE(walker.getFirstEntry(), nullptr);
        EXPECT_EQ(openDescriptors(), before + 1);
    }
    // The walker went with its listing still open.
    EXPECT_EQ(openDescriptors(), before);

    std::unique_ptr<KwPath> made(KwPathFactory::createPath());
    EXPECT_EQ(made->getCurrent().getStrBuffer(), cwd() + "/");
}

TEST_F(KwPathTest, UnreadableDirectoriesListNothing)
{
    makeDir("gone");
    KwPath_POSIX walker(dirText("gone").c_str());
    // Removed while we stand in it, as another program may do.
    ASSERT_EQ(rmdir(path("gone").c_str()), 0);
    EXPECT_EQ(walker.getFirstEntry(), nullptr);
    EXPECT_EQ(walker.getNextEntry(), nullptr);
    EXPECT_TRUE(walker.change(path().c_str()));

    // A folder that may be entered but not read, and one that may not even
    // be entered, as an ordinary user meets them: both are refused, and the
    // walker and the working directory stay where they were.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    makeDir("locked");
    makeDir("shut");
    ASSERT_EQ(chmod(path("locked").c_str(), 0311), 0);
    ASSERT_EQ(chmod(path("shut").c_str(), 0), 0);
    const std::string here = dirText();
    EXPECT_EQ(askAsOrdinaryUser([&] {
                  for (const char* name : {"locked", "shut"}) {
                      if (walker.stepInto(name) || walker.change(dirText(name).c_str()))
                          return false;
                      if (str(walker.getCurrent()) != here || walker.getFirstEntry() == nullptr)
                          return false;
                  }
                  return true;
              }),
              ChildAnswer::Yes);
}
