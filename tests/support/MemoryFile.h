// A read-only XMFileBase over bytes in memory, for tests and fuzz targets.
#pragma once

#include "module/XMFile.h"

#include <cstring>
#include <vector>

namespace zt_test {

// Serves reads by copying from the caller's byte range at one cursor, which read advances and seek
// moves. The object keeps just a pointer, a length and that cursor. The cursor may lie past the
// end, where read returns 0 until a seek brings it back.
class MemoryFile : public XMFileBase
{
public:
    MemoryFile(const unsigned char* data, size_t size) : data_(data), size_(size), pos_(0) {}
    explicit MemoryFile(const std::vector<unsigned char>& bytes)
        : MemoryFile(bytes.empty() ? nullptr : bytes.data(), bytes.size())
    {
    }
    // The bytes must outlive the stream.
    explicit MemoryFile(std::vector<unsigned char>&&) = delete;

    int read(void* buffer, int size, int count) override
    {
        // The end check also keeps the unsigned subtraction below from wrapping.
        if (size <= 0 || count <= 0 || pos_ >= size_)
            return 0;
        // Whole items only, and the result counts bytes: with 10 bytes left, size 4 and count 3,
        // two items are copied and 8 is returned.
        size_t items = (size_ - pos_) / (size_t)size;
        if (items > (size_t)count)
            items = (size_t)count;
        std::memcpy(buffer, data_ + pos_, items * (size_t)size);
        pos_ += items * (size_t)size;
        return (int)(items * (size_t)size);
    }
    int write(const void*, int, int) override
    {
        setError();
        return 0;
    }
    int seek(unsigned int position, SeekOffsetTypes origin = SeekOffsetTypeStart) override
    {
        long long target = position;
        // The cast to int lets an offset go backwards: 0xFFFFFFFC is -4.
        if (origin == SeekOffsetTypeCurrent)
            target = (long long)pos_ + (int)position;
        else if (origin == SeekOffsetTypeEnd)
            target = (long long)size_ + (int)position;
        // Refused before pos_ changes, so a failed seek keeps the old position.
        if (target < 0)
            return -1;
        pos_ = (size_t)target;
        return 0;
    }
    unsigned int pos() override { return (unsigned int)pos_; }
    unsigned int size() override { return (unsigned int)size_; }
    const char* getFileName() override { return "memory"; }
    const char* getFileNameASCII() override { return "memory"; }
    bool isOpen() override { return true; }
    bool isOpenForWriting() override { return false; }

private:
    const unsigned char* data_;
    size_t size_;
    size_t pos_;
};

} // namespace zt_test
