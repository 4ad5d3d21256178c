// The base of the effects that draw into a 24-bit frame buffer: width x height
// pixels of 3 bytes, rows packed (pitch width * 3), top row first. The caller
// owns the buffer.
#pragma once

class FXAbstract
{
public:
    virtual ~FXAbstract() {}

    // Advances the animation; step is in units the effect defines.
    virtual void update(unsigned int step) { (void)step; }
    // Draws one frame into buffer.
    virtual void render(unsigned char* buffer) = 0;

    int getWidth() const { return width; }
    int getHeight() const { return height; }

protected:
    FXAbstract() : width(0), height(0) {}

    // Each effect's constructor stores its size.
    int width;
    int height;
};
