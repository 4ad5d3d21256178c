// The packed patterns both DSM layouts share: 64 rows of up to 16 channels,
// each cell a flags byte and what it announces.
#pragma once

#include "loaders/LoaderSupport.h"

namespace DSMPatterns {

constexpr zp_uint32 Rows = 64;
constexpr zp_uint32 GridChannels = 32;

struct Cell {
    zp_ubyte note, instrument, volume, effect, operand;
};
struct Grid {
    Cell cells[Rows][GridChannels];
};

void clearGrid(Grid& grid);

// Unpacks rows up to the data's end or the end of row 63; returns the highest
// channel used plus one (0 for no cells). The older layout stores each flags
// byte XOR its position in the data plus 3.
zp_uint32 unpack(const LoaderSupport::ByteView& packed, bool scrambled, Grid& grid);

// Gives the pattern 64 rows of `channels` 6-byte cells converted from the
// grid, notes raised by noteOffset. False when the cells cannot be allocated.
bool convertDSMPattern(TXMPattern& pattern, const Grid& grid, zp_uint32 channels, zp_uint32 noteOffset);

// One effect and operand into slot 1 of a 6-byte cell.
void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte* cell);

} // namespace DSMPatterns
