// Sample previews of the open document on the running Tracker: the sample
// editor's sample or selection, and the samples an instrument owns, heard on
// the preview channel while the song is stopped.
#include "TrackerPlaybackRig.h"

#include "playback/PlayerStatusTracker.h"
#include "playback/SamplePlayer.h"
#include "sample/SampleEditor.h"

using namespace zt_test;

namespace {

// Puts a SamplePlayer on the rig's document and controller and checks what it starts by reading
// the mixer's preview channel. A play call only queues the sound. The tests then mix a few
// packets, so that the player takes it from the queue, and look at the channel's flags, sample,
// position and loop bounds. The song is never started here, so whatever sounds on that channel
// comes from the preview.
struct PreviewRig : TrackerPlaybackRig
{
    PreviewRig() : preview(document(), controller()) {}

    // Slot 0 of instrument 1 is the looping square, slot 1 the ramp.
    TXMSample& square() { return module().smp[0]; }
    TXMSample& ramp() { return module().smp[1]; }
    SampleEditor& sampleEditor() { return *tracker->getSampleEditor(); }
    const ChannelMixer::TMixerChannel& previewChannel() { return channel(controller().getPreviewChannel()); }
    bool previewSounds() { return sounds(controller().getPreviewChannel()); }
    // One tick drains the queue.
    void tick() { advance(6); }

    // Built after the base rig has loaded the song and destroyed before it, so the tracker
    // outlives the preview.
    SamplePlayer preview;
};

} // namespace

TEST(SamplePlayer, ASelectionPlaysOnceFromItsLowerEnd)
{
    // Selection ends as set, then the range expected on the channel: 900 and 100 are swapped to
    // 100..900, 30000 is cut to the ramp's 20000 frames, and a lone -1 counts as 0.
    const struct
    {
        int start, end;
        bool sounds;
        int from, to;
    } cases[] = {
        {900, 100, true, 100, 900},       // made from right to left
        {100, 30000, true, 100, 20000},   // cut at the sample's end
        {-1, 500, true, 0, 500},          // one end unset counts from the start
        {5000, -1, true, 0, 5000},
        {-1, -1, false, 0, 0},            // no selection, no sound
    };
    for (const auto& k : cases) {
        // A fresh rig for each case, so the pending count starts at zero and no earlier preview is
        // still sounding.
        PreviewRig rig;
        rig.sampleEditor().attachSample(&rig.ramp(), &rig.module());
        rig.sampleEditor().setSelectionStart(k.start);
        rig.sampleEditor().setSelectionEnd(k.end);
        rig.preview.playCurrentSampleSelectionRange(48);
        EXPECT_EQ(rig.controller().getStatusTracker()->getNumPending(), k.sounds ? 1 : 0);
        rig.tick();
        EXPECT_EQ(rig.previewSounds(), k.sounds) << k.start << ".." << k.end;
        if (!k.sounds)
            continue;
        const ChannelMixer::TMixerChannel& c = rig.previewChannel();
        EXPECT_EQ(c.sample, (zp_sbyte*)rig.ramp().sample);
        EXPECT_FALSE(ChannelMixer::loadFlags(&c) & ChannelMixer::LoopForward) << "once";
        EXPECT_GE(c.position, k.from) << k.start << ".." << k.end;
        // The position has already moved on by the packets mixed in the tick, hence a window above
        // the start instead of an exact value.
        EXPECT_LT(c.position, k.from + 2000) << k.start << ".." << k.end;
        // Without the loop flag, loopEnd still holds where playing ends.
        EXPECT_EQ(c.loopEnd, k.to) << k.start << ".." << k.end;
        EXPECT_EQ(c.panning, 128) << "centred";
    }
}

TEST(SamplePlayer, TheCurrentSampleLoopsUntilStopped)
{
    PreviewRig rig;
    // Nothing without a current sample.
    rig.sampleEditor().attachSample(nullptr, &rig.module());
    rig.preview.playCurrentSample(48);
    EXPECT_EQ(rig.controller().getStatusTracker()->getNumPending(), 0);

    rig.sampleEditor().attachSample(&rig.square(), &rig.module());
    rig.preview.playCurrentSample(60);
    rig.tick();
    ASSERT_TRUE(rig.previewSounds()) << "the stopped song's player still ticks";
    EXPECT_TRUE(ChannelMixer::loadFlags(&rig.previewChannel()) & ChannelMixer::LoopForward);
    EXPECT_EQ(rig.previewChannel().loopStart, 0);
    EXPECT_EQ(rig.previewChannel().loopEnd, 64);
    // 400 packets are 70400 output frames, about 1.6 seconds: far longer than 64 sample frames
    // last without looping.
    rig.advance(400);
    EXPECT_TRUE(rig.previewSounds());

    rig.preview.stopSamplePlayback();
    // Two packets are 352 frames, less than a tick of 882 at 125 bpm, so the stop can't count on
    // another tick coming.
    rig.advance(2);
    EXPECT_FALSE(rig.previewSounds());
}

TEST(SamplePlayer, AnInstrumentsSamplesBySlotAndByNote)
{
    // One rig serves all cases, so edits to the note map last; the two cases that edit it use
    // different notes.
    PreviewRig rig;
    const struct
    {
        const char* what;
        void (*play)(PreviewRig&);
        int sample; // -1: nothing plays
    } cases[] = {
        {"slot 0", [](PreviewRig& r) { r.preview.playSample(0, 0, 48); }, 0},
        {"slot 1", [](PreviewRig& r) { r.preview.playSample(0, 1, 48); }, 1},
        {"no such slot", [](PreviewRig& r) { r.preview.playSample(0, 16, 48); }, -1},
        {"no such instrument", [](PreviewRig& r) { r.preview.playSample(300, 0, 48); }, -1},
        {"note 50 mapped to slot 1",
         [](PreviewRig& r) {
             r.document().getSampleTable(0)[50] = 1;
             r.preview.playSample(0, 50u);
         },
         1},
        {"note 51 mapped to nothing",
         [](PreviewRig& r) {
             r.document().getSampleTable(0)[51] = ModuleEditor::NoSample;
             r.preview.playSample(0, 51u);
         },
         -1},
        {"note past the map", [](PreviewRig& r) { r.preview.playSample(0, 96u); }, -1},
    };
    for (const auto& k : cases) {
        // Silence first, or a sound left from the case before would pass for this one's.
        rig.preview.stopSamplePlayback();
        rig.tick();
        ASSERT_FALSE(rig.previewSounds());
        k.play(rig);
        rig.tick();
        EXPECT_EQ(rig.previewSounds(), k.sample >= 0) << k.what;
        if (k.sample >= 0) {
            // Instrument 1 is the song's only instrument, so its slot numbers are also indexes
            // into the module's samples.
            EXPECT_EQ(rig.previewChannel().sample, (zp_sbyte*)rig.module().smp[k.sample].sample) << k.what;
        }
    }
}
