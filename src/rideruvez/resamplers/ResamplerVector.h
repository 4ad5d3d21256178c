// Vector-unit versions of the resamplers' inner walks (AVX2 on x86-64),
// chosen at run time. They compute exactly what the plain walks compute;
// each returns how many frames it did (a multiple of 8, or 0 when the vector
// unit is not there) and leaves the rest to the plain walk.
#pragma once

#include "module/BasicTypes.h"

namespace ResamplerVector {

// Whether the vector walks are used (the CPU has them and they are not
// switched off); tests and the benchmark compare both ways.
bool enabled();
void setEnabled(bool on);

// Simple or linear walk of a 16.16 accumulator a from sample index p0 by d
// per frame, with gains that start at volumeLeft/Right and grow by the
// ramp steps after each frame (0 for constant gains). The final volumes
// after the frames done are written back. Samples below safeEnd (the
// sample's length) may be read beyond what the frames need.
zp_uint32 walk8(zp_sint32* out, const zp_sbyte* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a, zp_sint32 d,
                zp_uint32 count, bool interpolate, zp_sint32& volumeLeft, zp_sint32& volumeRight,
                zp_sint32 rampLeft, zp_sint32 rampRight);
zp_uint32 walk16(zp_sint32* out, const zp_sword* s, zp_sint32 safeEnd, zp_sint32 p0, zp_uint32 a, zp_sint32 d,
                 zp_uint32 count, bool interpolate, zp_sint32& volumeLeft, zp_sint32& volumeRight,
                 zp_sint32 rampLeft, zp_sint32 rampRight);

// The table sinc's weights laid out for the vector unit, built once from
// the table.
struct SincTables;
const SincTables* sincTables(const zp_sint32* table);

// A block of table-sinc frames: the 15 taps of each, around s[position]
// (s[position - 8] to s[position + 8] readable and holding the taps as the
// walks read them), for the start distance from the phase and the tap
// spacing delta, stretched when the step is 1.0 or more (weights scaled by
// delta). The running state goes in and comes back advanced by count frames.
struct SincState {
    zp_sint32 position, fraction;
    zp_uint32 phase;
    zp_sint32 d;        // signed step
    zp_uint32 step;     // the step as the phase counter adds it
    zp_uint32 delta;    // tap spacing
    bool stretched, backward;
    zp_sint32 volumeLeft, volumeRight, rampLeft, rampRight;
    const zp_sint32* rows; // stretchRows of delta, or null: the weights gather
};
// The stretched weights of one spacing r laid out for loading: 16 lanes a
// row, stretchRowCount(r) rows (at most kStretchRowsMost).
const zp_uint32 kStretchRowsMost = 1025;
zp_uint32 stretchRowCount(zp_uint32 r);
void stretchRows(const SincTables* t, zp_uint32 r, zp_sint32* rows);

void sincBlock8(const SincTables* t, zp_sint32* out, const zp_sbyte* s, SincState& state, zp_uint32 count);
void sincBlock16(const SincTables* t, zp_sint32* out, const zp_sword* s, SincState& state, zp_uint32 count);

// Samples as doubles for the precise sinc: up[j] = sign_j x s[j] with sign_0
// = firstSign and each next sign the last times turn (1 or -1), and down the
// same backwards (down[count - 1 - j] = up[j]). Returns how many it did from
// the start (a multiple of 4, or 0 without the vector unit).
zp_uint32 tapDoubles8(const zp_sbyte* s, zp_uint32 count, double firstSign, double turn, double* up, double* down);
zp_uint32 tapDoubles16(const zp_sword* s, zp_uint32 count, double firstSign, double turn, double* up, double* down);

} // namespace ResamplerVector
