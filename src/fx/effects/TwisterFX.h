// The textured grid behind the 24-bit effect interface: the grid draws into an
// RGB565 working frame a little larger than the picture (rounded down to a
// multiple of 8, plus 8), whose top-left width x height pixels are copied out.
#pragma once

#include "effects/FXAbstract.h"

class TexturedGrid;

class TwisterFX : public FXAbstract
{
public:
    TwisterFX(int width, int height);
    ~TwisterFX() override;

    // The grid takes its time from the clock; the step is handed on as
    // step / 65536 and not used.
    void update(unsigned int step) override;
    // Writes width x height pixels of 3 bytes (red, green, blue), rows packed.
    void render(unsigned char* buffer) override;

    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    TexturedGrid* getGrid() { return grid; }

private:
    TexturedGrid* grid;
    unsigned short* frame; // frameWidth x frameHeight
    int frameWidth;
    int frameHeight;

    TwisterFX(const TwisterFX&) = delete;
    TwisterFX& operator=(const TwisterFX&) = delete;
};
