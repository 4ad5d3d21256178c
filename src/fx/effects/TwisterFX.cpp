/*
 * Wraps a grid that draws RGB565 as a 24-bit effect. The constructor sizes a working frame in
 * whole 8-pixel cells, update passes the time step on, and render has the grid draw into the frame
 * before the visible corner is copied out as bytes.
 */
#include "effects/TwisterFX.h"

#include "effects/TexturedGrid.h"

#include <cstddef>

namespace
{

// Rounded down to a multiple of the grid's 8-pixel cells, plus one cell, so
// that the cells cover the picture.
int frameSize(int size)
{
    // A size of 320 gives 328, and so does 321; a negative one counts as 0 and gives 8.
    return ((size > 0 ? size : 0) & ~7) + 8;
}

} // namespace

TwisterFX::TwisterFX(int w, int h)
    : grid(nullptr), frame(nullptr), frameWidth(frameSize(w)), frameHeight(frameSize(h))
{
    width = w;
    height = h;
    grid = new TexturedGrid(frameWidth, frameHeight, 3);
    frame = new unsigned short[static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight)]();
}

TwisterFX::~TwisterFX()
{
    delete grid;
    delete[] frame;
}

void TwisterFX::update(unsigned int step)
{
    grid->update(static_cast<float>(step) * (1.0f / 65536.0f));
}

void TwisterFX::render(unsigned char* buffer)
{
    grid->render(frame, static_cast<unsigned int>(frameWidth));
    if (width < 1 || height < 1)
        return;
    unsigned char* out = buffer;
    for (int y = 0; y < height; ++y)
    {
        const unsigned short* row = frame + static_cast<size_t>(y) * frameWidth;
        for (int x = 0; x < width; ++x, out += 3)
        {
            const unsigned p = row[x];
            // The low bits stay 0, so full white comes out as 248, 252, 248.
            out[0] = static_cast<unsigned char>(p >> 11 << 3);
            out[1] = static_cast<unsigned char>(((p >> 5) << 2) & 0xFF);
            out[2] = static_cast<unsigned char>((p << 3) & 0xFF);
        }
    }
}
