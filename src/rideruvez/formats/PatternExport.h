// Conversion of patterns in the library's effect numbering back into XM cells
// (note, instrument, volume byte, effect, operand), shared by the XM and MOD
// writers and the pattern and track files.
#pragma once

#include "module/XModule.h"

// Work state of one export: effect memories and tracked tempo and volume,
// replayed from the order list so that remembered operands come out right.
struct TWorkBuffers
{
    zp_sint32 insNoteOffset[256];
    zp_ubyte arpeggioMemory[256];
    zp_ubyte volumeSlideMemory[256];
    zp_ubyte globalVolumeSlideMemory[256];
    zp_ubyte portaMemory[256];
    zp_ubyte tempoSlideMemory[256];
    zp_sint32 globalVolume;
    zp_sint32 bpm;
    zp_sint32 tempoFactor;
    zp_sint32 speed;
    zp_ubyte lastInstrument[256];
    zp_ubyte lastNote[256];

    TWorkBuffers();
    // Everything but the note offsets back to the start values.
    void clearBuffers();
};

// One internal (effect, operand) pair as an XM effect-column pair; both
// outputs 0 when XM has no form for it.
void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand,
                   int channel, TWorkBuffers& state, bool impulseTracker);

// The pattern's rows as rows x channels five-byte XM cells into the
// zero-filled out. module may be null (no replay, no format fixes).
zp_sint32 convertPattern(const XModule* module, const TXMPattern* pattern, zp_ubyte* out, int channels,
                         TWorkBuffers& state);

// XM packing of rows x channels five-byte cells; returns the packed length.
// A packed cell is never longer than the cell, so out needs no more room.
zp_sint32 packPattern(const zp_ubyte* cells, zp_ubyte* out, int rows, int channels);

// Ascending sort of items[first..last] (both inclusive).
void sort(short* items, int first, int last);
