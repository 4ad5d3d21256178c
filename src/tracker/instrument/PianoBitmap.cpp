/*
 * Precomputes, for each bitmap column, its octave's first note and its byte offset in a look-up
 * row of three-byte pixels.
 */
#include "instrument/PianoBitmap.h"

PianoBitmapSmall::PianoBitmapSmall()
{
    for (kw_int32 x = 0; x < Width; x++) {
        DIVLUT[x] = (x / LUTWidth) * 12;
        MODLUT[x] = (x % LUTWidth) * 3;
    }
}
