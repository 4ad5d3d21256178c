/*
 * The renders share one path: createRenderer sets up a fresh PlayerGeneric, render runs its export
 * over the module and records how it ended, and the caller deletes the renderer and any driver it
 * made. Handing over a driver turns the file export into a buffer fill or a silent count.
 * Measuring in seconds goes through SongLengthEstimator instead, and its result is kept until it
 * is reset or measured again.
 */
#include "playback/ModuleServices.h"

#include <cstdio>
#include <new>

#include "audio/AudioDriver_NULL.h"
#include "core/KwString.h"
#include "module/XModule.h"
#include "playback/BufferWriter.h"
#include "playback/PlayerController.h"
#include "playback/SongLengthEstimator.h"
#include "player/PlayerGeneric.h"

namespace {

// Every render advances in blocks of this many frames.
const zp_uint32 RenderBlockFrames = 1024;

} // namespace

ModuleServices::ModuleServices(XModule& m)
    : module(m), estimatedSongLength(-1), lastRenderEnd(PlayerGeneric::RenderEndedWithSong)
{
}

PlayerGeneric* ModuleServices::createRenderer(const WAVWriterParameters& p, RenderKind kind) const
{
    if (p.sampleRate <= 0)
        return nullptr;
    PlayerGeneric* renderer = new (std::nothrow) PlayerGeneric(p.sampleRate, nullptr);
    if (!renderer)
        return nullptr;
    renderer->setBufferSize(RenderBlockFrames);
    renderer->setPlayMode((PlayModeSettings::PlayModes)p.playMode);
    // Pairs each controller bit with the renderer's own option. Options whose bit is clear are
    // switched off explicitly, so the renderer's defaults don't matter: the default 1 | 4 enables
    // 8xx and the pitch limit and disables E8x.
    const struct
    {
        zp_sint32 bit;
        PlayModeSettings::PlayModeOptions option;
    } options[] = {{PlayerController::PlayModeOptionAllow8xx, PlayModeSettings::PlayModeOptionAllow8xx},
                   {PlayerController::PlayModeOptionAllowE8x, PlayModeSettings::PlayModeOptionAllowE8x},
                   {PlayerController::PlayModeOptionPTPitchLimit, PlayModeSettings::PlayModeOptionPTPitchLimit}};
    for (const auto& o : options)
        renderer->enable(o.option, (p.playModeOptions & o.bit) != 0);
    renderer->setResamplerType((MixerSettings::ResamplerTypes)p.resamplerType);
    renderer->setSampleShift(p.mixerShift);
    // Estimates start from 256 whatever mixerVolume says, so a suggested volume doesn't depend on
    // the one currently set. Peak adjustment is on for the volume estimate and off for the length;
    // an export keeps the renderer's own setting.
    renderer->setMasterVolume(kind == RenderExport ? p.mixerVolume : 256);
    if (kind != RenderExport)
        renderer->setPeakAutoAdjust(kind == RenderVolume);
    return renderer;
}

zp_sint32 ModuleServices::render(PlayerGeneric& renderer, const char* fileName, const WAVWriterParameters& p,
                                 const zp_ubyte* muting, AudioDriverBase* driver)
{
    // A driver takes precedence over the file name, which is then passed as null.
    const zp_sint32 frames = renderer.exportToWAV(driver ? nullptr : fileName, &module, p.fromOrder, p.toOrder,
                                                  muting, module.header.channum, p.panning, driver, nullptr);
    // Copied here because callers delete the renderer soon after.
    lastRenderEnd = renderer.getLastRenderEnd();
    return frames;
}

zp_sint32 ModuleServices::exportToWAV(const KwString& fileName, const WAVWriterParameters& p)
{
    if (p.multiTrack)
        return exportMultiTrack(fileName, p);
    PlayerGeneric* renderer = createRenderer(p, RenderExport);
    if (!renderer)
        return -1;
    const zp_sint32 result = render(*renderer, fileName.getStrBuffer(), p, p.muting, nullptr);
    delete renderer;
    return result;
}

zp_sint32 ModuleServices::exportMultiTrack(const KwString& fileName, const WAVWriterParameters& p)
{
    const zp_sint32 channels = module.header.channum;
    if (channels <= 0)
        return 0;
    // A failed solo allocation also leaves the renderer null, so one branch handles both failures;
    // delete[] accepts the null.
    zp_ubyte* solo = new (std::nothrow) zp_ubyte[channels];
    PlayerGeneric* renderer = solo ? createRenderer(p, RenderExport) : nullptr;
    if (!renderer) {
        delete[] solo;
        return -1;
    }

    // The extension is whatever the base leaves, so the two always join up.
    const KwString base = fileName.stripExtension();
    // For "song.wav" the base is "song" and the rest ".wav", so the third channel goes to
    // "song_03.wav".
    const KwString extension = fileName.subString(base.length(), fileName.length());
    zp_sint32 result = 0;
    bool failed = false;
    for (zp_sint32 i = 0; i < channels; i++) {
        // Skipped channels still use up their number: with channel 2 muted, the files are _01 and
        // _03.
        if (p.muting && p.muting[i] == 1)
            continue;
        // The mask is rebuilt for every file so that the channel opened in the previous pass is
        // muted again.
        for (zp_sint32 c = 0; c < channels; c++)
            solo[c] = 1;
        solo[i] = 0;
        char number[16];
        std::snprintf(number, sizeof number, "_%02d", (int)(i + 1));
        KwString name(base);
        name.append(number);
        name.append(extension);
        // A render replaces the facade's master volume with its own suggestion.
        renderer->setMasterVolume(p.mixerVolume);
        result = render(*renderer, name.getStrBuffer(), p, solo, nullptr);
        // One failed file doesn't stop the others from being written, but it makes the final
        // result -1 even if later channels succeed.
        if (result < 0)
            failed = true;
    }
    delete renderer;
    delete[] solo;
    return failed ? -1 : result;
}

zp_sint32 ModuleServices::exportToBuffer16Bit(const WAVWriterParameters& p, zp_sword* buffer, zp_uint32 capacity,
                                              bool mono)
{
    PlayerGeneric* renderer = createRenderer(p, RenderExport);
    if (!renderer)
        return -1;
    // The writer counts values: one per frame in mono, two in stereo.
    const zp_uint32 values = mono ? capacity : (capacity > 0x7FFFFFFFu ? 0xFFFFFFFFu : capacity * 2);
    BufferWriter* writer = new BufferWriter(buffer, values, mono);
    const zp_sint32 result = render(*renderer, nullptr, p, p.muting, writer);
    delete writer;
    delete renderer;
    return result;
}

zp_sint32 ModuleServices::estimateWaveLengthInSamples(const WAVWriterParameters& p)
{
    PlayerGeneric* renderer = createRenderer(p, RenderLength);
    if (!renderer)
        return -1;
    // This driver discards the sound; passing it keeps render from using a file name, and the
    // frame count is the result.
    AudioDriver_NULL* driver = new AudioDriver_NULL();
    const zp_sint32 result = render(*renderer, nullptr, p, p.muting, driver);
    delete driver;
    delete renderer;
    return result;
}

zp_sint32 ModuleServices::estimateMixerVolume(const WAVWriterParameters& p, zp_sint32* length)
{
    PlayerGeneric* renderer = createRenderer(p, RenderVolume);
    if (!renderer) {
        // Without a renderer the answer is unity volume and a length of 0, not the -1 that the
        // other renders return.
        if (length)
            *length = 0;
        return 256;
    }
    AudioDriver_NULL* driver = new AudioDriver_NULL();
    const zp_sint32 frames = render(*renderer, nullptr, p, p.muting, driver);
    if (length)
        *length = frames;
    // The suggestion lives in the renderer's master volume after the render, so it must be read
    // before the delete.
    const zp_sint32 volume = renderer->getMasterVolume();
    delete driver;
    delete renderer;
    return volume;
}

void ModuleServices::estimateSongLength()
{
    SongLengthEstimator estimator(&module);
    estimatedSongLength = estimator.estimateSongLengthInSeconds();
}
