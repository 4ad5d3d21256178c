/*
 * The constructor opens a regular file once, and the tests then look for marks in its content,
 * with getFileType returning the first kind that fits. The tests share one file object and its
 * read position, so those that read it rewind first and can be called in any order. If the path
 * could not be opened, file stays null and every test answers false.
 */
#include "document/FileIdentificator.h"

#include "document/ArchiveSupport.h"
#include "module/XMFile.h"
#include "module/XModule.h"
#include "samples/SampleLoaderGeneric.h"

#include <cstring>
#include <sys/stat.h>

FileIdentificator::FileIdentificator(const KwString& name) : fileName(name), file(nullptr)
{
    // A directory opens for reading too, and every reader would then see an
    // empty file; only regular files are looked at.
    struct stat st;
    if (stat(fileName.getStrBuffer(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    file = new XMFile(fileName.getStrBuffer(), false);
    if (!file->isOpen()) {
        // Dropping the unopened object lets the tests check for null alone.
        delete file;
        file = nullptr;
    }
}

FileIdentificator::~FileIdentificator()
{
    delete file;
}

int FileIdentificator::getFileType()
{
    if (!file)
        return FileTypeUnknown;
    if (isInstrument())
        return FileTypeInstrument;
    if (isPattern())
        return FileTypePattern;
    // The order of this test and the pattern test does not matter: they demand different
    // extensions, so one file cannot pass both.
    if (isTrack())
        return FileTypeTrack;
    if (isModule())
        return FileTypeModule;
    if (isCompressed())
        return FileTypeCompressed;
    if (isSample())
        return FileTypeSample;
    return FileTypeUnknown;
}

bool FileIdentificator::isInstrument()
{
    if (!file)
        return false;
    char head[21];
    // A file shorter than 21 bytes leaves zeros at the end, so the result of the read needs no
    // check.
    std::memset(head, 0, sizeof head);
    if (file->seek(0) != 0)
        return false;
    file->read(head, 1, sizeof head);
    return std::memcmp(head, "GF1PATCH", 8) == 0 || std::memcmp(head, "Extended Instrument: ", 21) == 0;
}

// Size, header and extension must all agree. A file of 10244 bytes passes the size test, as 10240
// is 64 times 160.
bool FileIdentificator::isPatternOrTrack(const char* extension)
{
    if (!file)
        return false;
    // 4 header bytes, then 160 bytes per row (32 channels of 5-byte cells).
    if ((zp_uint32)(file->size() - 4) % 160 != 0)
        return false;
    if (file->seek(0) != 0)
        return false;
    zp_ubyte header[4] = {0, 0, 0, 0};
    if (file->read(header, 1, 4) != 4)
        return false;
    // The bytes 01 00 40 00 read as 1 and 64 and pass.
    if (LittleEndian::GET_WORD(header) != 1 || LittleEndian::GET_WORD(header + 2) > 256)
        return false;
    // Upper-casing touches only a to z; KwString's extension is the text from
    // the last dot of the final path component.
    KwString ext = fileName.getExtension();
    ext.toUpper();
    return std::strcmp(ext.getStrBuffer(), extension) == 0;
}

bool FileIdentificator::isPattern()
{
    return isPatternOrTrack(".XP");
}

bool FileIdentificator::isTrack()
{
    return isPatternOrTrack(".XT");
}

bool FileIdentificator::isModule()
{
    if (!file)
        return false;
    zp_ubyte head[XModule::IdentifyBufferSize];
    std::memset(head, 0, sizeof head);
    if (file->seek(0) != 0)
        return false;
    file->read(head, 1, sizeof head);
    // The real file size goes along, since the buffer holds only the start of the file.
    return XModule::identifyModule(head, file->size()) != nullptr;
}

bool FileIdentificator::isCompressed()
{
    if (!file || file->seek(0) != 0)
        return false;
    return ArchiveSupport::isArchive(fileName, *file);
}

bool FileIdentificator::isSample()
{
    if (!file)
        return false;
    // The loader is given the name, not the shared file object.
    return SampleLoaderGeneric(fileName.getStrBuffer()).identifyFormat();
}
