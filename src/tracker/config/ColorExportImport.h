// Palette files (".zct"): a settings file holding the one pair ACTIVECOLORS.
#pragma once

#include "config/ColorPalette.h"
#include "core/KwString.h"

class ColorExportImport
{
public:
    explicit ColorExportImport(const KwString& path) : fileName(path) {}

    // Replaces the file atomically; false when it could not be written.
    bool exportColorPalette(const TColorPalette& palette);
    // False, with the record unchanged, when the file cannot be read, holds
    // more than one pair or lacks ACTIVECOLORS.
    bool importColorPalette(TColorPalette& palette);

    static const char* const paletteKey;

private:
    KwString fileName;
};
