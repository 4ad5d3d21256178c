// One cell of a pattern as the editors read and write it, and the FT2
// notation the user sees: a volume column with its one-byte encoding and an
// effect column of characters '0' to 'Z' with a two-digit operand. The
// conversions here are the one place where the editor's view of a cell is
// defined; the grid paints through them and the writers run them backwards.
//
// A PatternTools is a three-word value made on the stack; it never allocates
// and has no state beyond the cell it points at.
#pragma once

#include "core/KwTypes.h"

struct TXMPattern;

class PatternTools
{
public:
    // The glyphs of the toolkit's bitmap fonts used in pattern texts.
    enum Glyphs : unsigned char
    {
        GlyphEmpty = 0xF4,         // an empty note, volume or operand field
        GlyphKeyOff1 = 0xF1,       // the key-off mark, three characters
        GlyphKeyOff2 = 0xF2,
        GlyphKeyOff3 = 0xF3,
        GlyphNoEffect = 0xFA,      // an effect without a character
        GlyphFineSlideDown = 0xFD, // volume column 0x8y
        GlyphFineSlideUp = 0xFE    // volume column 0x9y
    };

    PatternTools() : position(0), effectCounter(0), pattern(nullptr) {}

    // Points at (channel, row); outside the pattern, or on a pattern without
    // cells, the position becomes -1 and every read gives 0, every write
    // does nothing.
    void setPosition(TXMPattern* pattern, unsigned int channel, unsigned int row);
    kw_int32 getPosition() const { return position; }

    unsigned int getNote() const;
    unsigned int getInstrument() const;
    void setNote(unsigned int note);
    void setInstrument(unsigned int instrument);

    // The slot walk: first resets the counter to slot 0, next moves it on.
    void getFirstEffect(kw_int32& effect, kw_int32& operand);
    void getNextEffect(kw_int32& effect, kw_int32& operand);
    void setFirstEffect(kw_int32 effect, kw_int32 operand);
    void setNextEffect(kw_int32 effect, kw_int32 operand);

    // Slot 0 is the volume column, slot 1 the effect column. A slot beyond
    // the pattern's slot count reads as 0, 0 and takes no write.
    void getEffect(kw_int32 slot, kw_int32& effect, kw_int32& operand) const;
    void setEffect(kw_int32 slot, kw_int32 effect, kw_int32 operand);

    // Internal effect and operand to the FT2 effect column and back.
    static void convertEffectsToFT2(kw_int32& effect, kw_int32& operand);
    static void convertEffectsFromFT2(kw_int32& effect, kw_int32& operand);
    // The volume-column byte that expresses an FT2 effect, 0 when none does.
    static kw_int32 getVolumeFromEffect(kw_int32 ft2Effect, kw_int32 ft2Operand);
    // A volume-column byte as an internal effect and operand (0, 0 for none).
    static void convertVolumeToEffect(kw_int32 volumeByte, kw_int32& effect, kw_int32& operand);

    // "C-4" for note 49; the empty and key-off glyphs for 0 and above 120
    // (always terminated); a note name is terminated only when asked.
    static void getNoteName(char* buffer, unsigned int note, bool terminate = true);
    static unsigned int getNoteOffNote() { return 121; }
    // Two characters and a terminating zero.
    static void getVolumeName(char* buffer, unsigned int volumeByte);
    // One character and a terminating zero.
    static void getEffectName(char* buffer, unsigned int ft2Effect);

    static kw_int32 getHexNumDigits(kw_uint32 value);
    static void convertToHex(char* buffer, kw_uint32 value, kw_uint32 digits);
    static kw_int32 getDecNumDigits(kw_uint32 value);
    static void convertToDec(char* buffer, kw_uint32 value, kw_uint32 digits);

    // A 0..255 volume rounded down to its step of the 64-step scale and
    // back up: 127 becomes 124, 128 stays.
    static unsigned int normalizeVol(unsigned int volume);

    // The scalings between the FT2 0..64 volumes and the module's 0..255.
    static kw_int32 volumeTo64(kw_int32 volume) { return volume * 64 / 255; }
    static kw_int32 volumeFrom64(kw_int32 volume)
    {
        return ((volume > 64 ? 64 : volume) * 261120 + 65535) >> 16;
    }

    static const char hex[37];
    static const char noteNames[12][2];

private:
    bool valid() const;

    kw_int32 position;
    kw_int32 effectCounter;
    TXMPattern* pattern;
};
