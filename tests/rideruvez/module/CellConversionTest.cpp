/*
 * Checks how XM pattern data becomes the internal cell format, using tables of input bytes and
 * expected results. The volume column is converted alone first, then the volume scale it relies
 * on, and finally whole five-byte XM cells into six-byte cells with two effect slots. The volume
 * column lands in the first slot and the ordinary effect in the second, so the volume results
 * reappear in the cell table.
 */
#include "module/XModule.h"

#include <gtest/gtest.h>

namespace {

struct Pair
{
    int effect, operand;
    bool operator==(const Pair& o) const { return effect == o.effect && operand == o.operand; }
};

// Lets a failed comparison print both values. The stream stays in hexadecimal afterwards.
std::ostream& operator<<(std::ostream& os, const Pair& p)
{
    return os << "(" << std::hex << p.effect << ", " << p.operand << ")";
}

Pair volumeColumn(int byte)
{
    // No expected result contains 0xEE, so a conversion that leaves either output unwritten fails
    // the comparison.
    zp_ubyte e = 0xEE, o = 0xEE;
    XModule::convertXMVolumeEffects((zp_ubyte)byte, e, o);
    return {e, o};
}

} // namespace

TEST(CellConversion, VolumeColumn)
{
    // Bytes 0x10 to 0x50 are volumes 0 to 64 scaled to 255: 0x30 is volume 32 and gives 128.
    // Higher bytes choose an effect by their upper digit. Some effects vanish when the lower digit
    // is 0, as 0x60 does, while 0xB0, 0xC0 and 0xF0 keep theirs with operand 0.
    struct Case
    {
        int byte;
        Pair expected;
    } cases[] = {
        {0x00, {0, 0}},    {0x0F, {0, 0}},    {0x10, {0x0C, 0}},   {0x11, {0x0C, 4}},   {0x30, {0x0C, 128}},
        {0x50, {0x0C, 255}}, {0x51, {0, 0}},  {0x5F, {0, 0}},      {0x60, {0, 0}},      {0x65, {0x0A, 0x05}},
        {0x70, {0, 0}},    {0x7A, {0x0A, 0xA0}}, {0x80, {0, 0}},   {0x83, {0x3B, 3}},   {0x90, {0, 0}},
        {0x9F, {0x3A, 15}}, {0xA0, {0, 0}},   {0xA2, {0x04, 0x20}}, {0xB0, {0x04, 0}},  {0xB7, {0x04, 7}},
        {0xC0, {0x08, 0}}, {0xC8, {0x08, 0x80}}, {0xCE, {0x08, 0xE0}}, {0xCF, {0x08, 255}}, {0xD0, {0, 0}},
        {0xD4, {0x19, 4}}, {0xE0, {0, 0}},    {0xE4, {0x19, 0x40}}, {0xF0, {0x03, 0}},  {0xFF, {0x03, 0xF0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(volumeColumn(c.byte), c.expected) << "volume byte " << std::hex << c.byte;
}

TEST(CellConversion, VolumeScaleRoundTripsEveryXMVolume)
{
    for (zp_uint32 v = 0; v <= 64; v++)
        EXPECT_EQ(XModule::vol255to64(XModule::vol64to255(v)), v);
    // 255 / 64 is 3.98 and 32 * 255 / 64 is 127.5, so fractions go up. Inputs above 64 stop at
    // 255.
    EXPECT_EQ(XModule::vol64to255(1), 4);
    EXPECT_EQ(XModule::vol64to255(32), 128);
    EXPECT_EQ(XModule::vol64to255(64), 255);
    EXPECT_EQ(XModule::vol64to255(200), 255);
}

TEST(CellConversion, EffectColumnNoteAndInstrument)
{
    // Extended effects are split by the upper digit of the operand: 0x0E with 0x6F becomes 0x30 +
    // 6 with operand 0x0F, and 0x21 with 0x25 becomes 0x42 with operand 5. Effect 0 with an
    // operand moves to 0x20, so that it differs from an empty slot. Note 97 becomes 121, while 98
    // passes unchanged.
    struct Case
    {
        zp_ubyte xm[5];       // note, instrument, volume, effect, operand
        zp_ubyte cell[6];     // note, instrument, slot 0, slot 1
    } cases[] = {
        {{1, 2, 0x40, 0x12, 0x34}, {1, 2, 0x0C, 192, 0, 0}},    // effect 0x12 is not XM: dropped
        {{0, 0, 0, 0x0C, 0x40}, {0, 0, 0, 0, 0x0C, 255}},
        {{0, 0, 0, 0x0C, 0x01}, {0, 0, 0, 0, 0x0C, 4}},
        {{0, 0, 0, 0x0C, 0x99}, {0, 0, 0, 0, 0x0C, 255}},       // above 64 counts as 64
        {{0, 0, 0, 0x10, 0x20}, {0, 0, 0, 0, 0x10, 128}},
        {{0, 0, 0, 0x0E, 0x6F}, {0, 0, 0, 0, 0x36, 0x0F}},
        {{0, 0, 0, 0x21, 0x25}, {0, 0, 0, 0, 0x42, 0x05}},
        {{0, 0, 0, 0x21, 0x35}, {0, 0, 0, 0, 0x43, 0x05}},
        {{0, 0, 0, 0x00, 0x00}, {0, 0, 0, 0, 0x00, 0x00}},
        {{0, 0, 0, 0x00, 0x37}, {0, 0, 0, 0, 0x20, 0x37}},
        {{0, 0, 0, 0x0F, 0x20}, {0, 0, 0, 0, 0x0F, 0x20}},
        {{0, 0, 0, 0x1D, 0x11}, {0, 0, 0, 0, 0x1D, 0x11}},
        {{0, 0, 0, 0x22, 0x11}, {0, 0, 0, 0, 0, 0}},
        {{97, 0, 0, 0, 0}, {121, 0, 0, 0, 0, 0}},
        {{98, 5, 0, 0, 0}, {98, 5, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Left uninitialised, so convertXMCell must write all six bytes, including the zeros of
        // empty slots.
        zp_ubyte cell[6];
        XModule::convertXMCell(c.xm, cell);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(cell[i], c.cell[i]) << "byte " << i << " of XM cell " << (int)c.xm[0] << " " << std::hex
                                          << (int)c.xm[3] << " " << (int)c.xm[4];
    }
}
