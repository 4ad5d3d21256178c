// A rotating 8 x 8 x 8 lattice of flare sprites whose sizes follow the field
// of three moving metaballs, sparkled by the stylize filter. Time comes from
// KwGetTickCount; update runs before the first render (until then no particle
// has a size).
#pragma once

#include "particles/ParticleFX.h"

class ParticleBlobs : public ParticleFX
{
public:
    struct Blob
    {
        int x, y, z; // 16.16
        int scale;   // 16.16, 0.125
    };
    static constexpr int kBlobs = 3;
    static constexpr int kFlareSize = 64;

    ParticleBlobs(int width, int height);
    ~ParticleBlobs() override;

    // Moves the blobs, turns the lattice and sizes the particles; the step is
    // not used.
    void update(float step) override;
    // Clears the target, draws the particles and sparkles them.
    void render(unsigned short* buffer, unsigned int pitch) override;

    // Shared by every lattice; each update recomputes the positions.
    static const Blob* blobs();
    const unsigned short* flare(int i) const { return flares + i * kFlareSize * kFlareSize; }

private:
    unsigned short* flares;     // three tinted 64 x 64 flares
    unsigned short* workBuffer; // width x height, for the stylize filter
};
