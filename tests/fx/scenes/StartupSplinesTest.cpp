/*
 * Checks five splines as they stand before any test runs. Constructing a scene rewrites the shared
 * tracks, so a test body could find them already keyed, depending on test order. A global test
 * environment therefore records the zero check before the first test, and the test reads that
 * record.
 */
#include "scenes/ParticleScene.h"
#include "scenes/TCBSplineTest.h"

#include "maths/TCBSpline.h"

#include <gtest/gtest.h>

namespace
{

// The spline test's spline, then the scene's position, target, emitter and
// roll tracks, in the order start-up allocates them.
TCBSpline* startupSpline(int i)
{
    switch (i)
    {
    case 0: return TCBSplineTest::startupSpline();
    case 1: return ParticleScene::cameraPosTrack();
    case 2: return ParticleScene::cameraTargetTrack();
    case 3: return ParticleScene::emitterTrack();
    default: return ParticleScene::cameraRollTrack();
    }
}
// Must match the cases of startupSpline: a larger count would return the roll track twice and fail
// the distinctness check.
constexpr int kStartupSplines = 5;

bool allKeysZero(const TCBSpline* s)
{
    for (int i = 0; i < s->numKeys; ++i)
    {
        const TCBKey& k = s->keys[i];
        if (k.time != 0 || k.position.x != 0 || k.position.y != 0 || k.position.z != 0 || k.tension != 0 ||
            k.continuity != 0 || k.bias != 0)
            return false;
    }
    return true;
}

// The splines as start-up left them, seen before any test runs an effect.
struct StartupState : ::testing::Environment
{
    // Entries start out false, so a spline that SetUp never examined counts as a failure.
    static bool& zero(int i)
    {
        static bool value[kStartupSplines] = {};
        return value[i];
    }
    void SetUp() override
    {
        // The null test comes first because allKeysZero dereferences its argument.
        for (int i = 0; i < kStartupSplines; ++i)
            zero(i) = startupSpline(i) != nullptr && allKeysZero(startupSpline(i));
    }
};
::testing::Environment* const startupState = ::testing::AddGlobalTestEnvironment(new StartupState);

} // namespace

TEST(FxStartupSplines, FiveDistinctSplinesOfZeroKeys)
{
    const int keys[kStartupSplines] = {500, 1000, 1000, 1000, 1000};
    for (int i = 0; i < kStartupSplines; ++i)
    {
        ASSERT_NE(startupSpline(i), nullptr) << i;
        EXPECT_EQ(startupSpline(i)->numKeys, keys[i]) << i;
        EXPECT_TRUE(StartupState::zero(i)) << i;
        // Comparing only with lower indices covers each pair once.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(startupSpline(i), startupSpline(j)) << i << " " << j;
    }
}
