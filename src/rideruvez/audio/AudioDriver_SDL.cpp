/*
 * Opens an SDL device whose audio thread calls fill_audio, which either lets the mixer write into
 * SDL's stream or clears it. initDevice settles the frame count that each callback must match;
 * start sets the mark without which callbacks do nothing. Stopping and pausing both wait for a
 * running callback.
 */
#include "audio/AudioDriver_SDL.h"

#include "mixer/MasterMixer.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

AudioDriver_SDL::AudioDriver_SDL() : obtainedSamples(0), deviceOpen(false)
{
}

zp_sint32 AudioDriver_SDL::initDevice(zp_sint32 size, zp_uint32 frequency, MasterMixer* m)
{
    AudioDriverBase::initDevice(size, frequency, m);

    // SDL counts frames in 16 bits: a larger request asks for the most it
    // can hold rather than for what the truncated count would give.
    zp_sint32 frames = size / 2;
    if (frames > 65535)
        frames = 65535;
    else if (frames < 0)
        frames = 0;

    SDL_AudioSpec desired, obtained;
    std::memset(&desired, 0, sizeof(desired));
    std::memset(&obtained, 0, sizeof(obtained));
    desired.freq = (int)frequency;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = (Uint16)frames;
    desired.callback = fill_audio;
    desired.userdata = this;
    // SDL may write to the desired spec while opening, so the messages below use this copy.
    const SDL_AudioSpec requested = desired;

    if (SDL_OpenAudio(&desired, &obtained) < 0) {
        std::fprintf(stderr, "SDL: Failed to open audio device! (buffer = %d bytes)..\n", (int)requested.samples * 4);
        std::fprintf(stderr, "SDL: Try setting \"Force 2^n sizes\" in the config menu and restarting.\n");
        return -1;
    }
    deviceOpen = true;

    char name[32];
    name[0] = 0;
    if (!SDL_AudioDriverName(name, sizeof(name)))
        name[0] = 0;
    std::printf("SDL: Using audio driver: %s\n", name);

    // A refused format closes the device again, so that a later open can
    // succeed.
    if (obtained.format != AUDIO_S16LSB) {
        std::fprintf(stderr, "SDL: Audio driver doesn't support 16-bit signed samples!\n");
        closeDevice();
        return -1;
    }
    if (obtained.channels != 2) {
        std::fprintf(stderr, "SDL: Failed to obtain requested audio format.  Suggested format:\n");
        std::fprintf(stderr, "SDL: Frequency: %d\nChannels: %d\n", obtained.freq, (int)obtained.channels);
        closeDevice();
        return -1;
    }
    // The device may run at another rate; getMixFrequency then reports the real one.
    if ((zp_uint32)obtained.freq != frequency)
        mixFrequency = (zp_uint32)obtained.freq;

    std::printf("SDL: Buffer size = %i samples (requested %i)\n", (int)obtained.samples, (int)requested.samples);
    std::fflush(stdout);
    obtainedSamples = obtained.samples;

    // Compared in frames, answered in 16-bit values: a request for 2048 values is 1024 frames, and
    // if SDL grants 512, the result is 512 * 2 = 1024.
    if (size / 2 == obtainedSamples)
        return 0;
    return obtainedSamples * obtained.channels;
}

zp_sint32 AudioDriver_SDL::closeDevice()
{
    // The flag makes closing a device that never opened, or closing twice, harmless to SDL.
    if (deviceOpen)
        SDL_CloseAudio();
    deviceOpen = false;
    started.store(false);
    return 0;
}

zp_sint32 AudioDriver_SDL::start()
{
    SDL_PauseAudio(0);
    started.store(true);
    return 0;
}

// SDL_PauseAudio only stops further callbacks; taking the audio lock once
// waits for one that is already running.
zp_sint32 AudioDriver_SDL::stop()
{
    SDL_PauseAudio(1);
    SDL_LockAudio();
    SDL_UnlockAudio();
    // Cleared only after the lock has been taken, when no callback is still running.
    started.store(false);
    return 0;
}

zp_sint32 AudioDriver_SDL::pause()
{
    // Unlike stop, this leaves the started mark set, so resume only has to unpause.
    SDL_PauseAudio(1);
    SDL_LockAudio();
    SDL_UnlockAudio();
    return 0;
}

zp_sint32 AudioDriver_SDL::resume()
{
    SDL_PauseAudio(0);
    return 0;
}

void AudioDriver_SDL::fill_audio(void* userdata, unsigned char* stream, int len)
{
    AudioDriver_SDL* driver = static_cast<AudioDriver_SDL*>(userdata);
    // A stereo frame of 16-bit samples takes four bytes, so 4096 bytes are 1024 frames. The mixer
    // gets no length, so a buffer of any other size than agreed must not reach it.
    const zp_sint32 frames = len / 4;
    if (frames != driver->obtainedSamples) {
        std::fprintf(stderr, "SDL: Invalid buffer size: %i (should be %i), skipping..\n", (int)frames,
                     (int)driver->obtainedSamples);
        return;
    }
    if (!driver->started.load())
        return;
    // Counted before the idle check, so the played time keeps advancing through silent buffers.
    driver->numPlayedSamples.fetch_add(frames, std::memory_order_relaxed);
    // This call also acknowledges a pending setIdle request, so it has to run even when the result
    // is silence.
    if (driver->isMixerActive())
        driver->mixer->mixerHandler(reinterpret_cast<zp_sword*>(stream));
    else
        std::memset(stream, 0, (size_t)len);
}
