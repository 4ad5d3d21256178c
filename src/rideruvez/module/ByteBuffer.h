// An owned, zero-filled byte array whose allocation failure is an answer, not
// an abort: file readers turn it into their "no memory" result.
#pragma once

#include "module/BasicTypes.h"

#include <cstddef>
#include <cstring>
#include <new>

class ByteBuffer
{
public:
    ByteBuffer() {}
    ~ByteBuffer() { delete[] bytes; }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Replaces the content by n zero bytes; false when memory runs out.
    bool allocate(size_t n)
    {
        delete[] bytes;
        bytes = new (std::nothrow) zp_ubyte[n ? n : 1];
        length = bytes ? n : 0;
        if (bytes)
            memset(bytes, 0, n);
        return bytes != nullptr;
    }
    void clear()
    {
        delete[] bytes;
        bytes = nullptr;
        length = 0;
    }

    zp_ubyte* data() { return bytes; }
    const zp_ubyte* data() const { return bytes; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }

private:
    zp_ubyte* bytes = nullptr;
    size_t length = 0;
};
