// Monospaced one-bit bitmap fonts in four families (tiny, system 8x8, large
// 12x12, huge 16x16), each showing one selectable face of its size.
#pragma once

#include "core/KwTypes.h"

// Reads bits of a face: bit b is bit (b mod 8) of byte b / 8, least
// significant first.
class KwGlyphReader
{
public:
    explicit KwGlyphReader(const unsigned char* glyphData) : data(glyphData) {}

    bool getBit(kw_uint32 index) const { return (data[index >> 3] >> (index & 7)) & 1; }
    void setData(const unsigned char* glyphData) { data = glyphData; }
    const unsigned char* getData() const { return data; }

private:
    // Borrowed: the reader never frees it, so the bitmap has to outlive the reader.
    const unsigned char* data;
};

// Fonts are obtained through getFont and cannot be deleted by callers, as the destructor is
// private. A font's cell size is fixed when it is built; only its glyph data changes with the
// face.
class KwFont
{
public:
    enum FontID
    {
        FONT_TINY = 0,
        FONT_SYSTEM = 1,
        FONT_LARGE = 2,
        FONT_HUGE = 3,
        // The upper bound in the range checks; it has to follow the last family when one is added.
        FONT_LAST = FONT_HUGE
    };

    // One face. Its width and height decide which family lists it.
    struct FontEntry
    {
        const char* name;
        kw_int32 width;
        kw_int32 height;
        const unsigned char* glyphData;
    };

    struct FontFamilyDescription
    {
        kw_int32 width;
        kw_int32 height;
        const char* description;
        const char* internalName;
        // Row of fontEntries that the family shows now.
        kw_int32 selectedEntry;
        kw_int32 defaultEntry;
        // Row that the Next call for faces continues after, or -1 to start from row 0.
        kw_int32 entryEnumerationIndex;
    };

    // Bounds every search through fontEntries, so it has to agree with the table's rows.
    static const kw_int32 numFontEntries = 39;
    static const kw_int32 numFontFamilies = 4;
    static const kw_int32 maxFontInstances = 256;

    // Returns the family's one shared font, building it on first use, or null for an id above
    // FONT_LAST.
    static KwFont* getFont(unsigned int id);

    static const char* getFamilyInternalName(FontID id);
    static const char* getFirstFontFamilyName();
    static const char* getNextFontFamilyName();
    static const char* getFirstFontEntryName(FontID id);
    static const char* getNextFontEntryName(FontID id);
    static const char* getCurrentFontFace(FontID id);
    static void selectFontFace(FontID id, const char* name);

    // The face table and the family table (read-only for callers).
    static const FontEntry fontEntries[numFontEntries];
    // Does not check the id, which has to be a valid FontID.
    static const FontFamilyDescription& getFamilyDescription(FontID id) { return fontFamilyDescriptions[id]; }

    kw_uint32 getStrWidth(const char* text) const;
    kw_uint32 getCharWidth() const { return charWidth; }
    kw_uint32 getCharHeight() const { return charHeight; }
    kw_uint32 getCharSize() const { return charSize; }
    FontID getFontID() const { return fontId; }
    const unsigned char* getGlyphData() const { return glyphData; }
    const KwGlyphReader& getGlyphReader() const { return *glyphReader; }

    // Ink of pixel (x, y) of glyph code.
    bool getPixelBit(unsigned char code, kw_uint32 x, kw_uint32 y) const
    {
        // Rows follow one another with no padding to whole bytes. In an 8x8 face pixel (3, 1) of
        // glyph 2 is bit (2 * 8 + 1) * 8 + 3 = 139; in a 12x12 face row 1 of glyph 0 starts at bit
        // 12, in the middle of byte 1.
        return glyphReader->getBit((code * charHeight + y) * charWidth + x);
    }

private:
    KwFont(const unsigned char* glyphData, unsigned int charWidth, unsigned int charHeight, unsigned int fontId);
    ~KwFont();
    KwFont(const KwFont&) = delete;
    KwFont& operator=(const KwFont&) = delete;

    static bool belongsToFamily(kw_int32 row, FontID id);
    static void createLargeFromSystem(unsigned int row);

    FontID fontId;
    const unsigned char* glyphData;
    // Owned by the font and deleted with it, unlike the glyph data it reads.
    KwGlyphReader* glyphReader;
    kw_uint32 charWidth;
    kw_uint32 charHeight;
    // Pixels per glyph, which is also the number of bits one glyph takes.
    kw_uint32 charSize;

    static FontFamilyDescription fontFamilyDescriptions[numFontFamilies];
    static KwFont* fontInstances[maxFontInstances];
    static kw_int32 numFontInstances;
    // 256 glyphs of 16x16 bits, 32 bytes each. There is one buffer, so one huge face exists at a
    // time.
    static unsigned char bigFont[8192];
    static kw_int32 enumerationIndex;
};
