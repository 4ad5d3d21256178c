/*
 * Shows the contents of one directory as list rows and lets the user move through the file system
 * from them. The path object supplies the current directory and its entries; refreshFiles filters
 * copies of these into the entry vector, sorts them and rebuilds the row texts. Row n and entry n
 * must stay the same item, because selection, stepping and key search use the row index to find
 * the entry. Moves such as stepping in or going to the parent are put into the history, which prev
 * and next then walk.
 */
#include "controls/KwListBoxFileBrowser.h"

#include "dialogs/KwPath.h"
#include "core/KwScreen.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <strings.h>

// Builds a bordered, read-only, scrollable list. No directory is read here, so the rows stay empty
// until refreshFiles runs, directly or through a move.
KwListBoxFileBrowser::KwListBoxFileBrowser(kw_int32 controlId, KwScreen* parentScreen,
                                           EventListenerInterface* listener, const KwPoint& loc, const KwSize& sz)
    : KwListBox(controlId, parentScreen, listener, loc, sz, true, false, true, true),
      path(KwPathFactory::createPath()),
      entries(16, true),
      history(1024),
      filePrefix("<FILE> "),
      directoryPrefix("<DIR>  "),
      sortAscending(true),
      cycleFilenames(true),
      extensions(16, true),
      sortType(SortByName)
{
    setRightButtonSelects(true);
}

KwListBoxFileBrowser::~KwListBoxFileBrowser()
{
    delete path;
}

KwString KwListBoxFileBrowser::getCurrentPathAsString() const
{
    return path->getCurrent();
}

// The pointer is valid only until the next refreshFiles, which empties the vector that owns the
// entries.
const KwPathEntry* KwListBoxFileBrowser::getPathEntry(kw_int32 index) const
{
    return entries.get(index);
}

bool KwListBoxFileBrowser::currentSelectionIsFile() const
{
    const KwPathEntry* entry = entries.get(getSelectedIndex());
    return entry != nullptr && entry->isFile();
}

void KwListBoxFileBrowser::addExtension(const KwString& extension, const KwString& description)
{
    extensions.add(new Filter{extension, description});
}

// Takes extension and description in turn up to a null pointer: {"txt", "Text", "log", "Logs",
// nullptr} adds two filters.
void KwListBoxFileBrowser::addExtensions(const char* const* list)
{
    for (kw_int32 i = 0; list[i] != nullptr; i += 2) {
        // A list cut short after an extension ends there.
        addExtension(list[i], list[i + 1] != nullptr ? list[i + 1] : "");
        if (list[i + 1] == nullptr)
            break;
    }
}

void KwListBoxFileBrowser::clearExtensions()
{
    extensions.removeAll();
}

// Like the other prefix and suffix setters, this leaves existing rows as they are; the new text
// appears when buildFileList next runs.
void KwListBoxFileBrowser::setFilePrefix(const KwString& s)
{
    filePrefix = s;
}

void KwListBoxFileBrowser::setFileSuffix(const KwString& s)
{
    fileSuffix = s;
}

void KwListBoxFileBrowser::setDirectoryPrefix(const KwString& s)
{
    directoryPrefix = s;
}

void KwListBoxFileBrowser::setDirectorySuffix(const KwString& s)
{
    directorySuffix = s;
}

void KwListBoxFileBrowser::setDirectorySuffixPathSeperator()
{
    const char separator[2] = {path->getPathSeparatorAsASCII(), '\0'};
    directorySuffix = separator;
}

// Without filters everything passes, and directories pass regardless so that navigation stays
// possible. Once a filter is set, files with no extension are dropped. Case is ignored.
bool KwListBoxFileBrowser::checkExtension(const KwPathEntry& entry) const
{
    if (extensions.isEmpty() || entry.isDirectory())
        return true;
    const KwString extension = entry.getExtension();
    if (extension.isEmpty())
        return false;
    for (kw_int32 i = 0; i < extensions.size(); i++)
        if (strcasecmp(extension.getStrBuffer(), extensions.get(i)->extension.getStrBuffer()) == 0)
            return true;
    return false;
}

KwString KwListBoxFileBrowser::entryText(const KwPathEntry& entry) const
{
    const bool directory = entry.isDirectory();
    KwString text(directory ? directoryPrefix : filePrefix);
    text.append(entry.getName());
    text.append(directory ? directorySuffix : fileSuffix);
    if (entry.isFile()) {
        // The shifts round down: 1023 gives "(1023b)", 1536 gives "(1kb)" and 1048575 still gives
        // "(1023kb)".
        const uint64_t s = static_cast<uint64_t>(entry.getSize());
        char sizeText[32];
        if (s < 1024)
            std::snprintf(sizeText, sizeof(sizeText), " (%" PRIu64 "b)", s);
        else if (s < 1048576)
            std::snprintf(sizeText, sizeof(sizeText), " (%" PRIu64 "kb)", s >> 10);
        else
            std::snprintf(sizeText, sizeof(sizeText), " (%" PRIu64 "mb)", s >> 20);
        text.append(sizeText);
    }
    return text;
}

// Groups the entries as parents, then ordinary entries, then drives. The sort type and direction
// affect only the middle group; drives are ordered by name. The three group vectors merely borrow
// the pointers, which go back to the owning vector at the end.
void KwListBoxFileBrowser::sortFileList()
{
    KwSimpleVector<KwPathEntry> parents(16, false), drives(16, false), others(16, false);
    for (kw_int32 i = 0; i < entries.size(); i++) {
        KwPathEntry* e = entries.get(i);
        (e->isParent() ? parents : e->isDrive() ? drives : others).add(e);
    }

    static const KwPathEntry::PathSortByFileRule byName;
    static const KwPathEntry::PathSortBySizeRule bySize;
    static const KwPathEntry::PathSortByExtRule byExtension;
    const KwPathEntry::PathSortRuleInterface& rule =
        sortType == SortBySize ? static_cast<const KwPathEntry::PathSortRuleInterface&>(bySize)
        : sortType == SortByExtension ? static_cast<const KwPathEntry::PathSortRuleInterface&>(byExtension)
                                      : static_cast<const KwPathEntry::PathSortRuleInterface&>(byName);
    if (others.size() >= 2)
        others.sort(rule, !sortAscending);
    drives.sort(byName, false);

    // Take the entries out without deleting them and put them back in the
    // new order.
    while (entries.size() > 0)
        entries.removeNoDelete(entries.size() - 1);
    for (KwSimpleVector<KwPathEntry>* group : {&parents, &others, &drives})
        for (kw_int32 i = 0; i < group->size(); i++)
            entries.add(group->get(i));
}

void KwListBoxFileBrowser::buildFileList()
{
    clear();
    for (kw_int32 i = 0; i < entries.size(); i++)
        addItem(entryText(*entries.get(i)));
}

// Filters take effect here, so a changed extension list needs another call. Sorting must come
// before building the rows, or row indices would point at the wrong entries.
void KwListBoxFileBrowser::refreshFiles()
{
    entries.removeAll();
    for (const KwPathEntry* e = path->getFirstEntry(); e != nullptr; e = path->getNextEntry())
        if (!e->isHidden() && checkExtension(*e))
            entries.add(e->clone());
    sortFileList();
    buildFileList();
}

// Leaves the history alone, unlike the other moves. With reload false the rows still show the old
// directory until refreshFiles is called.
bool KwListBoxFileBrowser::gotoPath(const KwString& newPath, bool reload)
{
    const bool changed = path->change(newPath);
    if (changed && reload)
        refreshFiles();
    return changed;
}

// The caller must read the old directory before moving the path. If the two are equal, as when
// going to the root from the root, the history is unchanged.
void KwListBoxFileBrowser::recordMove(const KwString& before)
{
    const KwString after = path->getCurrent();
    if (after == before)
        return;
    history.Push(before);
    history.Push(after);
    // The shown directory is the one after the current entry.
    if (history.curIndex >= 0)
        history.curIndex--;
}

bool KwListBoxFileBrowser::stepInto(const KwPathEntry& entry)
{
    if (!entry.isDirectory())
        return false;
    const KwString before = path->getCurrent();
    // A refused step returns before the history or the rows are touched.
    if (!path->stepInto(entry.getName()))
        return false;
    recordMove(before);
    refreshFiles();
    return true;
}

bool KwListBoxFileBrowser::stepIntoCurrentSelection()
{
    const KwPathEntry* entry = entries.get(getSelectedIndex());
    if (entry == nullptr)
        return false;
    // The entry goes away with the re-read.
    const KwPathEntry copy(entry->getName(), entry->getType(), entry->getSize());
    return stepInto(copy);
}

void KwListBoxFileBrowser::gotoRoot()
{
    const KwString before = path->getCurrent();
    path->gotoRoot();
    recordMove(before);
    refreshFiles();
}

void KwListBoxFileBrowser::gotoHome()
{
    const KwString before = path->getCurrent();
    path->gotoHome();
    recordMove(before);
    refreshFiles();
}

void KwListBoxFileBrowser::gotoParent()
{
    const KwString before = path->getCurrent();
    path->gotoParent();
    recordMove(before);
    refreshFiles();
}

void KwListBoxFileBrowser::prev()
{
    // No recordMove here: walking the history must not add to it. If there is no target or the
    // change fails, the rows stay as they are.
    const KwString* target = history.Pop();
    if (target != nullptr && path->change(*target))
        refreshFiles();
}

void KwListBoxFileBrowser::next()
{
    const KwString* target = history.Advance();
    if (target != nullptr && path->change(*target))
        refreshFiles();
}

bool KwListBoxFileBrowser::canPrev() const
{
    return !history.IsEmpty();
}

bool KwListBoxFileBrowser::canNext() const
{
    return !history.IsTop();
}

bool KwListBoxFileBrowser::canGotoHome() const
{
    return path->canGotoHome();
}

bool KwListBoxFileBrowser::canGotoRoot() const
{
    return path->canGotoRoot();
}

bool KwListBoxFileBrowser::canGotoParent() const
{
    return path->canGotoParent();
}

// Selects the next entry whose name starts with the character, ignoring case for a to z. The
// search begins after the selection, so repeated presses go through the matches in turn.
void KwListBoxFileBrowser::cycle(kw_uint16 character)
{
    const kw_int32 count = entries.size();
    if (count == 0)
        return;
    const char c = static_cast<char>(character >= 'a' && character <= 'z' ? character - 32 : character);
    const kw_int32 selection = getSelectedIndex();
    for (kw_int32 k = 1; k <= count; k++) {
        // Wraps past the end: with 5 entries and row 3 selected the order is 4, 0, 1, 2, 3, so the
        // selected row is tried last. With selection -1 it starts at row 0.
        const kw_int32 candidate = ((selection + k) % count + count) % count;
        char first = entries.get(candidate)->getName().getStrBuffer()[0];
        if (first >= 'a' && first <= 'z')
            first = static_cast<char>(first - 32);
        if (first == c) {
            setSelectedIndex(candidate, false, true);
            // The listener gets the index read back from the list, and hears of the change before
            // the repaint. Nothing from the search is used after that call, so the handler may
            // refill the list.
            kw_int32 index = getSelectedIndex();
            KwEvent changed(evSelectionChanged, &index, sizeof(index));
            if (eventListener != nullptr)
                eventListener->handleEvent(this, &changed);
            if (screen != nullptr)
                screen->paintControl(this, true);
            return;
        }
    }
}

// The key search runs first, and the event still goes on to the base list whether or not a name
// matched.
kw_int32 KwListBoxFileBrowser::dispatchEvent(KwEvent* event)
{
    if (event->getID() == evCharacter && cycleFilenames && eventListener != nullptr) {
        const kw_uint16 c = event->getCharacter();
        if (c < 255)
            cycle(c);
    }
    return KwListBox::dispatchEvent(event);
}
