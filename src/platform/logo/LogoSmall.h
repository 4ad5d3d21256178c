// The program's small logo (splash screen and about page): "ZarvoTracker"
// in bold rounded letters with a waveform below, 318 x 116 pixels of red,
// green, blue and alpha. It is drawn by code on first use, from one of the
// toolkit's own bitmap faces, so no picture data is kept in the sources.
// Colours are premultiplied over black: where the logo is transparent its
// pixels are black, so a copy that ignores alpha looks right on black.
#pragma once

#include "core/KwTypes.h"

namespace LogoSmall {

const kw_int32 width = 318;
const kw_int32 height = 116;
const kw_int32 bytesPerPixel = 4;
const kw_int32 pitch = width * bytesPerPixel;

// width x height RGBA pixels, rows from the top; made once, kept until the
// program ends.
const unsigned char* getPixels();

} // namespace LogoSmall
