// Stars flying out of the centre towards the viewer, brighter the nearer they
// are: the animation behind the logo on the about page.
#pragma once

#include "effects/FXAbstract.h"

struct KwColor;

class Starfield : public FXAbstract
{
public:
    struct Star
    {
        int x, y; // -8192..8128 at creation
        int z;    // depth, larger is farther; visible while positive
    };

    static constexpr int kNumStars = 2000;
    // A star that passes the eye reappears this deep, less its overshoot.
    static constexpr int kWrapDepth = 18431;

    // Places the stars with the C library's rand(), three numbers per star.
    Starfield(int width, int height);
    ~Starfield() override;

    // Moves every star nearer by step >> 9 depth units (step in 1/2048 ms).
    void update(unsigned int step) override;
    // Clears the buffer and draws every visible star as one grey pixel.
    void render(unsigned char* buffer) override;

    // Writes colour into (x, y) when 0 <= x < width - 1 and 0 <= y < height - 1.
    void setPixel(int x, int y, const KwColor& colour, unsigned char* buffer);

    int getNumStars() const { return numStars; }
    Star* getStars() { return stars; }
    const Star* getStars() const { return stars; }

private:
    Star* stars;
    int numStars;

    Starfield(const Starfield&) = delete;
    Starfield& operator=(const Starfield&) = delete;
};
