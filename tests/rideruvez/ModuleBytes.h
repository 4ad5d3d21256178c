// Builds small module files byte by byte for the reader tests, and loads them
// through one reader the way the registry would.
#pragma once

#include "XModule.h"
#include "support/MemoryFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zt_test {

class ModuleBytes {
public:
    std::vector<unsigned char> bytes;

    size_t size() const { return bytes.size(); }
    void reserve(size_t n)
    {
        if (bytes.size() < n)
            bytes.resize(n, 0);
    }
    ModuleBytes& u8(size_t at, unsigned v)
    {
        reserve(at + 1);
        bytes[at] = (unsigned char)v;
        return *this;
    }
    ModuleBytes& le16(size_t at, unsigned v) { return u8(at, v & 0xFF).u8(at + 1, v >> 8 & 0xFF); }
    ModuleBytes& le32(size_t at, uint32_t v) { return le16(at, v & 0xFFFF).le16(at + 2, v >> 16); }
    ModuleBytes& be16(size_t at, unsigned v) { return u8(at, v >> 8 & 0xFF).u8(at + 1, v & 0xFF); }
    ModuleBytes& be32(size_t at, uint32_t v) { return be16(at, v >> 16).be16(at + 2, v & 0xFFFF); }
    ModuleBytes& text(size_t at, const std::string& s)
    {
        reserve(at + s.size());
        std::memcpy(bytes.data() + at, s.data(), s.size());
        return *this;
    }
    ModuleBytes& raw(size_t at, const std::vector<unsigned char>& b)
    {
        reserve(at + b.size());
        std::memcpy(bytes.data() + at, b.data(), b.size());
        return *this;
    }
    // Appends and returns the offset the bytes went to.
    size_t append(const std::vector<unsigned char>& b)
    {
        const size_t at = bytes.size();
        raw(at, b);
        return at;
    }
    // Pads to a multiple of `unit` (S3M paragraphs).
    size_t align(size_t unit)
    {
        reserve((bytes.size() + unit - 1) / unit * unit);
        return bytes.size();
    }

    // The first 2048 bytes as identification sees them.
    std::vector<unsigned char> head() const
    {
        std::vector<unsigned char> h(bytes);
        h.resize(XModule::IdentifyBufferSize, 0);
        return h;
    }
};

// Loads through the reader alone (no validation), as the registry hands it the stream.
template <class Reader>
zp_sint32 loadWith(const std::vector<unsigned char>& bytes, XModule& module)
{
    MemoryFile f(bytes);
    Reader reader;
    return reader.load(f, &module);
}

template <class Reader>
const char* identifyWith(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> h(bytes);
    h.resize(XModule::IdentifyBufferSize, 0);
    Reader reader;
    return reader.identifyModule(h.data());
}

inline const zp_ubyte* cellAt(const XModule& m, int pattern, int row, int channel)
{
    const TXMPattern& p = m.phead[pattern];
    return p.patdata + (row * p.channum + channel) * p.getCellSize();
}

} // namespace zt_test
