// The base of the effects that draw into a caller's RGB565 buffer (red in bits
// 11-15, green 5-10, blue 0-4) whose rows are pitch pixels apart. An effect
// touches only the top-left width x height pixels.
#pragma once

class FXInterface
{
public:
    virtual ~FXInterface() {}

    // Draws one frame.
    virtual void render(unsigned short* buffer, unsigned int pitch) = 0;
    // Advances the animation by a time step in units the effect defines.
    virtual void update(float step) = 0;

    int getWidth() const { return width; }
    int getHeight() const { return height; }

protected:
    FXInterface() : width(0), height(0) {}

    // Each effect's constructor stores its size.
    int width;
    int height;
};
