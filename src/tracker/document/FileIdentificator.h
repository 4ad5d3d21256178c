// Tells what kind of file a path names when nobody has said so: a file named
// on the command line, one chosen while the disk menu shows every file, and
// the file an archive was unpacked into. It accepts what the module readers,
// the archive unpacker and the sample readers recognise by content; raw
// sample data, which has no mark of its own, is never guessed.
#pragma once

#include "core/KwString.h"

class XMFile;

class FileIdentificator
{
public:
    enum FileKinds
    {
        FileTypeUnknown = 0,
        FileTypeModule = 1,
        FileTypeInstrument = 2,
        FileTypeSample = 3,
        FileTypePattern = 4,
        FileTypeTrack = 5,
        FileTypeCompressed = 6
    };

    explicit FileIdentificator(const KwString& fileName);
    ~FileIdentificator();

    FileIdentificator(const FileIdentificator&) = delete;
    FileIdentificator& operator=(const FileIdentificator&) = delete;

    // The first test that matches, in the order below; the order is part of
    // the answer (an instrument signature wins over everything, a module is
    // never called an archive or a sample).
    int getFileType();

    // The single tests; all but isSample need the file to be open. isSample
    // asks the format readers only: the raw reader takes any file at all, so
    // a text file or a damaged song would pass for a sample.
    bool isInstrument();
    bool isPattern();
    bool isTrack();
    bool isModule();
    bool isCompressed();
    bool isSample();

private:
    // Pattern and track files share their size and header rule; only the
    // extension tells them apart.
    bool isPatternOrTrack(const char* extension);

    KwString fileName;
    XMFile* file;
};
