// Finds the first member of a ZIP archive that is a module and copies it out.
// zziplib reads the archive and inflates; this decides which member is taken.
#pragma once

#include "core/KwString.h"
#include "module/BasicTypes.h"

class DecodeBudget;

class ZipExtractor
{
public:
    // Result codes of parseZip.
    enum Codes
    {
        Success = 0,
        CannotOpenArchive = 1,
        NotAnArchive = 2,
        NoEntries = 3,
        ReadError = 4,   // also damaged data: a CRC or size the directory denies
        NoModule = 5,
        OutOfMemory = 6,
        CannotOpenMember = 7
    };

    explicit ZipExtractor(const KwString& archiveName) : archiveName(archiveName) {}

    // True exactly when `code` is set to Success. With `extract`, the module
    // member is written to outFileName.
    bool parseZip(int& code, bool extract, const KwString& outFileName);

private:
    bool copyMember(void* member, unsigned char* buffer, int headBytes, unsigned int directorySize,
                    zp_uint32 directoryCrc, DecodeBudget& budget, const KwString& outFileName);

    KwString archiveName;
};
