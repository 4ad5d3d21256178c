// The bounds every kind keeps and the one way kinds write their output.
//
// Packed data can claim or expand to any size (a few KiB of deflate or LZ
// data make gigabytes), so no kind writes more than MaxOutputBytes or more
// than its format's own header promises, and one unpacking decodes at most
// MaxDecodedBytes over all the members it tries. Past a bound the unpacking
// fails; it never yields a cut-off file.
#pragma once

#include "core/KwString.h"
#include "module/BasicTypes.h"

#include <cstdint>
#include <memory>

class XMFile;

namespace UnpackLimits {

constexpr zp_uint32 MaxOutputBytes = 64u << 20;
constexpr uint64_t MaxDecodedBytes = 256u << 20;

} // namespace UnpackLimits

// Counts the bytes one unpacking decodes, over every member it looks at.
class DecodeBudget
{
public:
    explicit DecodeBudget(uint64_t limit = UnpackLimits::MaxDecodedBytes) : left(limit) {}

    // False, and nothing taken, when fewer than `bytes` are left.
    bool take(uint64_t bytes)
    {
        if (bytes > left)
            return false;
        left -= bytes;
        return true;
    }
    uint64_t remaining() const { return left; }

private:
    uint64_t left;
};

// The output file of one unpacking (or of one member), created or truncated
// on construction. Every write is checked and counted: a short write, a
// failed flush or close, or a write past the limit makes the object failed
// for good, so a kind can never report a truncated file as success.
class UnpackOutput
{
public:
    UnpackOutput(const KwString& path, zp_uint32 limit = UnpackLimits::MaxOutputBytes);
    ~UnpackOutput();

    UnpackOutput(const UnpackOutput&) = delete;
    UnpackOutput& operator=(const UnpackOutput&) = delete;

    bool isOpen() const;
    // False when the bytes would pass the limit or could not all be written.
    bool write(const void* data, zp_uint32 bytes);
    // Writes out and closes; true when the file was opened, every write
    // succeeded and the close did too. Safe to call twice.
    bool close();
    bool failed() const { return bad; }
    zp_uint32 written() const { return count; }

private:
    KwString path;   // XMFile keeps a pointer to it
    std::unique_ptr<XMFile> file;
    zp_uint32 limit;
    zp_uint32 count;
    bool bad;
    bool closed;
};
