// Bytes of a file header or record assembled in memory and handed to the
// stream in one write.
#pragma once

#include "module/XMFile.h"

#include <cstddef>
#include <vector>

class OutputBlock
{
public:
    explicit OutputBlock(size_t reserve = 512) { bytes.reserve(reserve); }

    void byte(unsigned int v) { bytes.push_back((zp_ubyte)v); }
    void word(unsigned int v)
    {
        byte(v & 0xFF);
        byte((v >> 8) & 0xFF);
    }
    void dword(zp_uint32 v)
    {
        word(v & 0xFFFF);
        word(v >> 16);
    }
    void wordBE(unsigned int v)
    {
        byte((v >> 8) & 0xFF);
        byte(v & 0xFF);
    }
    void dwordBE(zp_uint32 v)
    {
        wordBE(v >> 16);
        wordBE(v & 0xFFFF);
    }
    void text(const void* s, size_t n)
    {
        const zp_ubyte* p = (const zp_ubyte*)s;
        bytes.insert(bytes.end(), p, p + n);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, (zp_ubyte)0); }
    size_t size() const { return bytes.size(); }

    // Writes what was collected and starts empty again.
    void writeTo(XMFileBase& f)
    {
        if (!bytes.empty())
            f.write(bytes.data(), 1, (int)bytes.size());
        bytes.clear();
    }

private:
    std::vector<zp_ubyte> bytes;
};
