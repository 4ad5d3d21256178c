// The sound of an Amiga's audio output: each sample value is held until the
// next one, and every change of the held value becomes a band-limited step
// shaped by the output filter of one model (row N of the step table).
#pragma once

#include "mixer/ChannelMixer.h"

template <int N>
class ResamplerAmiga : public ChannelMixer::ResamplerBase {
public:
    enum {
        ListLength = 32,
        MaxAge = 2048
    };

    struct StepEntry {
        zp_sint32 level;
        zp_uword age;
    };

    ResamplerAmiga();
    ~ResamplerAmiga() override;

    bool isRamping() override { return false; }
    bool supportsNoChecking() override { return true; }
    bool supportsFullChecking() override { return false; }
    void addBlockNoCheck(zp_sint32* buffer, ChannelMixer::TMixerChannel* channel, zp_uint32 count) override;
    void setFrequency(zp_sint32 mixFrequency) override;
    void setNumChannels(zp_sint32 numChannels) override;

private:
    ResamplerAmiga(const ResamplerAmiga&);
    ResamplerAmiga& operator=(const ResamplerAmiga&);

    void freeSlots();

    zp_sint32 slotCount;
    StepEntry** stepLists;
    zp_sint32* lastValues;
    zp_sint32* stepCounts;
    zp_sint32 ticksPerFrame;
    const zp_sint32* row;
};

extern template class ResamplerAmiga<0>;
extern template class ResamplerAmiga<1>;
extern template class ResamplerAmiga<2>;
extern template class ResamplerAmiga<3>;
