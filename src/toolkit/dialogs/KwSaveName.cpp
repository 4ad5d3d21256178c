/*
 * Turns what was typed as a name into a file or folder name by working on the text alone, asking
 * the file system only when looking for a folder. The helpers compare endings and last path parts.
 * folderNamed goes through the typed name and two shortened forms and returns the first that is a
 * folder, while trimmed, withExtension and isUsable shape and check a file name. Nothing is kept
 * between calls.
 */
#include "dialogs/KwSaveName.h"

#include "dialogs/KwPath.h"
#include "dialogs/KwPathEntry.h"

#include <cstring>
#include <strings.h>

const char* const KwSaveName::refusedText = "Not saved: the name is blank or begins with a dot.";

namespace {

// The length test comes first because text + length - n would otherwise point before the text. For
// "Song.XM" and ".xm" the comparison starts at index 4.
bool endsWithNoCase(const char* text, kw_uint32 length, const KwString& suffix)
{
    const kw_uint32 n = suffix.length();
    return n <= length && strncasecmp(text + length - n, suffix.getStrBuffer(), n) == 0;
}

KwString withoutTrailingBlanks(const KwString& typed)
{
    kw_uint32 length = typed.length();
    while (length > 0 && typed.getStrBuffer()[length - 1] == ' ')
        length--;
    return KwString(typed.getStrBuffer(), length);
}

// True only when the whole last part is ".", so "a/." matches but "a/.." and "song." do not.
bool endsInDot(const KwString& name)
{
    const char* text = name.getStrBuffer();
    const char* slash = std::strrchr(text, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : text, ".") == 0;
}

bool isFolder(const KwString& name, const KwString& folder)
{
    // The factory hands over the entry, which has to be deleted here.
    KwPathEntry* entry = KwPathFactory::createPathEntry();
    // A name from the root gets an empty folder, so it is not looked up below the current one.
    entry->create(name.getStrBuffer()[0] == '/' ? KwString() : folder, name);
    const bool directory = entry->isDirectory();
    delete entry;
    return directory;
}

} // namespace

KwString KwSaveName::trimmed(const KwString& typed)
{
    const char* text = typed.getStrBuffer();
    kw_uint32 length = typed.length();
    while (length > 0 && (text[length - 1] == '.' || text[length - 1] == ' '))
        length--;
    return KwString(text, length);
}

KwString KwSaveName::withExtension(const KwString& name, const KwString& extension)
{
    KwString result(name);
    if (!endsWithNoCase(name.getStrBuffer(), name.length(), extension))
        result.append(extension);
    return result;
}

bool KwSaveName::isUsable(const KwString& name, const KwString& extension)
{
    const char* text = name.getStrBuffer();
    const char* slash = std::strrchr(text, '/');
    const char* last = slash != nullptr ? slash + 1 : text;
    if (last[0] == '.')
        return false;
    // Only the last part counts: "a/ .xm" has a stem of one blank once the extension is taken off,
    // and is refused.
    kw_uint32 stem = static_cast<kw_uint32>(std::strlen(last));
    if (endsWithNoCase(last, stem, extension))
        stem -= extension.length();
    for (kw_uint32 i = 0; i < stem; i++)
        if (last[i] != '.' && last[i] != ' ')
            return true;
    return false;
}

KwString KwSaveName::folderNamed(const KwString& typed, const KwString& folder)
{
    // The order matters: ".." has to be tried as typed, since trimming leaves it empty.
    const KwString candidates[] = {typed, withoutTrailingBlanks(typed), trimmed(typed)};
    for (const KwString& name : candidates)
        if (!name.isEmpty() && !endsInDot(name) && isFolder(name, folder))
            return name;
    return KwString();
}
