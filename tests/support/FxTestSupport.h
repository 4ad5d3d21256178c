// Test rigs for the visual effects: frame buffers with guard cells around the
// picture (extra columns up to a wider pitch, guard rows above and below)
// filled with a known pattern, to show that an effect wrote only its
// width x height pixels; frame hashes and copies to compare runs; a fixed
// clock.
#pragma once

#include "system/System.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fxtest {

// A guard value that depends on the cell's position, so a shifted copy shows.
template <typename T> inline T guardValue(size_t index)
{
    return static_cast<T>(((index * 0x9E3779B1u) >> 7) ^ 0xA5C3u);
}

// width x height pixels of type T, rows pitch pixels apart, with guard rows
// above and below and guard columns from width to pitch - 1 in every row.
template <typename T> class GuardedFrame
{
public:
    GuardedFrame(int width, int height, int pitch, int guardRows = 2)
        : w(width), h(height), p(pitch < width ? width : pitch), guard(guardRows),
          cells(size_t(p) * size_t(h + 2 * guard))
    {
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = guardValue<T>(i);
        fill(T(0));
    }

    T* pixels() { return cells.data() + size_t(guard) * size_t(p); }
    const T* pixels() const { return cells.data() + size_t(guard) * size_t(p); }
    int width() const { return w; }
    int height() const { return h; }
    int pitch() const { return p; }
    T& at(int x, int y) { return pixels()[size_t(y) * size_t(p) + size_t(x)]; }
    T at(int x, int y) const { return pixels()[size_t(y) * size_t(p) + size_t(x)]; }

    // Sets the picture only.
    void fill(T value)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = value;
    }

    // Empty when every guard cell holds its pattern; else where the first
    // changed one is.
    std::string guardDamage() const
    {
        for (size_t i = 0; i < cells.size(); ++i) {
            const long row = long(i / size_t(p)) - guard;
            const long column = long(i % size_t(p));
            if (row >= 0 && row < h && column < w)
                continue;
            if (cells[i] != guardValue<T>(i))
                return "guard cell at column " + std::to_string(column) + ", row " + std::to_string(row) +
                       " changed";
        }
        return std::string();
    }
    bool guardsIntact() const { return guardDamage().empty(); }

    // The picture, rows packed.
    std::vector<T> picture() const
    {
        std::vector<T> out;
        out.reserve(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(at(x, y));
        return out;
    }

    // FNV-1a over the picture's bytes.
    uint64_t hash() const
    {
        uint64_t v = 0xCBF29CE484222325ull;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint64_t c = uint64_t(at(x, y));
                for (size_t b = 0; b < sizeof(T); ++b, c >>= 8)
                    v = (v ^ (c & 0xFF)) * 0x100000001B3ull;
            }
        return v;
    }

    // True when every picture pixel equals value.
    bool all(T value) const
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != value)
                    return false;
        return true;
    }

private:
    int w, h, p, guard;
    std::vector<T> cells;
};

// An RGB565 frame as the 16-bit effects draw it.
class Frame565 : public GuardedFrame<uint16_t>
{
public:
    // By default the pitch is 8 pixels wider than the picture.
    Frame565(int width, int height, int pitch = -1, int guardRows = 2)
        : GuardedFrame<uint16_t>(width, height, pitch < 0 ? width + 8 : pitch, guardRows)
    {
    }
    unsigned short* buffer() { return pixels(); }
    unsigned pitchPixels() const { return unsigned(pitch()); }
};

// A 24-bit frame (3 bytes a pixel, rows packed, as the 24-bit effects and
// the texture generators use), with guard bytes before and after: one
// width * 3 wide "image" of bytes with guard rows.
class Frame24 : public GuardedFrame<uint8_t>
{
public:
    Frame24(int width, int height, int guardRows = 2)
        : GuardedFrame<uint8_t>(width * 3, height, width * 3, guardRows), pixelWidth(width)
    {
    }
    unsigned char* buffer() { return pixels(); }
    // Channel c (0 red, 1 green, 2 blue) of pixel (x, y).
    uint8_t channel(int x, int y, int c) const { return at(x * 3 + c, y); }
    int pixelsWide() const { return pixelWidth; }

private:
    int pixelWidth;
};

// Sets the clock behind KwGetTickCount to a value the test moves; the real
// clock returns when the object goes.
class FixedClock
{
public:
    explicit FixedClock(kw_uint32 start = 0)
    {
        now() = start;
        KwSetTickSource([]() { return now(); });
    }
    ~FixedClock() { KwSetTickSource(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(kw_uint32 t) { now() = t; }
    void advance(kw_uint32 ms) { now() += ms; }

private:
    static kw_uint32& now()
    {
        static kw_uint32 value = 0;
        return value;
    }
};

} // namespace fxtest
