// Three RGB565 colour variants of one 24-bit flare, its bytes halved first:
// the colours as they are, red and blue swapped, and the channels rotated
// (green into red, blue into green, red into blue).
#pragma once

// image holds texels x 3 bytes and is halved in place; out holds 3 x texels,
// the variants one after another.
void makeTintedFlares(unsigned short* out, unsigned char* image, int texels);
