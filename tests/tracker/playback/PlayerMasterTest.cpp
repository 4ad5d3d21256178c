// The player master: controllers, mixer settings and their clamps, the
// resampler names, and the helpers of the settings pages.
#include <gtest/gtest.h>

#include <cstring>

#include "ControllerRig.h"
#include "playback/PlaybackConfig.h"
#include "playback/PlayerMaster.h"
#include "playback/ResamplerHelper.h"

using namespace zt_test;

// The rounding goes up to the next power of two, not to the closer one: 2049 gives 4096 although
// 2048 is one away, and 2048 stays. Zero gives 1 and a negative size comes back unchanged.
TEST(PlayerMaster, PowerOfTwoAndMilliseconds)
{
    const kw_int32 cases[][2] = {{0, 1}, {1, 1}, {3, 4}, {2048, 2048}, {2049, 4096}, {-5, -5}};
    for (const auto& k : cases)
        EXPECT_EQ(PlayerMaster::roundToNearestPowerOfTwo(k[0]), k[1]) << k[0];
    // 2048 frames / 44100 per second = 0.04644 s, so 46.44 ms. A rate of 0 answers 0 instead of
    // dividing by it.
    EXPECT_NEAR(PlayerMaster::convertBufferSizeToMillis(44100, 2048), 46.44f, 0.01f);
    EXPECT_EQ(PlayerMaster::convertBufferSizeToMillis(0, 2048), 0.0f);
}

// Indices run from 0 to 9, and the flag picks the long name (false) or the short one (true). Index
// 10, the first past the end, gives null, so a caller looping over the names must stay below the
// count.
TEST(PlayerMaster, ResamplerNamesAndTypes)
{
    EXPECT_EQ(ResamplerHelper::getNumResamplers(), 10u);
    EXPECT_STREQ(ResamplerHelper::getResamplerName(0, false), "No interpolation");
    EXPECT_STREQ(ResamplerHelper::getResamplerName(1, true), "Linear");
    EXPECT_STREQ(ResamplerHelper::getResamplerName(9, false), "Amiga 1200 LED");
    EXPECT_STREQ(ResamplerHelper::getResamplerName(9, true), "A1200LED");
    EXPECT_EQ(ResamplerHelper::getResamplerName(10, false), nullptr);
    // The type packs index and ramping into one number, 2 * index + (ramping ? 1 : 0): index 9
    // with ramping is 19, index 3 without is 6.
    EXPECT_EQ(ResamplerHelper::getResamplerType(9, true), 19u);
    EXPECT_EQ(ResamplerHelper::getResamplerType(3, false), 6u);
    // The caller owns the created resampler. The argument is an index, not a type, and the result
    // comes without ramping.
    std::unique_ptr<ChannelMixer::ResamplerBase> r(ResamplerHelper::createResamplerFromIndex(3));
    EXPECT_TRUE(r);
    EXPECT_FALSE(r->isRamping());
}

TEST(PlayerMaster, AtMostThirtyTwoControllers)
{
    // Declared before the master, which is handed its address, so that it is destroyed after the
    // master.
    SteppedDriver driver;
    PlayerMaster master(32, &driver);
    for (int i = 0; i < 32; i++)
        ASSERT_TRUE(master.createPlayerController(true)) << i;
    // The 33rd request is refused with null and the count stays at 32; valid indices are therefore
    // 0 to 31.
    EXPECT_EQ(master.createPlayerController(true), nullptr);
    EXPECT_EQ(master.getNumPlayerControllers(), 32);
    EXPECT_EQ(master.getPlayerController(32), nullptr);
    EXPECT_TRUE(master.destroyPlayerController(master.getPlayerController(5)));
    EXPECT_FALSE(master.destroyPlayerController(nullptr));
    EXPECT_EQ(master.getNumPlayerControllers(), 31);
}

TEST(PlayerMaster, EmptySettingsChangeNothingButWakeIdlePlayers)
{
    SteppedDriver driver;
    PlayerMaster master(1, &driver);
    ControllerSong song;
    PlayerController* c = master.createPlayerController(true);
    c->attachModule(nullptr, &song.m);
    TMixerSettings first;
    first.mixFreq = 44100;
    first.bufferSize = 1024;
    ASSERT_TRUE(master.applyNewMixerSettings(first, true));
    ASSERT_TRUE(master.getMasterMixer()->isPlaying());
    // Mixer and player are both stopped by hand, so that the next call shows which of them it
    // starts again: the player, but not the mixer.
    master.getMasterMixer()->stop();
    c->getPlayer()->stop();
    ASSERT_FALSE(c->getPlayer()->isPlaying());

    // A field left at its default means "no change", so rate and buffer size keep the values
    // applied before.
    const TMixerSettings none;
    EXPECT_TRUE(master.applyNewMixerSettings(none, true));
    EXPECT_FALSE(master.getMasterMixer()->isPlaying());
    EXPECT_EQ(master.getMasterMixer()->getSampleRate(), 44100u);
    EXPECT_EQ(master.getMasterMixer()->getBufferSize(), 1024u);
    EXPECT_EQ(master.getMasterMixer()->getSampleShift(), 1);
    EXPECT_TRUE(c->getPlayer()->isPlaying());
    // The current settings are the merged result of the calls so far, not a copy of the last
    // argument, which held no rate.
    EXPECT_EQ(master.getCurrentSettings().mixFreq, 44100);
}

TEST(PlayerMaster, PowerOfTwoRoundingComesAndGoes)
{
    SteppedDriver driver;
    PlayerMaster master(1, &driver);
    PlayerController* c = master.createPlayerController(true);
    TMixerSettings s;
    // 3000 lies between 2048 and 4096, so the rounding is visible. The later calls set only the
    // switch; getting 3000 back at the end shows that the requested size is kept apart from the
    // rounded one.
    s.bufferSize = 3000;
    master.applyNewMixerSettings(s, false);
    EXPECT_EQ(master.getMasterMixer()->getBufferSize(), 3000u);
    TMixerSettings on;
    on.powerOfTwoCompensation = 1;
    master.applyNewMixerSettings(on, false);
    EXPECT_EQ(master.getMasterMixer()->getBufferSize(), 4096u);
    // The player's own mix buffer has to follow the mixer's rounded size.
    EXPECT_EQ(c->getPlayer()->getMixBufferSize(), 4096u);
    TMixerSettings off;
    off.powerOfTwoCompensation = 0;
    master.applyNewMixerSettings(off, false);
    EXPECT_EQ(master.getMasterMixer()->getBufferSize(), 3000u);
}

TEST(PlayerMaster, SettingsAreClamped)
{
    // Each row sets one field, chosen by a member pointer, to a value out of range and names the
    // limit it must land on.
    struct
    {
        kw_int32 TMixerSettings::*field;
        kw_int32 given, want;
    } cases[] = {
        {&TMixerSettings::mixFreq, 100, 11025},         {&TMixerSettings::mixFreq, 0, 11025},
        {&TMixerSettings::mixFreq, 96000, 48000},       {&TMixerSettings::bufferSize, 0, 32},
        {&TMixerSettings::bufferSize, 1 << 20, 16384},  {&TMixerSettings::mixerVolume, 999, 256},
        {&TMixerSettings::mixerVolume, -7, 0},          {&TMixerSettings::mixerShift, 5, 2},
        {&TMixerSettings::resampler, 12, 9},            {&TMixerSettings::numVirtualChannels, 500, 99},
    };
    for (const auto& k : cases) {
        // A new master per row keeps a value clamped in one case from carrying into the next.
        SteppedDriver driver;
        PlayerMaster master(1, &driver);
        ControllerSong song;
        PlayerController* c = master.createPlayerController(true);
        c->attachModule(nullptr, &song.m);
        TMixerSettings s;
        s.*k.field = k.given;
        master.applyNewMixerSettings(s, true);
        // The stored setting must already be clamped; the checks below confirm that the same value
        // reached the mixer or the player.
        EXPECT_EQ(master.getCurrentSettings().*k.field, k.want) << k.given;
        MasterMixer* m = master.getMasterMixer();
        if (k.field == &TMixerSettings::mixFreq) {
            EXPECT_EQ(m->getSampleRate(), (kw_uint32)k.want);
        }
        if (k.field == &TMixerSettings::bufferSize) {
            EXPECT_EQ(m->getBufferSize(), (kw_uint32)k.want);
        }
        if (k.field == &TMixerSettings::mixerShift) {
            EXPECT_EQ(m->getSampleShift(), k.want);
        }
        if (k.field == &TMixerSettings::mixerVolume) {
            EXPECT_EQ(c->getPlayer()->getMasterVolume(), k.want);
        }
        if (k.field == &TMixerSettings::resampler) {
            // Index 12 is clamped to 9, and with ramping not requested the type is 2 * 9 = 18.
            EXPECT_EQ(c->getPlayer()->getResamplerType(), 2 * k.want);
        }
        if (k.field == &TMixerSettings::numVirtualChannels) {
            // 34 channels come on top of the virtual ones: 500 is clamped to 99, which makes 133
            // in total.
            EXPECT_EQ(c->getTotalPlayerChannels(), 34 + k.want);
            EXPECT_EQ(TrackerConfig::totalPlayerChannels, 34 + k.want);
        }
    }
    // Back to the start-up layout for the tests that follow.
    TrackerConfig::numVirtualChannels = 32;
    // 34 + 32. These values are static and outlive each master, so the 133 of the last case would
    // otherwise reach later tests.
    TrackerConfig::totalPlayerChannels = 66;
    TrackerConfig::useVirtualChannels = false;
}

TEST(PlayerMaster, RampingSwitchedDuringASongContinuesWhereItIsHeard)
{
    SteppedDriver driver;
    PlayerMaster master(1, &driver);
    ControllerSong song(16, 4);
    PlayerController* c = master.createPlayerController(true);
    c->attachModule(nullptr, &song.m);
    TMixerSettings s;
    s.mixFreq = 44100;
    s.bufferSize = 1024;
    s.resampler = 1;
    s.ramping = 0;
    ASSERT_TRUE(master.applyNewMixerSettings(s, true));
    const kw_uint8 mute[32] = {};
    c->playSong(1, 4, mute);
    for (int i = 0; i < 10; i++)
        driver.advance();
    // The position is taken just before the switch, to compare with the one after it.
    int order = 0, row = 0;
    c->getPosition(order, row);
    TMixerSettings ramp;
    // Only ramping is set; the linear resampler chosen earlier stays and changes to its ramping
    // variant.
    ramp.ramping = 1;
    master.applyNewMixerSettings(ramp, true);
    EXPECT_EQ(c->getPlayer()->getResamplerType(), MixerSettings::ResamplerLinearRamp);
    EXPECT_TRUE(c->isPlaying());
    driver.advance();
    int order2 = 0, row2 = 0;
    c->getPosition(order2, row2);
    EXPECT_EQ(order2, order);
    // One row of tolerance, as the driver step after the switch may cross into the next row.
    EXPECT_NEAR(row2, row, 1);
    EXPECT_FALSE(master.getMasterMixer()->isDevicePaused(c->getPlayer()));
}

// Stopping takes the player's device out of the mixer but does not destroy the controller, whose
// player is still queried afterwards.
TEST(PlayerMaster, StopDetachesEveryPlayer)
{
    SteppedDriver driver;
    PlayerMaster master(1, &driver);
    ControllerSong song;
    PlayerController* c = master.createPlayerController(true);
    c->attachModule(nullptr, &song.m);
    ASSERT_TRUE(master.start());
    EXPECT_FALSE(master.getMasterMixer()->isDeviceRemoved(c->getPlayer()));
    EXPECT_TRUE(master.stop(true));
    EXPECT_TRUE(master.getMasterMixer()->isDeviceRemoved(c->getPlayer()));
    EXPECT_STREQ(master.getCurrentDriverName(), "NULL");
}
