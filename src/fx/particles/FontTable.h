// An 8x8 bitmap font for the particle text: 256 glyphs indexed by character
// code, byte r the pixel row r from the top, bit 7 the leftmost pixel.
#pragma once

extern const unsigned char fontTable[256][8];
