// Off-line renders of one document's module: to a WAV file (or one file per
// channel), into a 16-bit buffer, and silent renders that count frames,
// suggest a master volume or measure the song in seconds. Every render runs
// on its own render facade, mixer and driver: the live player, the shared
// mixer and the audio thread are never touched, so no critical section is
// needed.
#pragma once

#include "module/BasicTypes.h"
#include "player/PlayerGeneric.h"

class KwString;
class XModule;

class ModuleServices
{
public:
    struct WAVWriterParameters
    {
        zp_sint32 sampleRate;
        zp_sint32 resamplerType; // MixerSettings::ResamplerTypes
        zp_sint32 playMode;      // PlayModeSettings::PlayModes
        zp_sint32 mixerShift;    // 0 full level, 1 half, 2 a quarter
        zp_sint32 mixerVolume;   // 256 = unity
        zp_sint32 fromOrder;
        zp_sint32 toOrder;       // -1, below fromOrder or past the end: the last order
        const zp_ubyte* muting;  // one byte per module channel, 1 = muted; not owned
        const zp_ubyte* panning; // 256 entries; not owned
        bool multiTrack;         // one file per unmuted channel
        // PlayerController::PlayModeOptions bits (1 8xx panning, 2 E8x
        // panning, 4 ProTracker pitch limit), so that a render sounds as the
        // song plays; the default is the player's own.
        zp_sint32 playModeOptions;

        WAVWriterParameters()
            : sampleRate(44100), resamplerType(0), playMode(4), mixerShift(1), mixerVolume(256), fromOrder(0),
              toOrder(-1), muting(nullptr), panning(nullptr), multiTrack(false), playModeOptions(1 | 4)
        {
        }
    };

    explicit ModuleServices(XModule& module);

    // Frames written (of the last file in multi-track mode; 0 when no channel
    // was exported); -1 when a file cannot be created or fails to be written
    // completely, in which case that file is removed.
    zp_sint32 exportToWAV(const KwString& fileName, const WAVWriterParameters& parameters);
    // Frames rendered, which may exceed the capacity (in frames): what does
    // not fit is dropped.
    zp_sint32 exportToBuffer16Bit(const WAVWriterParameters& parameters, zp_sword* buffer, zp_uint32 capacity,
                                  bool mono);
    zp_sint32 estimateWaveLengthInSamples(const WAVWriterParameters& parameters);
    // The master volume (0..256) that brings the loudest moment to full
    // scale; length, when given, receives the frames rendered.
    zp_sint32 estimateMixerVolume(const WAVWriterParameters& parameters, zp_sint32* length = nullptr);

    // How the last render ended: with the song, or cut off where the song
    // was found to repeat itself for ever or at the render limit.
    PlayerGeneric::RenderEnd getLastRenderEnd() const { return lastRenderEnd; }

    void estimateSongLength();
    // Whole seconds; -1 until measured and after a reset.
    zp_sint32 getEstimatedSongLength() const { return estimatedSongLength; }
    void resetEstimatedSongLength() { estimatedSongLength = -1; }

private:
    ModuleServices(const ModuleServices&) = delete;
    ModuleServices& operator=(const ModuleServices&) = delete;

    enum RenderKind
    {
        RenderExport,
        RenderLength,
        RenderVolume
    };

    // A facade set up with the parameters; null for a rate no mixer can run.
    PlayerGeneric* createRenderer(const WAVWriterParameters& parameters, RenderKind kind) const;
    zp_sint32 render(PlayerGeneric& renderer, const char* fileName, const WAVWriterParameters& parameters,
                     const zp_ubyte* muting, class AudioDriverBase* driver);
    zp_sint32 exportMultiTrack(const KwString& fileName, const WAVWriterParameters& parameters);

    XModule& module;
    zp_sint32 estimatedSongLength;
    PlayerGeneric::RenderEnd lastRenderEnd;
};
