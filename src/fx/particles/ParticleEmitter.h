// Emitters, drawn as large star sprites, that spray short-lived small flares
// in random directions. The particles hold emitterCount emitter slots (only
// slot 0 shows an emitter: the first) and then a ring of sparkCount sparks.
// The owner moves an emitter by writing its record's position in `emitters`;
// on its own (no camera in its view) everything stays around depth 0.
#pragma once

#include "particles/ParticleFX.h"

class ParticleEmitter : public ParticleFX
{
public:
    static constexpr int kSparkSize = 16;
    static constexpr int kStarSize = 64;
    static constexpr int kSparksPerUpdate = 10;

    // Negative counts are taken as 0.
    ParticleEmitter(int width, int height, int focal, int emitterCount, int sparkCount);
    ~ParticleEmitter() override;

    // Shows the first emitter, spawns 10 sparks per emitter (none without
    // spark slots), then moves and shrinks every spark: with a step of 1.0 a
    // spark vanishes after 32 updates.
    void update(float step) override;
    void render(unsigned short* buffer, unsigned int pitch) override;

    const unsigned short* spark(int i) const { return sparks + i * kSparkSize * kSparkSize; }
    const unsigned short* getStar() const { return star; }

    int emitterCount;
    Particle* emitters; // emitterCount records
    int nextParticle;   // slot of the next spark, emitterCount.. count - 1
    int sparkCount;

private:
    unsigned short* sparks; // three tinted 16 x 16 flares
    unsigned short* star;   // 64 x 64
};
