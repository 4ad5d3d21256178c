/*
 * Checks the scene's random key generators, the four shared splines they fill, the flight along
 * those splines and the frames drawn from it. Keys come from std::rand, so the tests seed it
 * before generating keys or building a scene. Construction keys the splines, update advances
 * flightTime and moves the emitter, and render draws the current state into a guarded frame. Each
 * construction overwrites the same splines, so a key value needed across a second construction has
 * to be copied first.
 */
#include "scenes/FlightKeys.h"
#include "scenes/ParticleScene.h"

#include "effects/TexturedPlane.h"
#include "maths/TCBSpline.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleFun.h"
#include "support/FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using fxtest::FixedClock;
using fxtest::Frame565;

namespace
{

// Position, target, emitter and roll, in the order start-up allocates them.
TCBSpline* track(int i)
{
    switch (i)
    {
    case 0: return ParticleScene::cameraPosTrack();
    case 1: return ParticleScene::cameraTargetTrack();
    case 2: return ParticleScene::emitterTrack();
    // Any index other than 0 to 2 yields the roll track, so loops over the tracks must stop at 3.
    default: return ParticleScene::cameraRollTrack();
    }
}

void expectSameKey(const TCBKey& a, const TCBKey& b)
{
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.position.z, b.position.z);
    EXPECT_EQ(a.tension, b.tension);
}

} // namespace

TEST(FxParticleScene, KeyGeneratorsDrawFromRand)
{
    const int indices[] = {0, 1, 17, 998, 999};
    for (int i : indices)
    {
        std::srand(300 + i);
        // The order of the draws matters: angle offset, radius, height, then roll. After
        // reseeding, genPosKey consumes the first three and genRollKey the fourth, so genRollKey
        // has to be called second.
        const int j = std::rand() & 31, radius = (std::rand() & 31) + 20, q = std::rand(), roll = std::rand() % 360;
        std::srand(300 + i);
        const TCBKey k = genPosKey(i);
        const TCBKey r = genRollKey(i);
        // The angle (i + 15 - j) / 99 * 64 pi, from a float fraction.
        const double a = double(float(i + 15 - j) / 99.0f * 64.0f) * M_PI;
        EXPECT_EQ(k.time, 20 * i);
        EXPECT_NEAR(k.position.x, std::sin(a) * radius, 1e-3);
        // The height spans -30 to 29; q = 125, for example, gives 5 - 30 = -25.
        EXPECT_EQ(k.position.y, float(q % 60 - 30));
        EXPECT_NEAR(k.position.z, std::cos(a) * radius, 1e-3);
        EXPECT_FLOAT_EQ(k.tension, 0.9f);
        EXPECT_EQ(k.continuity, 0.0f);
        EXPECT_EQ(k.bias, 0.0f);
        EXPECT_EQ(r.time, 20 * i);
        EXPECT_EQ(r.position.x, float(roll - 180));
        EXPECT_EQ(r.position.y, 0.0f);
        EXPECT_EQ(r.tension, 1.0f);
        // From the same seed genTargetKey must make the same draws as genPosKey and so yield the
        // same key.
        std::srand(300 + i);
        expectSameKey(genTargetKey(i), k);
    }
}

TEST(FxParticleScene, ConstructionKeysTheFourSplines)
{
    std::srand(61);
    ParticleScene scene(64, 48, 3);
    EXPECT_EQ(scene.flightTime, 0.0f);
    EXPECT_EQ(scene.emitter->emitterCount, 1);
    EXPECT_EQ(scene.emitter->sparkCount, 1000);
    EXPECT_EQ(scene.emitter->focal, 192);
    EXPECT_EQ(scene.text->focal, 192);
    for (int i = 0; i < 1000; ++i)
    {
        const TCBKey& pos = track(0)->keys[i];
        const TCBKey& target = track(1)->keys[i];
        const TCBKey& emitter = track(2)->keys[i];
        const TCBKey& roll = track(3)->keys[i];
        for (const TCBKey* k : {&pos, &target, &emitter, &roll})
            ASSERT_EQ(k->time, 20 * i);
        for (const TCBKey* k : {&pos, &emitter})
        {
            // x and z are the sine and cosine of one angle times the radius, so hypot recovers the
            // radius whatever the angle. The draw gives 20 to 51, and the bounds leave 0.01 for
            // float rounding.
            const float r = std::hypot(k->position.x, k->position.z);
            ASSERT_GE(r, 19.99f) << i;
            ASSERT_LE(r, 51.01f) << i;
            ASSERT_GE(k->position.y, -30.0f);
            ASSERT_LE(k->position.y, 29.0f);
            ASSERT_FLOAT_EQ(k->tension, 0.9f);
        }
        // The target lies -7 to +8 units from the emitter key, per axis.
        const float d[3] = {target.position.x - emitter.position.x, target.position.y - emitter.position.y,
                            target.position.z - emitter.position.z};
        for (float v : d)
        {
            ASSERT_GE(v, -7.001f) << i;
            ASSERT_LE(v, 8.001f) << i;
        }
        ASSERT_GE(roll.position.x, -180.0f);
        ASSERT_LE(roll.position.x, 179.0f);
        ASSERT_EQ(roll.tension, 1.0f);
    }
    // The camera and the emitter draw separate keys.
    EXPECT_NE(track(0)->keys[5].position.x, track(2)->keys[5].position.x);
}

// The flight runs 0.15 time units per step unit and restarts only once it is
// past the last key's time; at that time the last key is shown.
TEST(FxParticleScene, FlightWrapsAfterTheLastKey)
{
    FixedClock clock(0);
    std::srand(62);
    ParticleScene scene(32, 24, 3);
    scene.update(10.0f);
    EXPECT_FLOAT_EQ(scene.flightTime, 1.5f);

    const TCBKey& last = track(2)->keys[999];
    // One step of 10 * 0.15 = 1.5 from here lands exactly on 999 * 20 = 19980, the last key's
    // time, which must not wrap yet.
    scene.flightTime = 19978.5f;
    scene.update(10.0f);
    ASSERT_EQ(scene.flightTime, 19980.0f);
    const VectorFP at = scene.emitter->emitters[0].position;
    EXPECT_NEAR(at.x / 65536.0, last.position.x, 1e-2);
    EXPECT_NEAR(at.y / 65536.0, last.position.y, 1e-2);
    EXPECT_NEAR(at.z / 65536.0, last.position.z, 1e-2);

    // This step would reach 19981.5, past the last key, and the flight restarts at exactly 0
    // instead of carrying the excess over. At time 0 the emitter must equal the first key's own
    // fixed-point conversion, with no tolerance.
    scene.update(10.0f);
    EXPECT_EQ(scene.flightTime, 0.0f);
    const TCBKey& first = track(2)->keys[0];
    const VectorFP start = scene.emitter->emitters[0].position;
    EXPECT_EQ(start.x, first.position.convertToFixedPoint().x);
    EXPECT_EQ(start.y, first.position.convertToFixedPoint().y);
    EXPECT_EQ(start.z, first.position.convertToFixedPoint().z);
}

// The splines are shared: a second scene rekeys them under the first, which
// then flies the second's path.
TEST(FxParticleScene, SecondSceneRewritesTheSharedSplines)
{
    FixedClock clock(0);
    std::srand(1);
    ParticleScene first(32, 24, 3);
    // Holds copies of key 10's x from each track, because the second constructor overwrites the
    // keys in place.
    std::vector<float> before;
    for (int t = 0; t < 4; ++t)
        before.push_back(track(t)->keys[10].position.x);
    std::srand(2);
    ParticleScene second(32, 24, 3);
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(track(t)->keys[10].position.x, before[t]) << t;

    // Both scenes start at time 0 and take equal steps of 7 * 0.15 = 1.05, so they read the shared
    // splines at the same times and must agree on emitter, eye and light.
    for (int i = 0; i < 5; ++i)
    {
        first.update(7.0f);
        second.update(7.0f);
        const VectorFP a = first.emitter->emitters[0].position, b = second.emitter->emitters[0].position;
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
        EXPECT_EQ(first.plane->eye.x, second.plane->eye.x);
        EXPECT_EQ(first.plane->light.z, second.plane->light.z);
    }
}

TEST(FxParticleScene, FramesStayInsideAndRepeat)
{
    const int sizes[][2] = {{320, 240}, {640, 480}, {1, 1}, {7, 5}, {33, 17}};
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        std::vector<uint64_t> hashes[2];
        // Both runs start from the same seed and clock value and advance the clock equally, so
        // state left over from the first run that reached the pixels would show as a hash
        // mismatch.
        for (int run = 0; run < 2; ++run)
        {
            FixedClock clock(100);
            std::srand(63);
            ParticleScene scene(s[0], s[1], 3);
            for (int frame = 0; frame < 4; ++frame)
            {
                scene.update(20.0f);
                Frame565 f(s[0], s[1], s[0] + 7, 2);
                scene.render(f.buffer(), f.pitchPixels());
                ASSERT_TRUE(f.guardsIntact()) << f.guardDamage();
                hashes[run].push_back(f.hash());
                clock.advance(40);
            }
        }
        EXPECT_EQ(hashes[0], hashes[1]);
    }
}

// The sprites are added on top of the floor and ceiling: no channel of the
// scene's frame is darker than the plane's alone, and the emitter shows.
TEST(FxParticleScene, SparksAndTextAddOntoThePlane)
{
    FixedClock clock(0);
    std::srand(64);
    ParticleScene scene(320, 240, 3);
    int brighter = 0;
    // Forty updates of 20 move the flight about 120 time units, roughly to key 6. The count of
    // brighter pixels runs over all frames, so the emitter need not be in view in each one.
    for (int frame = 0; frame < 40; ++frame)
    {
        scene.update(20.0f);
        Frame565 plane(320, 240), whole(320, 240);
        scene.plane->render(plane.buffer(), plane.pitchPixels());
        scene.render(whole.buffer(), whole.pitchPixels());
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const unsigned p = plane.at(x, y), w = whole.at(x, y);
                // Both sides keep a channel at the same bit position, so they compare without
                // shifting. Comparing whole 16-bit values would let a brighter red hide a darker
                // green or blue.
                ASSERT_GE(w & 0xF800, p & 0xF800);
                ASSERT_GE(w & 0x07E0, p & 0x07E0);
                ASSERT_GE(w & 0x001F, p & 0x001F);
                brighter += w != p;
            }
    }
    EXPECT_GT(brighter, 0);
}
