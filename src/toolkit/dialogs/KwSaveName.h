// What a name typed to save under becomes, the same in the file panels and
// in the disk menu's name field. Nobody means a file "song." or "tune.xm ",
// so the dots and blanks a name ends with go; but a folder is entered by the
// name it has, ".." and "a/.." among them. A name is refused when it
// leaves nothing but dots and blanks before the extension, or begins with a
// dot, which hides the file from every list of the program: a song saved
// there could not be found again.
#pragma once

#include "core/KwString.h"

class KwSaveName
{
public:
    // Why a name was refused, for the message that says so.
    static const char* const refusedText;

    static KwString trimmed(const KwString& typed);
    // The name with the extension (given with its dot) appended, unless it
    // ends with it in any letter case.
    static KwString withExtension(const KwString& name, const KwString& extension);
    // Whether the file the name's last part names is listed and has more
    // than dots and blanks before the extension.
    static bool isUsable(const KwString& name, const KwString& extension);
    // The name under which what was typed names a folder, looked up from
    // `folder` unless it begins at the root: as typed, then without the
    // blanks it ends with, then trimmed. Empty when none of them is one,
    // and for a last part "." (the folder one is in, which nobody types to
    // go to): such a name stays a file name, with the rules above.
    static KwString folderNamed(const KwString& typed, const KwString& folder);
};
