// The library's own effect numbering of pattern cells. Every reader translates
// its format's commands into these numbers, the players act on them and the
// writers translate them back.
#pragma once

#include "module/BasicTypes.h"

namespace Effects {

enum : zp_ubyte
{
    None = 0x00,
    PortamentoUp = 0x01,
    PortamentoDown = 0x02,
    TonePortamento = 0x03,
    Vibrato = 0x04,
    TonePortamentoVolumeSlide = 0x05,
    VibratoVolumeSlide = 0x06,
    Tremolo = 0x07,
    SetPanning = 0x08,             // 0..255
    SampleOffset = 0x09,           // operand x 256
    VolumeSlide = 0x0A,            // high nibble up, low nibble down
    PositionJump = 0x0B,
    SetVolume = 0x0C,              // 0..255
    PatternBreak = 0x0D,           // row in BCD
    XMExtendedUnused = 0x0E,       // never in cells: XM Exy becomes 0x30 + x
    SetSpeedOrBPM = 0x0F,          // below 32 speed, 32 and above BPM, 0 stop
    SetGlobalVolume = 0x10,        // 0..255
    GlobalVolumeSlide = 0x11,
    KeyOff = 0x14,                 // at tick xx
    SetEnvelopePosition = 0x15,
    SetTempo = 0x16,               // BPM; below 32 an Impulse Tracker tempo slide
    PanningSlide = 0x19,           // high nibble right, low nibble left
    MultiRetrigger = 0x1B,
    SetTicksPerRow = 0x1C,
    Tremor = 0x1D,
    PerTickSlides = 0x1E,
    SampleOffsetHigh = 0x1F,       // operand x 256 + next slot's operand x 65536
    Arpeggio = 0x20,
    SampleOffset1024 = 0x21,       // operand x 1024
    SampleOffsetWord4 = 0x22,      // (operand x 256 + next slot's operand) x 4
    SampleControl = 0x23,
    PositionJumpWithRow = 0x2B,    // row from the next slot's operand
    // XM E0x..EFx: 0x30 + x, operand the low nibble
    Extended = 0x30,
    FinePortamentoUp = 0x31,
    FinePortamentoDown = 0x32,
    Glissando = 0x33,
    VibratoWaveform = 0x34,
    SetFinetune = 0x35,
    PatternLoop = 0x36,
    TremoloWaveform = 0x37,
    CoarsePanning = 0x38,
    Retrigger = 0x39,
    FineVolumeSlideUp = 0x3A,
    FineVolumeSlideDown = 0x3B,
    NoteCut = 0x3C,
    NoteDelay = 0x3D,
    PatternDelay = 0x3E,
    ExtendedF = 0x3F,
    // XM X0x..XFx: 0x40 + x
    ExtraFineBase = 0x40,
    ExtraFinePortamentoUp = 0x41,
    ExtraFinePortamentoDown = 0x42,
    SharedPortamentoUp = 0x43,
    SharedPortamentoDown = 0x44,
    SharedVolumeSlideUp = 0x45,
    SharedVolumeSlideDown = 0x46,
    S3MPortamentoUp = 0x47,
    S3MPortamentoDown = 0x48,
    S3MVolumeSlide = 0x49,
    FineVibrato = 0x4A,
    FineVolumeSlideUp255 = 0x4B,
    FineVolumeSlideDown255 = 0x4C,
    QuarterPortamentoUp = 0x4D,
    QuarterPortamentoDown = 0x4E,
    PlaybackControl = 0x4F,
    SetChannelVolume = 0x50,
    KeyOffTickZero = 0x51,
    SetTempoReference = 0x52,
    TransposeDown = 0x54,
    TransposeUp = 0x55,
    OktalyzerArpeggio1 = 0x56,
    OktalyzerArpeggio2 = 0x57,
    OktalyzerArpeggio3 = 0x58,
    S3MGlobalVolumeSlide = 0x59,
    ChannelVolumeSlide = 0x5A,
    ITPanningSlide = 0x5B,
    Panbrello = 0x5C,
    Composer669 = 0x70
};

} // namespace Effects

// Note values of a cell: 0 none, 1..120 the notes from C-0, then these.
namespace Notes {

enum : zp_ubyte
{
    KeyOff = 121,
    Cut = 122,
    Fade = 123
};

} // namespace Notes
