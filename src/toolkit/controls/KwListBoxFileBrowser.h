// A list box showing one directory: hidden entries and files that fail the
// extension filter are left out, the rest sorted by name, size or
// extension with ".." on top, with a history of visited directories for
// Back and Forward and a jump to the next name starting with a typed
// letter. Owners decide what an activated entry means.
#pragma once

#include "controls/KwListBox.h"
#include "dialogs/KwPathEntry.h"
#include "core/KwUndoStack.h"

class KwPath;

class KwListBoxFileBrowser : public KwListBox
{
public:
    enum SortTypes
    {
        SortByName = 0,
        SortBySize = 1,
        SortByExtension = 2,
        NumSortTypes = 3
    };

    KwListBoxFileBrowser(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                         const KwSize& size);
    ~KwListBoxFileBrowser() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    bool receiveTimerEvent() const override { return false; }

    void refreshFiles();
    // The walker's change alone; the history is not touched.
    bool gotoPath(const KwString& path, bool reload = true);
    bool stepInto(const KwPathEntry& entry);
    bool stepIntoCurrentSelection();
    void gotoRoot();
    void gotoHome();
    void gotoParent();
    void prev();
    void next();
    bool canPrev() const;
    bool canNext() const;
    bool canGotoHome() const;
    bool canGotoRoot() const;
    bool canGotoParent() const;

    KwString getCurrentPathAsString() const;
    KwString getCurrentPathAsASCIIString() const { return getCurrentPathAsString(); }
    const KwPathEntry* getPathEntry(kw_int32 index) const;
    bool currentSelectionIsFile() const;
    KwPath& getPath() const { return *path; }

    void addExtension(const KwString& extension, const KwString& description);
    // Pairs of extension and description, ending with a null extension.
    void addExtensions(const char* const* list);
    void clearExtensions();

    void setFilePrefix(const KwString& s);
    void setFileSuffix(const KwString& s);
    void setDirectoryPrefix(const KwString& s);
    void setDirectorySuffix(const KwString& s);
    void setDirectorySuffixPathSeperator();
    void setSortType(SortTypes type) { sortType = type; }
    SortTypes getSortType() const { return sortType; }
    void setSortAscending(bool b) { sortAscending = b; }
    bool isSortAscending() const { return sortAscending; }
    void setCycleFilenames(bool b) { cycleFilenames = b; }

    // The line a list row shows for an entry.
    KwString entryText(const KwPathEntry& entry) const;
    bool checkExtension(const KwPathEntry& entry) const;
    const KwUndoStack<KwString>& getHistory() const { return history; }

private:
    struct Filter
    {
        KwString extension;
        KwString description;
    };

    void sortFileList();
    void buildFileList();
    void cycle(kw_uint16 character);
    void recordMove(const KwString& before);

    KwPath* path;
    KwSimpleVector<KwPathEntry> entries;
    KwUndoStack<KwString> history;
    KwString filePrefix;
    KwString fileSuffix;
    KwString directoryPrefix;
    KwString directorySuffix;
    bool sortAscending;
    bool cycleFilenames;
    KwSimpleVector<Filter> extensions;
    SortTypes sortType;
};
