#include "zip/ZipExtractor.h"

#include "front/UnpackOutput.h"
#include "module/XModule.h"
#include "zip/MyIO.h"

#include <cstring>
#include <memory>
#include <new>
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

} // namespace

bool ZipExtractor::copyMember(void* memberHandle, unsigned char* buffer, int headBytes, unsigned int directorySize,
                              DecodeBudget& budget, const KwString& outFileName)
{
    ZZIP_FILE* member = static_cast<ZZIP_FILE*>(memberHandle);
    // The directory's size for the member is the most it may produce; it must
    // produce exactly that, or the module would come out cut short.
    if (directorySize > UnpackLimits::MaxOutputBytes || (unsigned int)headBytes > directorySize)
        return false;
    UnpackOutput out(outFileName, directorySize);
    if (!out.write(buffer, (zp_uint32)headBytes))
        return false;
    for (;;) {
        const zzip_ssize_t n = zzip_file_read(member, buffer, BufferSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!budget.take((uint64_t)n) || !out.write(buffer, (zp_uint32)n))
            return false;
    }
    return out.close() && out.written() == directorySize;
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
    if (!zzip_dir_read(dir, &entry)) {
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
        // A member whose data cannot even be read is no module; the ones
        // after it may be.
        const bool isModule = headBytes >= 0 && budget.take((uint64_t)headBytes) &&
                              XModule::identifyModule(buffer.get()) != nullptr;
        if (isModule) {
            if (extract && !copyMember(member, buffer.get(), (int)headBytes, (unsigned int)entry.st_size, budget,
                                       outFileName)) {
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
    } while (zzip_dir_read(dir, &entry));

    zzip_dir_close(dir);
    code = NoModule;
    return false;
}
