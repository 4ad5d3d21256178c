/*
 * Writes one size-limited output file and remembers the first failure. The constructor opens it,
 * write counts the bytes, and close returns true only if no step failed.
 */
#include "front/UnpackOutput.h"

#include "module/XMFile.h"

UnpackOutput::UnpackOutput(const KwString& outPath, zp_uint32 maxBytes)
    : path(outPath), limit(maxBytes > UnpackLimits::MaxOutputBytes ? UnpackLimits::MaxOutputBytes : maxBytes),
      count(0), bad(false), closed(false)
{
    file.reset(new XMFile(path.getStrBuffer(), true));
    if (!file->isOpenForWriting())
        bad = true;
}

UnpackOutput::~UnpackOutput()
{
    close();
}

bool UnpackOutput::isOpen() const
{
    return file && file->isOpenForWriting() && !closed;
}

bool UnpackOutput::write(const void* data, zp_uint32 bytes)
{
    if (bad || closed)
        return false;
    // Since count stays at or below limit, the subtraction cannot wrap: with limit 100 and count
    // 90, 10 bytes pass and 11 fail.
    if (bytes > limit - count) {
        bad = true;
        return false;
    }
    if (bytes == 0)
        return true;
    // XMFile::write takes an int count; members stay far below 2 GiB.
    if (file->write(data, 1, (int)bytes) != (int)bytes || file->hasError()) {
        bad = true;
        return false;
    }
    count += bytes;
    return true;
}

bool UnpackOutput::close()
{
    if (!closed) {
        closed = true;
        if (!file->close())
            bad = true;
    }
    return !bad;
}
