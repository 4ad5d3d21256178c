// Texture generators run once while an effect is set up: a glowing flare, a
// fractal plasma cloud, a pattern of spline trails, plus a small blur for
// 24-bit images and the conversion to RGB565. 24-bit images are 3 bytes per
// pixel (red, green, blue), rows packed, top row first; the caller owns every
// buffer and nothing outlives a call.
#pragma once

class Texture
{
public:
    // count pixels to RGB565, each channel shifted right by shift first (1
    // halves the brightness). Nothing for count <= 0.
    static void convert24to16(unsigned short* dst, unsigned char* src, int count, unsigned shift);

    // passes of a five-point cross average in place; the border rows and
    // columns keep their values, and an image 2 pixels or less wide or high
    // is left as it is.
    static void blur24(unsigned char* image, unsigned width, unsigned height, unsigned passes);

    // A size x size disc: the full colour at the centre falling to black at
    // radius size / 2 as sin((1 - d / r) * pi / 2) ^ power.
    static void createFlareTexture(unsigned char* out, int red, int green, int blue, float power, unsigned size);

    // A size x size plasma cloud (midpoint displacement, tiling at its edges)
    // shaded from black to the given colour; roughness scales the noise.
    static void createPlasmaTexture(unsigned char* out, unsigned size, int roughness, int red, int green, int blue);

    // A 256 x 256 pattern (196,608 bytes) of two trails of a brush-wide
    // square along random closed splines, sampled steps times each; black
    // for a brush of 0 or less.
    static void createSplineTexture(unsigned char* out, int steps, int brush);
};

// One midpoint-displacement step of the plasma on the size x size height map
// (0 marks a cell not yet computed), recursing into the four quarters until
// 1 << level reaches size. The noise amplitude (size << roughness) >> level is
// taken as 1 where it would be 0 or less.
void GenRandom(unsigned char* map, int size, int x0, int y0, int x1, int y1, int level, int roughness);
