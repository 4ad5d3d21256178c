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

// The sum of the 15 taps of the table sinc around s[pos] (window s[pos-8]
// to s[pos+8] must be readable and inside the tap range), for the start
// distance x0 and tap spacing delta; stretched when the step is 1.0 or
// more (weights scaled by r = delta).
struct SincTables;
const SincTables* sincTables(const zp_sint32* table);
zp_sint32 sincTaps8(const SincTables* t, const zp_sbyte* s, zp_sint32 pos, bool backward, zp_uint32 x0,
                    zp_uint32 delta, bool stretched);
zp_sint32 sincTaps16(const SincTables* t, const zp_sword* s, zp_sint32 pos, bool backward, zp_uint32 x0,
                     zp_uint32 delta, bool stretched);

// A block of table-sinc frames whose taps all lie inside their range: the
// running state goes in and comes back advanced by count frames.
struct SincState {
    zp_sint32 position, fraction;
    zp_uint32 phase;
    zp_sint32 d;        // signed step
    zp_uint32 step;     // the step as the phase counter adds it
    zp_uint32 delta;    // tap spacing
    bool stretched, backward;
    zp_sint32 volumeLeft, volumeRight, rampLeft, rampRight;
};
void sincBlock8(const SincTables* t, zp_sint32* out, const zp_sbyte* s, SincState& state, zp_uint32 count);
void sincBlock16(const SincTables* t, zp_sint32* out, const zp_sword* s, SincState& state, zp_uint32 count);

} // namespace ResamplerVector
