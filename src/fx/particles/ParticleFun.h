// The product name written in flare sprites, one per lit pixel of the 8x8
// font, slowly turning about the origin. On its own (no camera in its view)
// the text stays around depth 0, where the renderer skips it; an owner
// multiplies a camera transform into `view` after each update.
#pragma once

#include "particles/ParticleFX.h"

class ParticleFun : public ParticleFX
{
public:
    static constexpr int kParticles = 768;
    static constexpr int kFlareSize = 32;
    static const char* const kText; // "ZarvoTracker"

    ParticleFun(int width, int height, int focal);
    ~ParticleFun() override;

    // Sets the view for the current angle, then advances it by step / 4.
    void update(float step) override;

    float angle;
    const unsigned short* getFlare() const { return flare; }

private:
    unsigned short* flare; // 32 x 32 RGB565
};
