// Band-limited resamplers: a 16-tap Hann-windowed sinc read from a shared
// table ("Fast Sinc"), and a 128-tap sinc evaluated in double precision
// ("Precise Sinc"). Both take their taps by walking the sample the way
// playback moves, so they read no guard values.
#pragma once

#include "mixer/ChannelMixer.h"

class SincRowCache;

template <int width>
class ResamplerSincTableBase : public ChannelMixer::ResamplerBase {
public:
    ResamplerSincTableBase();
    ~ResamplerSincTableBase() override;

    // Sets aside the weight rows of the mixer's channels (SincRowCache).
    void setNumChannels(zp_sint32 numChannels) override;

    // The windowed sinc at 1024 points per source sample over distances 0
    // to 8, 65536 = 1.0; built once, shared, never freed.
    static zp_sint32* sinc_table;
    static bool tableInit;

protected:
    SincRowCache* rowCache;
};

// The block routine of ResamplerSincTable, one instance per sample width.
template <bool ramping, int width, class T, unsigned bits>
struct SincTableResamplerDummy {
    // stretchRows: the channel's stretched weights laid out as rows, or null.
    static void addBlock(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count,
                         const zp_sint32* stretchRows = nullptr);
};

template <bool ramping, int width>
class ResamplerSincTable : public ResamplerSincTableBase<width> {
    using ResamplerSincTableBase<width>::rowCache;

public:
    bool isRamping() override { return ramping; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return false; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};

template <bool ramping, int width>
class ResamplerSinc : public ChannelMixer::ResamplerBase {
public:
    // Builds the shared table of sines by phase on first use.
    ResamplerSinc();

    bool isRamping() override { return ramping; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return false; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
};

template <> zp_sint32* ResamplerSincTableBase<16>::sinc_table;
template <> bool ResamplerSincTableBase<16>::tableInit;

extern template class ResamplerSincTableBase<16>;
extern template class ResamplerSincTable<false, 16>;
extern template class ResamplerSincTable<true, 16>;
extern template class ResamplerSinc<false, 128>;
extern template class ResamplerSinc<true, 128>;
