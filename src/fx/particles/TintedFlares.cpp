/*
 * Dims a flare and packs it three times with its bytes in different channel positions, so one
 * generated image serves three colours.
 */
#include "particles/TintedFlares.h"

void makeTintedFlares(unsigned short* out, unsigned char* image, int texels)
{
    // Halved bytes are at most 127, which packs to at most 15, 31 and 15.
    for (int i = 0; i < texels * 3; ++i)
        image[i] = static_cast<unsigned char>(image[i] >> 1);
    for (int i = 0; i < texels; ++i)
    {
        const unsigned b0 = image[i * 3];
        const unsigned b1 = image[i * 3 + 1];
        const unsigned b2 = image[i * 3 + 2];
        out[i] = static_cast<unsigned short>((b0 >> 3) << 11 | (b1 >> 2) << 5 | (b2 >> 3));
        out[texels + i] = static_cast<unsigned short>((b2 >> 3) << 11 | (b1 >> 2) << 5 | (b0 >> 3));
        out[2 * texels + i] = static_cast<unsigned short>((b1 >> 3) << 11 | (b2 >> 2) << 5 | (b0 >> 3));
    }
}
