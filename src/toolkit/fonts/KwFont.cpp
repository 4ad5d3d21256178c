/*
 * Hands out one shared font object per family and lets its face be changed while it is in use.
 * getFont builds a font from the family's selected row of the face table and keeps it in
 * fontInstances; later calls return the same object. selectFontFace stores a new row and updates
 * the existing font in place, so pointers held by callers stay good. The huge family has no
 * bitmaps of its own: its glyphs are 8x8 faces doubled into bigFont. The name lists run on static
 * cursors, so a First call has to come before its Next calls.
 */
#include "fonts/KwFont.h"

#include <cstring>

// Rows are indexed by FontID, so their order has to match the enum. The last three values are the
// selected row, the default row and the list cursor, where -1 means no list is running.
KwFont::FontFamilyDescription KwFont::fontFamilyDescriptions[KwFont::numFontFamilies] = {
    {6, 5, "Tiny (6x5)", "FONT_TINY", 35, 35, -1},
    {8, 8, "System (8x8)", "FONT_SYSTEM", 23, 23, -1},
    {12, 12, "Large (12x12)", "FONT_LARGE", 1, 1, -1},
    {16, 16, "Huge (16x16)", "FONT_HUGE", 23, 23, -1},
};

KwFont* KwFont::fontInstances[KwFont::maxFontInstances];
kw_int32 KwFont::numFontInstances = 0;
unsigned char KwFont::bigFont[8192];
kw_int32 KwFont::enumerationIndex = -1;

KwFont::KwFont(const unsigned char* data, unsigned int width, unsigned int height, unsigned int id)
    : fontId(static_cast<FontID>(id)),
      glyphData(data),
      glyphReader(new KwGlyphReader(data)),
      charWidth(width),
      charHeight(height),
      charSize(width * height)
{
    // There is no bounds test here; getFont, the only place that constructs fonts, checks for room
    // first.
    fontInstances[numFontInstances++] = this;
}

KwFont::~KwFont()
{
    delete glyphReader;
}

// Huge is compared at half its size, 8x8, so it offers the same faces as the system family. The id
// indexes the table unchecked, so callers test its range.
bool KwFont::belongsToFamily(kw_int32 row, FontID id)
{
    const FontFamilyDescription& f = fontFamilyDescriptions[id];
    const kw_int32 w = id == FONT_HUGE ? f.width / 2 : f.width;
    const kw_int32 h = id == FONT_HUGE ? f.height / 2 : f.height;
    return fontEntries[row].width == w && fontEntries[row].height == h;
}

void KwFont::createLargeFromSystem(unsigned int row)
{
    // Bits are only ever set below, so the previous face has to be wiped first.
    std::memset(bigFont, 0, sizeof(bigFont));
    const KwGlyphReader source(fontEntries[row].glyphData);
    for (kw_uint32 g = 0; g < 256; g++) {
        for (kw_uint32 y = 0; y < 16; y++) {
            for (kw_uint32 x = 0; x < 16; x++) {
                // Halving x and y makes each source pixel a 2x2 block. Pixel (3, 5) of glyph 1
                // reads source bit (8 + 2) * 8 + 1 = 81 and sets bit (16 + 5) * 16 + 3 = 339,
                // which is bit 3 of byte 42.
                if (source.getBit((g * 8 + y / 2) * 8 + x / 2)) {
                    const kw_uint32 b = (g * 16 + y) * 16 + x;
                    bigFont[b >> 3] |= static_cast<unsigned char>(1 << (b & 7));
                }
            }
        }
    }
}

KwFont* KwFont::getFont(unsigned int id)
{
    for (kw_int32 i = 0; i < numFontInstances; i++)
        if (static_cast<unsigned int>(fontInstances[i]->fontId) == id)
            return fontInstances[i];
    // An id out of range matches no instance above and ends here, before it can index the family
    // table.
    if (numFontInstances >= maxFontInstances || id > FONT_LAST)
        return nullptr;
    const kw_int32 row = fontFamilyDescriptions[id].selectedEntry;
    switch (id) {
    case FONT_TINY: return new KwFont(fontEntries[row].glyphData, 5, 6, id);
    case FONT_SYSTEM: return new KwFont(fontEntries[row].glyphData, 8, 8, id);
    case FONT_LARGE: return new KwFont(fontEntries[row].glyphData, 12, 12, id);
    default:
        // bigFont has to be filled before the font that reads it is handed out.
        createLargeFromSystem(static_cast<unsigned int>(row));
        return new KwFont(bigFont, 16, 16, id);
    }
}

kw_uint32 KwFont::getStrWidth(const char* text) const
{
    if (text == nullptr)
        return 0;
    return static_cast<kw_uint32>(std::strlen(text)) * charWidth;
}

const char* KwFont::getFamilyInternalName(FontID id)
{
    if (static_cast<unsigned int>(id) > FONT_LAST)
        return nullptr;
    return fontFamilyDescriptions[id].internalName;
}

const char* KwFont::getFirstFontFamilyName()
{
    enumerationIndex = 0;
    return fontFamilyDescriptions[0].description;
}

const char* KwFont::getNextFontFamilyName()
{
    // A negative index means that no list was started or that the last one has ended. The one
    // cursor serves all callers, so two family lists cannot run at once.
    if (enumerationIndex < 0)
        return nullptr;
    enumerationIndex++;
    if (enumerationIndex < numFontFamilies)
        return fontFamilyDescriptions[enumerationIndex].description;
    enumerationIndex = -1;
    return nullptr;
}

const char* KwFont::getFirstFontEntryName(FontID id)
{
    if (static_cast<unsigned int>(id) > FONT_LAST)
        return nullptr;
    for (kw_int32 row = 0; row < numFontEntries; row++) {
        if (belongsToFamily(row, id)) {
            // Each family has its own cursor, so lists of different families can be interleaved.
            fontFamilyDescriptions[id].entryEnumerationIndex = row;
            return fontEntries[row].name;
        }
    }
    return nullptr;
}

const char* KwFont::getNextFontEntryName(FontID id)
{
    if (static_cast<unsigned int>(id) > FONT_LAST)
        return nullptr;
    FontFamilyDescription& f = fontFamilyDescriptions[id];
    for (kw_int32 row = f.entryEnumerationIndex + 1; row < numFontEntries; row++) {
        if (belongsToFamily(row, id)) {
            f.entryEnumerationIndex = row;
            return fontEntries[row].name;
        }
    }
    // After the null the cursor is back before row 0, so a further call begins the list again.
    f.entryEnumerationIndex = -1;
    return nullptr;
}

const char* KwFont::getCurrentFontFace(FontID id)
{
    if (static_cast<unsigned int>(id) > FONT_LAST)
        return nullptr;
    return fontEntries[fontFamilyDescriptions[id].selectedEntry].name;
}

void KwFont::selectFontFace(FontID id, const char* name)
{
    // The cast turns a negative id into a large number, so one comparison covers both ends of the
    // range.
    if (static_cast<unsigned int>(id) > FONT_LAST || name == nullptr)
        return;
    kw_int32 found = -1;
    for (kw_int32 row = 0; row < numFontEntries && found < 0; row++)
        if (belongsToFamily(row, id) && std::strcmp(fontEntries[row].name, name) == 0)
            found = row;
    // An unknown name, or one of another size, leaves the current face as it was.
    if (found < 0)
        return;
    // Stored even when no font of the family exists yet; getFont reads it when it builds one.
    fontFamilyDescriptions[id].selectedEntry = found;
    for (kw_int32 i = 0; i < numFontInstances; i++) {
        KwFont* font = fontInstances[i];
        if (font->fontId != id)
            continue;
        if (id == FONT_HUGE) {
            // The huge font already points at bigFont, so refilling the buffer is enough.
            createLargeFromSystem(static_cast<unsigned int>(found));
        } else {
            // The pointer and the reader have to change together, or getGlyphData and getPixelBit
            // would show different faces.
            font->glyphData = fontEntries[found].glyphData;
            font->glyphReader->setData(font->glyphData);
        }
    }
}
