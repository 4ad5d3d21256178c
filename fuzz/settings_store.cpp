// links: tracker
// The settings store's reader on arbitrary bytes (a damaged configuration or
// palette file), read over the defaults as start-up does and into a store
// limited to one pair as the palette import does; every value read is then
// decoded as a palette text, and so are the raw bytes.
#include "config/ColorPalette.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"

#include "../tests/support/MemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TrackerSettingsDatabase* defaults = nullptr;
    if (defaults == nullptr) {
        defaults = new TrackerSettingsDatabase();
        TrackerDefaults::build(defaults);
    }

    TrackerSettingsDatabase settings(*defaults);
    zt_test::MemoryFile file(data, size);
    settings.serialize(file);
    for (KwDictionaryKey* key = settings.getFirstKey(); key != nullptr; key = settings.getNextKey())
        ColorPaletteContainer::decodePalette(key->getStringValue());
    // What was read writes out again whole.
    settings.toBytes();

    TrackerSettingsDatabase palette(1);
    zt_test::MemoryFile paletteFile(data, size);
    palette.serialize(paletteFile);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const TColorPalette decoded = ColorPaletteContainer::decodePalette(text.c_str());
    ColorPaletteContainer::encodePalette(decoded);
    return 0;
}
