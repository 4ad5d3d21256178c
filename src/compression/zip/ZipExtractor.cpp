#include "zip/ZipExtractor.h"

#include "front/UnpackOutput.h"
#include "module/XModule.h"
#include "zip/MyIO.h"

#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>
#include <zzip/lib.h>
#include <zzip/zzip.h>

namespace {

const int BufferSize = 16384;
// zziplib's open mode: the exact stored name, case and paths kept.
const int ExactName = 8;

// Reads up to `length` bytes; fewer only at the member's end. Negative on a
// read error.
zzip_ssize_t readFully(ZZIP_FILE* member, unsigned char* buffer, zzip_ssize_t length)
{
    zzip_ssize_t got = 0;
    while (got < length) {
        const zzip_ssize_t n = zzip_file_read(member, buffer + got, (zzip_size_t)(length - got));
        if (n < 0)
            return n;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// The CRC-32 the central directory gives for the entry zzip_dir_read returns
// next. The library checks no CRC and its public entry record carries none;
// its directory record, which lib.h declares for code built on the library,
// does.
bool nextEntry(ZZIP_DIR* dir, ZZIP_DIRENT& entry, zp_uint32& crc)
{
    const zzip_dir_hdr* header = dir->hdr;
    if (!header || !zzip_dir_read(dir, &entry))
        return false;
    crc = header->d_crc32;
    return true;
}

zp_uint32 crc32Of(zp_uint32 crc, const unsigned char* data, zzip_ssize_t length)
{
    return (zp_uint32)crc32(crc, data, (uInt)length);
}

} // namespace

bool ZipExtractor::copyMember(void* memberHandle, unsigned char* buffer, int headBytes, unsigned int directorySize,
                              zp_uint32 directoryCrc, DecodeBudget& budget, const KwString& outFileName)
{
    ZZIP_FILE* member = static_cast<ZZIP_FILE*>(memberHandle);
    // The directory's size for the member is the most it may produce; it must
    // produce exactly that, or the module would come out cut short.
    if (directorySize > UnpackLimits::MaxOutputBytes || (unsigned int)headBytes > directorySize)
        return false;
    UnpackOutput out(outFileName, directorySize);
    if (!out.write(buffer, (zp_uint32)headBytes))
        return false;
    zp_uint32 crc = crc32Of(0, buffer, headBytes);
    for (;;) {
        const zzip_ssize_t n = zzip_file_read(member, buffer, BufferSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!budget.take((uint64_t)n) || !out.write(buffer, (zp_uint32)n))
            return false;
        crc = crc32Of(crc, buffer, n);
    }
    return out.close() && out.written() == directorySize && crc == directoryCrc;
}

bool ZipExtractor::parseZip(int& code, bool extract, const KwString& outFileName)
{
    const int fd = Myopen(const_cast<char*>(archiveName.getStrBuffer()), 0);
    if (fd < 0) {
        code = CannotOpenArchive;
        return false;
    }
    zzip_error_t error = ZZIP_NO_ERROR;
    ZZIP_DIR* dir = zzip_dir_fdopen_ext_io(fd, &error, nullptr, MyIOHandlers());
    if (!dir) {
        // The library has closed the descriptor.
        code = NotAnArchive;
        return false;
    }
    ZZIP_DIRENT entry;
    zp_uint32 entryCrc = 0;
    if (!nextEntry(dir, entry, entryCrc)) {
        code = NoEntries;
        zzip_dir_close(dir);
        return false;
    }

    // Even identification inflates the head of every member, so the bound on
    // decoded bytes holds for both.
    DecodeBudget budget;
    do {
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[BufferSize]);
        if (!buffer) {
            code = OutOfMemory;
            zzip_dir_close(dir);
            return false;
        }
        std::memset(buffer.get(), 0, BufferSize);
        ZZIP_FILE* member = entry.d_name ? zzip_file_open(dir, entry.d_name, ExactName) : nullptr;
        if (!member) {
            code = CannotOpenMember;
            zzip_dir_close(dir);
            return false;
        }
        const zzip_ssize_t headBytes = readFully(member, buffer.get(), BufferSize);
        // Extracting, a damaged member ends the search: it may have been the
        // module, and a later member must not stand in for it. A member that
        // came out whole within the head is checked here; the module member
        // is checked as it is copied; a longer member that is no module is
        // skipped unread. Identification looks at the heads alone, so that a
        // damaged archive is still known as one and its unpacking then fails.
        const bool whole = headBytes >= 0 && headBytes < BufferSize;
        if (extract && (headBytes < 0 || (whole && ((unsigned int)headBytes != (unsigned int)entry.st_size ||
                                                    crc32Of(0, buffer.get(), headBytes) != entryCrc)))) {
            code = ReadError;
            zzip_file_close(member);
            zzip_dir_close(dir);
            return false;
        }
        // A member whose data cannot even be read is no module.
        const bool isModule = headBytes >= 0 && budget.take((uint64_t)headBytes) &&
                              XModule::identifyModule(buffer.get(), (zp_uint32)entry.st_size) != nullptr;
        if (isModule) {
            if (extract && !copyMember(member, buffer.get(), (int)headBytes, (unsigned int)entry.st_size, entryCrc,
                                       budget, outFileName)) {
                code = ReadError;
                zzip_file_close(member);
                zzip_dir_close(dir);
                return false;
            }
            zzip_file_close(member);
            code = Success;
            zzip_dir_close(dir);
            return true;
        }
        zzip_file_close(member);
        if (budget.remaining() == 0)
            break;
    } while (nextEntry(dir, entry, entryCrc));

    zzip_dir_close(dir);
    code = NoModule;
    return false;
}
