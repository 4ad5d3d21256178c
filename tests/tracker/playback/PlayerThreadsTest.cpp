// The live-note ring, the queued positions and the critical section against
// a real audio thread: a std::thread that drives the null driver, and SDL's
// dummy audio back end. These also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ControllerRig.h"
#include "document/ModuleEditor.h"

using namespace zt_test;

namespace {

bool waitFor(const std::function<bool()>& condition, int seconds = 5)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
}

// Sits between the player and its status tracker: counts ticks, remembers
// what each tick drained, and can hold the audio thread inside the player's
// mix.
class WatchingListener : public PlayerSTD::StatusEventListener
{
public:
    explicit WatchingListener(PlayerStatusTracker& t) : tracker(t) {}
    void playerTickStarted(PlayerSTD& player, XModule& module) override
    {
        if (holding()) {
            held.store(true);
            while (holding())
                std::this_thread::yield();
            held.store(false);
        }
        tracker.playerTickStarted(player, module);
        ticks.fetch_add(1);
    }
    void patternEndReached(PlayerSTD& player, XModule& module, zp_sint32& newOrder) override
    {
        tracker.patternEndReached(player, module, newOrder);
        patternEnds.fetch_add(1);
    }
    bool holding() const { return hold.load() || ticks.load() >= holdAt.load(); }
    // Holds the audio thread at the start of its next tick.
    bool holdNow()
    {
        hold.store(true);
        return waitFor([&] { return held.load(); });
    }
    // Lets the held tick run and holds the audio thread again at the next:
    // its held mark goes before the tick counts, so a mark seen after the
    // count is the new hold.
    bool stepOneTick()
    {
        const int next = ticks.load() + 1;
        holdAt.store(next);
        hold.store(false);
        return waitFor([&] { return ticks.load() >= next && held.load(); });
    }
    // Lets the audio thread run freely, once it has left the hold.
    bool release()
    {
        holdAt.store(1 << 30);
        hold.store(false);
        return waitFor([&] { return !held.load(); });
    }
    PlayerStatusTracker& tracker;
    std::atomic<bool> hold{false}, held{false};
    std::atomic<int> holdAt{1 << 30};
    std::atomic<int> ticks{0}, patternEnds{0};
};

// The controller on a null driver that a thread of its own advances.
struct ThreadRig
{
    AudioDriver_NULL driver;
    MasterMixer mixer;
    PlayerController controller;
    WatchingListener listener;
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio;

    explicit ThreadRig(XModule& module, zp_uint32 frames = 1024)
        : mixer(44100, frames, 1, &driver), controller(&mixer, true), listener(*controller.getStatusTracker())
    {
        controller.attachModule(nullptr, &module);
        controller.getPlayer()->setListener(&listener);
        mixer.start();
        audio = std::thread([this] {
            while (!done.load()) {
                driver.advance();
                blocks.fetch_add(1);
            }
        });
    }
    ~ThreadRig()
    {
        listener.release();
        done.store(true);
        audio.join();
    }
    void waitTicks(int n)
    {
        const int target = listener.ticks.load() + n;
        ASSERT_TRUE(waitFor([&] { return listener.ticks.load() >= target; }));
    }
};

// A looping and a one-shot 8-bit sample of 20000 frames.
struct PreviewSong : ControllerSong
{
    PreviewSong()
    {
        addSample(1, 20000, 1);
        addSample(2, 20000, 0);
        m.smp[1].loopstart = 1000;
        m.smp[1].looplen = 5000;
    }
};

} // namespace

TEST(PlayerThreads, NotesQueuedTogetherPlayInOrderAtOneTick)
{
    ControllerSong song;
    ThreadRig rig(song.m);
    PlayerController& c = rig.controller;
    for (int round = 0; round < 200; round++) {
        // Held before a tick drains the ring, so that the notes are queued
        // between two ticks.
        ASSERT_TRUE(rig.listener.holdNow());
        c.playNote(30, 49 + round % 12, 1, -1);
        c.playNote(30, 61, 1, -1);
        c.playNote(31, 25, 1, 30);
        ASSERT_TRUE(rig.listener.stepOneTick());
        // The tick that was held drained all three: the later note on a
        // channel is the one it plays.
        const PlayerSTD::TModuleChannel* a = rig.controller.getPlayer()->getModuleChannel(30);
        const PlayerSTD::TModuleChannel* b = rig.controller.getPlayer()->getModuleChannel(31);
        EXPECT_EQ(a->note, 61);
        EXPECT_EQ(b->note, 25);
        EXPECT_EQ(b->vol, 30);
        EXPECT_EQ(c.getStatusTracker()->getNumPending(), 0);
        ASSERT_TRUE(rig.listener.release());
    }
}

TEST(PlayerThreads, ARingThatIsFullDropsTheNewestNotes)
{
    ControllerSong song;
    ThreadRig rig(song.m);
    PlayerStatusTracker* t = rig.controller.getStatusTracker();
    ASSERT_TRUE(rig.listener.holdNow());
    for (int i = 0; i < 200; i++)
        rig.controller.playNote((kw_uint8)(i % 30), 1 + i % 96, 1, -1);
    EXPECT_EQ(t->getNumPending(), 128);
    ASSERT_TRUE(rig.listener.stepOneTick());
    EXPECT_EQ(t->getNumPending(), 0);
    // Channels 0..29 last got notes 98..127 of the first 128 (note 1 + i % 96).
    for (int ch = 0; ch < 30; ch++) {
        int last = -1;
        for (int i = 0; i < 128; i++)
            if (i % 30 == ch)
                last = i;
        EXPECT_EQ(rig.controller.getPlayer()->getModuleChannel(ch)->note, 1 + last % 96) << ch;
    }
    ASSERT_TRUE(rig.listener.release());
}

TEST(PlayerThreads, PreviewsPlayOnThePreviewChannel)
{
    PreviewSong song;
    ThreadRig rig(song.m);
    PlayerController& c = rig.controller;
    const int ch = c.getPreviewChannel();
    const ChannelMixer::TMixerChannel* mc = rig.controller.getPlayer()->getMixerChannel(ch);
    struct
    {
        int sample, start, end;
        bool sounds, loops;
        int loopStart, loopEnd, from;
    } cases[] = {
        {2, 100, 50000, true, false, 0, 20000, 100}, // a range past the end stops at the end, once
        {1, -1, -1, true, true, 1000, 6000, 0},      // a loop without range keeps looping
        {2, -1, -1, true, false, 0, 20000, 0},       // a one-shot sample plays whole
        {1, 300, -1, false, false, 0, 0, 0},         // one end -1 plays nothing
        {1, 200, 900, true, false, 0, 900, 200},     // a range of a looped sample plays once
    };
    for (const auto& k : cases) {
        c.stopSample();
        rig.waitTicks(2);
        ASSERT_TRUE(rig.listener.holdNow());
        EXPECT_FALSE(ChannelMixer::loadFlags(mc) & ChannelMixer::Playing);
        c.playSample(song.m.smp[k.sample], 48, k.start, k.end);
        ASSERT_TRUE(rig.listener.stepOneTick());
        const zp_uint32 flags = ChannelMixer::loadFlags(mc);
        EXPECT_EQ((flags & ChannelMixer::Playing) != 0, k.sounds) << k.start;
        if (k.sounds) {
            EXPECT_EQ((flags & ChannelMixer::LoopForward) != 0, k.loops) << k.start;
            EXPECT_EQ(mc->loopStart, k.loopStart) << k.start;
            EXPECT_EQ(mc->loopEnd, k.loopEnd) << k.start;
            EXPECT_GE(mc->position, k.from) << k.start;
            EXPECT_EQ(mc->sample, (zp_sbyte*)song.m.smp[k.sample].sample) << k.start;
            EXPECT_EQ(mc->volume, 200 * 512 / 255);
            EXPECT_EQ(mc->panning, 128);
        }
        ASSERT_TRUE(rig.listener.release());
    }
    // A looping preview keeps sounding until it is stopped.
    c.playSample(song.m.smp[1], 60, -1, -1);
    const int start = rig.blocks.load();
    ASSERT_TRUE(waitFor([&] { return rig.blocks.load() > start + 200; }));
    EXPECT_TRUE(ChannelMixer::loadFlags(mc) & ChannelMixer::Playing);
    c.stopSample();
    ASSERT_TRUE(waitFor([&] { return !(ChannelMixer::loadFlags(mc) & ChannelMixer::Playing); }));
}

TEST(PlayerThreads, QueuedPositionsAtPatternEnds)
{
    ControllerSong song(4, 4);
    ThreadRig rig(song.m);
    PlayerController& c = rig.controller;
    const kw_uint8 mute[32] = {};
    for (int round = 0; round < 50; round++) {
        c.playPattern(0, 0, 0, mute, false);
        // The audio thread takes the request first and then switches, so
        // the switch is waited for, not the emptied queue.
        c.setNextPatternToPlay(1);
        ASSERT_TRUE(waitFor([&] { return c.isPlayingPattern(1); }));
        EXPECT_EQ(c.getNextPatternToPlay(), -1);
        EXPECT_EQ(c.getLastPatternIndex(), 1);
        c.setNextOrderToPlay(2 + round % 2);
        ASSERT_TRUE(waitFor([&] { return !c.isPlayingPattern() && c.getLastPatternIndex() == -1; }));
        EXPECT_EQ(c.getNextOrderToPlay(), -1);
        EXPECT_EQ(c.getPlayer()->getPatternToPlay(), -1);
    }
}

TEST(PlayerThreads, NestedSectionsResumeOnce)
{
    ControllerSong song;
    ThreadRig rig(song.m);
    PlayerController& c = rig.controller;
    PlayerCriticalSection* s = c.getCriticalSection();
    const kw_uint8 mute[32] = {};
    for (int round = 0; round < 100; round++) {
        c.playSong(0, 0, mute);
        s->enter(true);
        EXPECT_TRUE(rig.mixer.isDevicePaused(c.getPlayer()));
        EXPECT_FALSE(c.isPlaying());
        s->enter(true);
        s->leave(true);
        EXPECT_TRUE(rig.mixer.isDevicePaused(c.getPlayer()));
        s->leave(true);
        EXPECT_FALSE(rig.mixer.isDevicePaused(c.getPlayer()));
        EXPECT_TRUE(c.isPlaying());
        s->leave(true);
        EXPECT_FALSE(rig.mixer.isDevicePaused(c.getPlayer()));
        EXPECT_FALSE(s->isEntered());

        // A live note resumes the device itself and so ends the section.
        s->enter(false);
        c.playNote(30, 49, 1, -1);
        EXPECT_FALSE(s->isEntered());
        EXPECT_FALSE(rig.mixer.isDevicePaused(c.getPlayer()));
        s->enter(false);
        EXPECT_TRUE(rig.mixer.isDevicePaused(c.getPlayer()));
        s->leave(false);
    }
}

TEST(PlayerThreads, EnterWaitsForTheAudioThreadToLeaveTheMix)
{
    ControllerSong song;
    ThreadRig rig(song.m);
    PlayerCriticalSection* s = rig.controller.getCriticalSection();
    for (int round = 0; round < 5; round++) {
        ASSERT_TRUE(rig.listener.holdNow());
        std::atomic<bool> entered{false};
        std::thread main([&] {
            s->enter(false);
            entered.store(true);
        });
        // Far beyond the pause's wait limit (23 ms at 1024 frames).
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        EXPECT_FALSE(entered.load());
        ASSERT_TRUE(rig.listener.release());
        ASSERT_TRUE(waitFor([&] { return entered.load(); }));
        main.join();
        EXPECT_TRUE(rig.mixer.isDevicePaused(rig.controller.getPlayer()));
        const int ticks = rig.listener.ticks.load();
        const int blocks = rig.blocks.load();
        ASSERT_TRUE(waitFor([&] { return rig.blocks.load() > blocks + 10; }));
        EXPECT_EQ(rig.listener.ticks.load(), ticks);
        s->leave(false);
    }
}

// Clone onto the pattern the user plays on its own ("Pat" on a pattern no
// order names): its cells are freed and copied only once the audio thread
// has left the mix.
TEST(PlayerThreads, CloneReplacesAPlayingPatternOnlyOutsideTheMix)
{
    ModuleEditor doc;
    XModule& m = *doc.getModule();
    ASSERT_EQ(m.header.ordnum, 1);
    ASSERT_EQ(m.header.ord[0], 0);
    m.phead[1] = m.phead[0];
    ThreadRig rig(m);
    doc.setPlayerCriticalSection(rig.controller.getCriticalSection());
    const kw_uint8 mute[32] = {};
    rig.controller.playPattern(1, 0, 0, mute, false);
    rig.waitTicks(2);
    ASSERT_TRUE(rig.listener.holdNow());
    std::atomic<bool> cloned{false};
    std::thread main([&] {
        doc.seqCurrentOrderPosition(0, true);
        cloned.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_FALSE(cloned.load()) << "pattern 1 was replaced while the player read it";
    ASSERT_TRUE(rig.listener.release());
    ASSERT_TRUE(waitFor([&] { return cloned.load(); }));
    main.join();
    EXPECT_EQ(m.header.ordnum, 2);
    EXPECT_EQ(m.header.ord[1], 1);
    EXPECT_TRUE(rig.controller.isPlayingPattern(1)) << "the pattern plays on after the copy";
    EXPECT_FALSE(rig.controller.getCriticalSection()->isEntered());
}

TEST(PlayerThreads, EnterReturnsAtOnceWithTheMixerStopped)
{
    ControllerSong song;
    SteppedDriver driver;
    MasterMixer mixer(44100, 2048, 1, &driver);
    PlayerController c(&mixer, true);
    c.attachModule(nullptr, &song.m);
    // No audio thread to wait for: not one sleep of the handshake.
    c.getCriticalSection()->enter(true);
    EXPECT_EQ(driver.sleeps, 0);
    EXPECT_TRUE(mixer.isDevicePaused(c.getPlayer()));
    c.getCriticalSection()->leave(true);
    EXPECT_FALSE(mixer.isDevicePaused(c.getPlayer()));
}

class PlayerThreadsSDL : public testing::Test
{
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

TEST_F(PlayerThreadsSDL, SectionAndNotesOnSDLsAudioThread)
{
    ControllerSong song;
    MasterMixer mixer(44100, 2048, 1, nullptr);
    PlayerController c(&mixer, true);
    WatchingListener listener(*c.getStatusTracker());
    c.attachModule(nullptr, &song.m);
    c.getPlayer()->setListener(&listener);
    testing::internal::CaptureStdout();
    ASSERT_EQ(mixer.start(), 0);
    testing::internal::GetCapturedStdout();
    const kw_uint8 mute[32] = {};
    c.playSong(0, 0, mute);
    for (int round = 0; round < 10; round++) {
        c.getCriticalSection()->enter(true);
        EXPECT_TRUE(mixer.isDevicePaused(c.getPlayer()));
        const int ticks = listener.ticks.load();
        c.getCriticalSection()->leave(true);
        EXPECT_TRUE(c.isPlaying());
        c.playNote(30, 49, 1, -1);
        ASSERT_TRUE(waitFor([&] { return listener.ticks.load() > ticks + 2; }));
        EXPECT_EQ(c.getStatusTracker()->getNumPending(), 0);
    }
    c.detachDevice();
    mixer.stop();
}
