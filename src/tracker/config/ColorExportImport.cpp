/*
 * Carries a palette to and from a settings file as one text under paletteKey, so encoding and
 * decoding must stay inverse to each other.
 */
#include "config/ColorExportImport.h"

#include "config/TrackerSettingsDatabase.h"

const char* const ColorExportImport::paletteKey = "ACTIVECOLORS";

bool ColorExportImport::exportColorPalette(const TColorPalette& palette)
{
    TrackerSettingsDatabase database(1);
    database.store(paletteKey, ColorPaletteContainer::encodePalette(palette));
    return database.writeFile(fileName.getStrBuffer());
}

bool ColorExportImport::importColorPalette(TColorPalette& palette)
{
    TrackerSettingsDatabase database(1);
    if (!database.readFile(fileName.getStrBuffer()))
        return false;
    const KwDictionaryKey* key = database.restore(paletteKey);
    if (key == nullptr)
        return false;
    // Decoding reports no failure: a text under two characters gives an empty palette.
    palette = ColorPaletteContainer::decodePalette(key->getStringValue());
    return true;
}
