/*
 * Reads and writes the bytes of one pattern cell and translates effects between the module's
 * internal numbering, the FT2 effect column and the one-byte volume column. An instance must be
 * pointed at a cell with setPosition() first; after a failed positioning the accessors read zeros
 * and write nothing. Reading and writing walks over the effect slots share one counter. The
 * conversions are static and touch no cell: a caller reads a slot, converts the pair and then
 * writes or prints the result.
 */
#include "pattern/PatternTools.h"

#include "core/KwTools.h"
#include "module/Effects.h"
#include "module/XModule.h"

const char PatternTools::hex[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Two characters each without a terminating zero, so an entry is no C string and has to be copied
// character by character.
const char PatternTools::noteNames[12][2] = {{'C', '-'}, {'C', '#'}, {'D', '-'}, {'D', '#'},
                                             {'E', '-'}, {'F', '-'}, {'F', '#'}, {'G', '-'},
                                             {'G', '#'}, {'A', '-'}, {'A', '#'}, {'B', '-'}};

namespace {

// FT2 effect numbers of the effect column.
enum FT2Effects
{
    // Each number is also the index of the effect's character in PatternTools::hex, which
    // getEffectName() relies on: 14 prints as 'E', 33 as 'X'.
    FT2Arpeggio = 0,
    FT2PortamentoUp = 1,
    FT2PortamentoDown = 2,
    FT2TonePortamento = 3,
    FT2Vibrato = 4,
    FT2SetPanning = 8,
    FT2SampleOffset = 9,
    FT2VolumeSlide = 10,
    FT2PositionJump = 11,
    FT2SetVolume = 12,
    FT2Extended = 14,
    FT2SetSpeed = 15,
    FT2SetGlobalVolume = 16,
    FT2KeyOff = 20,
    FT2EnvelopePosition = 21,
    FT2PanningSlide = 25,
    FT2ExtraFine = 33
};

bool isValidXMEffect(kw_int32 effect)
{
    for (zp_uint32 i = 0; i < XModule::numValidXMEffects; i++)
        if (XModule::validXMEffects[i] == effect)
            return true;
    return false;
}

// The shared-memory slides and the S3M slides carry fine and extra-fine forms
// in operands 0xEy and 0xFy.
bool isFine(kw_int32 operand) { return (operand & 0xF0) == 0xF0; }
// 0xEy is the extra-fine form, 0xFy the fine one. Only the high digit is tested, so a step of 0
// still counts.
bool isExtraFine(kw_int32 operand) { return (operand & 0xF0) == 0xE0; }

} // namespace

// ---------------------------------------------------------------------------
// Cell access

void PatternTools::setPosition(TXMPattern* p, unsigned int channel, unsigned int row)
{
    // On failure the old pattern pointer stays, but position -1 makes valid() fail, so no access
    // reaches the earlier cell.
    if (p && p->patdata && channel < p->channum && row < p->rows) {
        pattern = p;
        // Cells lie row by row: with 8 channels, channel 3 of row 2 is cell 2 * 8 + 3 = 19, at 19
        // times the cell size.
        position = (kw_int32)(p->getCellSize() * (row * p->channum + channel));
        return;
    }
    position = -1;
}

bool PatternTools::valid() const
{
    // A fresh object has position 0, so it is the missing pattern that rejects it. The pattern is
    // only pointed at and must outlive its use here.
    return position >= 0 && pattern && pattern->patdata;
}

unsigned int PatternTools::getNote() const
{
    // Byte 0 is the note and byte 1 the instrument; the effect slots follow as byte pairs from
    // byte 2.
    return valid() ? pattern->patdata[position] : 0;
}

unsigned int PatternTools::getInstrument() const
{
    return valid() ? pattern->patdata[position + 1] : 0;
}

void PatternTools::setNote(unsigned int note)
{
    if (valid())
        pattern->patdata[position] = (zp_ubyte)note;
}

void PatternTools::setInstrument(unsigned int instrument)
{
    if (valid())
        pattern->patdata[position + 1] = (zp_ubyte)instrument;
}

void PatternTools::getFirstEffect(kw_int32& effect, kw_int32& operand)
{
    if (!valid()) {
        effect = operand = 0;
        return;
    }
    effectCounter = 0;
    getEffect(effectCounter, effect, operand);
}

void PatternTools::getNextEffect(kw_int32& effect, kw_int32& operand)
{
    if (!valid()) {
        effect = operand = 0;
        return;
    }
    // Increments before reading, so the first call after getFirstEffect() gives slot 1. Past the
    // last slot the counter runs on and the result is 0, 0.
    getEffect(++effectCounter, effect, operand);
}

void PatternTools::setFirstEffect(kw_int32 effect, kw_int32 operand)
{
    if (!valid())
        return;
    effectCounter = 0;
    setEffect(effectCounter, effect, operand);
}

void PatternTools::setNextEffect(kw_int32 effect, kw_int32 operand)
{
    if (!valid())
        return;
    // Uses the same counter as the reading walk, so a getNextEffect() between two writes would
    // make this one skip a slot.
    setEffect(++effectCounter, effect, operand);
}

void PatternTools::getEffect(kw_int32 slot, kw_int32& effect, kw_int32& operand) const
{
    // A slot past the cell would be the next cell's bytes.
    if (!valid() || slot < 0 || slot >= pattern->effnum) {
        effect = operand = 0;
        return;
    }
    effect = pattern->patdata[position + 2 + 2 * slot];
    operand = pattern->patdata[position + 3 + 2 * slot];
}

void PatternTools::setEffect(kw_int32 slot, kw_int32 effect, kw_int32 operand)
{
    if (!valid() || slot < 0 || slot >= pattern->effnum)
        return;
    pattern->patdata[position + 2 + 2 * slot] = (zp_ubyte)effect;
    pattern->patdata[position + 3 + 2 * slot] = (zp_ubyte)operand;
}

// ---------------------------------------------------------------------------
// Conversions

void PatternTools::convertEffectsToFT2(kw_int32& effect, kw_int32& operand)
{
    const kw_int32 op = operand & 0xFF;
    const kw_int32 x = op >> 4;
    const kw_int32 y = op & 0x0F;
    // Both stay 0 unless a case sets them, so an effect without an FT2 counterpart comes out as an
    // empty slot.
    kw_int32 e = 0, o = 0;

    switch (effect) {
    case Effects::PortamentoUp:
    case Effects::PortamentoDown:
    case Effects::TonePortamento:
    case Effects::Vibrato:
    case Effects::TonePortamentoVolumeSlide:
    case Effects::VibratoVolumeSlide:
    case Effects::Tremolo:
    case Effects::SetPanning:
    case Effects::SampleOffset:
    case Effects::VolumeSlide:
    case Effects::PositionJump:
    case Effects::PatternBreak:
    case Effects::XMExtendedUnused:
    case Effects::SetSpeedOrBPM:
    case Effects::GlobalVolumeSlide:
    case Effects::PanningSlide:
    case Effects::MultiRetrigger:
    case Effects::Tremor:
        e = effect;
        o = op;
        break;
    case Effects::SetVolume:
    case Effects::SetGlobalVolume:
        e = effect;
        o = volumeTo64(op);
        break;
    case Effects::KeyOff:
    case Effects::KeyOffTickZero:
        e = FT2KeyOff;
        o = op;
        break;
    case Effects::SetEnvelopePosition:
        e = FT2EnvelopePosition;
        o = op;
        break;
    case Effects::SetTempo:
        // FT2 has one command for both speeds and tells them apart by size: below 0x20 is ticks
        // per row, from 0x20 tempo. A tempo of 0x10 is raised to 0x20, or it would be read as
        // ticks.
        if (op) {
            e = FT2SetSpeed;
            o = op < 0x20 ? 0x20 : op;
        }
        break;
    case Effects::SetTicksPerRow:
        // The mirror case: 0x30 ticks are cut to 0x1F so that they are not read as a tempo.
        if (op) {
            e = FT2SetSpeed;
            o = op > 0x1F ? 0x1F : op;
        }
        break;
    case Effects::SampleOffsetHigh:
        e = FT2SampleOffset;
        o = op;
        break;
    case Effects::Arpeggio:
        o = op;
        break;
    case Effects::PositionJumpWithRow:
        e = FT2PositionJump;
        o = op;
        break;
    case Effects::ExtraFinePortamentoUp:
        e = FT2ExtraFine;
        o = 0x10 + y;
        break;
    case Effects::ExtraFinePortamentoDown:
        e = FT2ExtraFine;
        o = 0x20 + y;
        break;
    case Effects::SharedPortamentoUp:
    case Effects::SharedPortamentoDown:
    case Effects::S3MPortamentoUp:
    case Effects::S3MPortamentoDown: {
        const bool up = effect == Effects::SharedPortamentoUp || effect == Effects::S3MPortamentoUp;
        // Extra-fine steps are a quarter of a fine step; the shared slides
        // halve them on the way.
        const kw_int32 extra = (effect == Effects::SharedPortamentoUp || effect == Effects::SharedPortamentoDown)
                                   ? (y >> 1)
                                   : y;
        if (op == 0)
            break;
        // Upward, 0xE6 gives X13 for a shared slide, whose step is halved, and X16 for an S3M
        // slide; 0xF6 gives E16 for both. Below 0xE0 the operand passes unchanged.
        if (isExtraFine(op)) {
            e = FT2ExtraFine;
            o = (up ? 0x10 : 0x20) + extra;
        } else if (isFine(op)) {
            e = FT2Extended;
            o = (up ? 0x10 : 0x20) + y;
        } else {
            e = up ? FT2PortamentoUp : FT2PortamentoDown;
            o = op;
        }
        break;
    }
    case Effects::SharedVolumeSlideUp:
    case Effects::SharedVolumeSlideDown: {
        const bool up = effect == Effects::SharedVolumeSlideUp;
        if (op == 0)
            break;
        // Only the extra-fine step is divided by 4: upward, 0xE8 gives EA2 while 0xF8 gives EA8.
        if (isExtraFine(op)) {
            e = FT2Extended;
            o = (up ? 0xA0 : 0xB0) + (y >> 2);
        } else if (isFine(op)) {
            e = FT2Extended;
            o = (up ? 0xA0 : 0xB0) + y;
        } else {
            e = FT2VolumeSlide;
            // Up goes into the high digit and down into the low one: 0x20 gives A80 or A08.
            o = up ? ((op >> 2) & 0x0F) * 16 : (op >> 2) & 0x0F;
        }
        break;
    }
    case Effects::S3MVolumeSlide:
        // A digit of 0xF beside another non-zero digit marks a fine slide: 0x3F gives EA3 and 0xF3
        // gives EB3, while 0x30 gives A30 and 0x03 gives A03. With two ordinary digits the upward
        // one wins, so 0x32 gives A30.
        if (x == 0 && y == 0)
            break;
        if (x == 0) {
            e = FT2VolumeSlide;
            o = y;
        } else if (x < 0x0F) {
            if (y < 0x0F) {
                e = FT2VolumeSlide;
                o = x << 4;
            } else {
                e = FT2Extended;
                o = 0xA0 + x;
            }
        } else if (y == 0) {
            e = FT2VolumeSlide;
            o = 0xF0;
        } else if (y < 0x0F) {
            e = FT2Extended;
            o = 0xB0 + y;
        } else {
            e = FT2Extended;
            o = 0xAF;
        }
        break;
    case Effects::FineVolumeSlideUp255:
        e = FT2Extended;
        // Divided by 4 and capped so that the step fits one digit: 0x20 gives EA8, while 0x80
        // would be 32 and ends as EAF.
        o = 0xA0 + ((op >> 2) > 15 ? 15 : (op >> 2));
        break;
    case Effects::FineVolumeSlideDown255:
        e = FT2Extended;
        o = 0xB0 + ((op >> 2) > 15 ? 15 : (op >> 2));
        break;
    case Effects::QuarterPortamentoUp:
        e = FT2PortamentoUp;
        o = op >> 2;
        break;
    case Effects::QuarterPortamentoDown:
        e = FT2PortamentoDown;
        o = op >> 2;
        break;
    default:
        // FT2 keeps the sub-command in the operand's high digit: Extended + 9 with operand 3
        // becomes E93.
        if (effect >= Effects::Extended && effect <= Effects::ExtendedF) {
            e = FT2Extended;
            o = (effect - Effects::Extended) * 16 + y;
        }
        break;
    }
    effect = e;
    operand = o;
}

void PatternTools::convertEffectsFromFT2(kw_int32& effect, kw_int32& operand)
{
    // Has to come before the switch, whose default branch passes a number on unchanged. Rejected
    // effects lose their operand as well.
    if (XModule::numValidXMEffects == 0 || !isValidXMEffect(effect)) {
        effect = operand = 0;
        return;
    }
    switch (effect) {
    // Number 0 is an arpeggio only with an operand; 0, 0 is the empty slot and stays so.
    case FT2Arpeggio:
        if (operand)
            effect = Effects::Arpeggio;
        break;
    case FT2SetVolume:
    case FT2SetGlobalVolume:
        // Values above 64 count as 64. Rounding up lets convertEffectsToFT2() find the same step
        // again: 32 gives 128, and 128 gives 32.
        operand = volumeFrom64(operand);
        break;
    case FT2Extended:
        effect = Effects::Extended + ((operand >> 4) & 0x0F);
        operand &= 0x0F;
        break;
    case FT2ExtraFine:
        effect = Effects::ExtraFineBase + ((operand >> 4) & 0x0F);
        operand &= 0x0F;
        break;
    default:
        break;
    }
}

// Takes FT2 numbers, so an internal effect has to pass convertEffectsToFT2() first. Apart from set
// volume, a column code has room for just one operand digit.
kw_int32 PatternTools::getVolumeFromEffect(kw_int32 effect, kw_int32 operand)
{
    const kw_int32 x = (operand >> 4) & 0x0F;
    const kw_int32 y = operand & 0x0F;
    switch (effect) {
    case FT2SetVolume:
        return (0x10 + operand) & 0xFF;
    case FT2VolumeSlide:
        if (operand == 0)
            return 0x60;
        // With both digits set the downward slide wins: A32 becomes 0x62, A30 becomes 0x73.
        if (y)
            return 0x60 + y;
        return 0x70 + x;
    case FT2Extended:
        if (x == 0x0A)
            return 0x90 + y;
        if (x == 0x0B)
            return 0x80 + y;
        return 0;
    case FT2Vibrato:
        // Depth and speed have separate codes: 405 becomes 0xB5 and 450 becomes 0xA5, but 455
        // would need both and gives 0.
        if (x == 0)
            return 0xB0 + y;
        if (y == 0)
            return 0xA0 + x;
        return 0;
    case FT2SetPanning:
        // Only the high digit survives: 0x87 becomes 0xC8, which convertVolumeToEffect() turns
        // back into 0x88.
        return 0xC0 + x;
    case FT2PanningSlide:
        if (operand == 0)
            return 0xD0;
        if (y)
            return 0xD0 + y;
        return 0xE0 + x;
    case FT2TonePortamento:
        return 0xF0 + x;
    default:
        return 0;
    }
}

void PatternTools::convertVolumeToEffect(kw_int32 volumeByte, kw_int32& effect, kw_int32& operand)
{
    effect = operand = 0;
    const kw_int32 y = volumeByte & 0x0F;
    // Volumes span several high digits, so they are caught before the switch: 0x30 means 32 and
    // gives 128. Bytes below 0x10 and from 0x51 to 0x5F match nothing and stay 0, 0.
    if (volumeByte >= 0x10 && volumeByte <= 0x50) {
        effect = Effects::SetVolume;
        operand = volumeFrom64(volumeByte - 0x10);
        return;
    }
    switch ((volumeByte >> 4) & 0x0F) {
    case 0x6:
        effect = Effects::VolumeSlide;
        operand = y;
        break;
    case 0x7:
        effect = Effects::VolumeSlide;
        operand = y * 16;
        break;
    case 0x8:
        effect = Effects::FineVolumeSlideDown;
        operand = y;
        break;
    case 0x9:
        effect = Effects::FineVolumeSlideUp;
        operand = y;
        break;
    case 0xA:
        effect = Effects::Vibrato;
        operand = y * 16;
        break;
    case 0xB:
        effect = Effects::Vibrato;
        operand = y;
        break;
    case 0xC:
        effect = Effects::SetPanning;
        // Times 17 repeats the digit in both halves of the byte, spreading 0 to 15 over 0 to 255:
        // 8 gives 136.
        operand = y * 17;
        break;
    case 0xD:
        effect = Effects::PanningSlide;
        operand = y;
        break;
    case 0xE:
        effect = Effects::PanningSlide;
        operand = y * 16;
        break;
    case 0xF:
        effect = Effects::TonePortamento;
        operand = y * 16;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Texts

void PatternTools::getNoteName(char* buffer, unsigned int note, bool terminate)
{
    if (note == 0) {
        buffer[0] = buffer[1] = buffer[2] = (char)GlyphEmpty;
        // Written whatever terminate says, so the buffer needs four bytes even without it.
        buffer[3] = 0;
        return;
    }
    if (note > 120) {
        buffer[0] = (char)GlyphKeyOff1;
        buffer[1] = (char)GlyphKeyOff2;
        buffer[2] = (char)GlyphKeyOff3;
        buffer[3] = 0;
        return;
    }
    // Notes count from 1, so 62 becomes 61: semitone 1 of octave 5, "C#5". The limit of 120 keeps
    // the octave to one digit.
    buffer[0] = noteNames[(note - 1) % 12][0];
    buffer[1] = noteNames[(note - 1) % 12][1];
    buffer[2] = (char)('0' + (note - 1) / 12);
    if (terminate)
        buffer[3] = 0;
}

void PatternTools::getVolumeName(char* buffer, unsigned int volumeByte)
{
    // Indexed by the high digit minus 6, so the order must follow the codes 0x6y to 0xFy: 0xC3
    // shows as "P3".
    static const char commands[10] = {'-', '+', (char)GlyphFineSlideDown, (char)GlyphFineSlideUp,
                                      'S', 'V', 'P', '<', '>', 'M'};
    volumeByte &= 0xFF;
    if (volumeByte < 0x10) {
        buffer[0] = buffer[1] = (char)GlyphEmpty;
    } else if (volumeByte < 0x60) {
        buffer[0] = hex[(volumeByte - 0x10) >> 4];
        buffer[1] = hex[(volumeByte - 0x10) & 0x0F];
    } else {
        buffer[0] = commands[(volumeByte >> 4) - 6];
        buffer[1] = hex[volumeByte & 0x0F];
    }
    buffer[2] = 0;
}

void PatternTools::getEffectName(char* buffer, unsigned int ft2Effect)
{
    // hex has 36 characters; index 36 would be its terminating zero.
    buffer[0] = ft2Effect < 36 ? hex[ft2Effect] : (char)GlyphNoEffect;
    buffer[1] = 0;
}

kw_int32 PatternTools::getHexNumDigits(kw_uint32 value)
{
    return KwTools::getHexNumDigits(value);
}

void PatternTools::convertToHex(char* buffer, kw_uint32 value, kw_uint32 digits)
{
    KwTools::convertToHex(buffer, value, digits);
}

kw_int32 PatternTools::getDecNumDigits(kw_uint32 value)
{
    return KwTools::getDecNumDigits(value);
}

void PatternTools::convertToDec(char* buffer, kw_uint32 value, kw_uint32 digits)
{
    KwTools::convertToDec(buffer, value, digits);
}

unsigned int PatternTools::normalizeVol(unsigned int volume)
{
    // 255 gives 64 steps. Adding 63 below rounds up as volumeFrom64() does, so a normalized volume
    // passes through again unchanged.
    kw_int32 steps = (kw_int32)((volume > 255 ? 255 : volume) * 64 / 255);
    if (steps > 64)
        steps = 64;
    return (unsigned int)((steps * 255 + 63) / 64);
}
