// The voice pool: new-note actions, duplicate checks and actions, past-note
// actions, voice stealing and the release of finished voices.
#include <gtest/gtest.h>

#include "module/Effects.h"
#include "support/PlayerITTestSupport.h"

using namespace zt_test;

namespace {

constexpr int C5 = 61, D5 = 63, E5 = 65;

// One new-note action and the state it leaves the first note in, once a second note starts in the
// same channel.
struct NNACase
{
    const char* name;
    int nna;
    bool newVoice;      // the second note gets a voice of its own
    bool oldKeyHeld;    // the first note's key, in the background
    bool oldFading;
};

class NewNoteActions : public ::testing::TestWithParam<NNACase> {};

// Row 0 starts C-5 in voice 0. The checks follow the first tick of row 1, when D-5 has just
// applied the action to it.
TEST_P(NewNoteActions, SecondNoteInTheSameChannel)
{
    const NNACase& tc = GetParam();
    ITModule mod(2, 8);
    // Bits 4 and 5 hold the new-note action and are cleared before the new one is put in, so
    // action 2 gives 0x20 there whatever the instrument had before.
    mod.m.instr[0].flags = (zp_uword)((mod.m.instr[0].flags & ~0x30) | tc.nna << 4);
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {1, 0, D5, 1, 0, 0, 0, 0}});
    ITRunner r(mod.m);

    r.rows(1);
    ASSERT_EQ(r.voiceOf(0), 0);
    EXPECT_EQ(r.state(0).note, C5);
    r.tick();

    EXPECT_EQ(r.state(0).note, D5);
    // For a cut there is no background voice to examine, so the test ends here and the remaining
    // fields of that case are not read.
    if (!tc.newVoice) {
        EXPECT_EQ(r.voiceOf(0), 0) << "the new note replaces the old one in its voice";
        EXPECT_FALSE(r.voice(1).active) << "the voice found for it stays free";
        EXPECT_EQ(r.voice(1).channel, nullptr);
        return;
    }
    EXPECT_EQ(r.voiceOf(0), 1);
    EXPECT_EQ(r.used(), 2);
    const auto& old = r.voice(0);
    EXPECT_TRUE(old.active);
    // A background voice has no channel, but lastOwner still names the one that played it.
    // Past-note actions and duplicate checks need that link to find it.
    EXPECT_EQ(old.channel, nullptr);
    EXPECT_EQ(old.lastOwner, &r.chn(0));
    EXPECT_EQ(old.state.note, C5);
    EXPECT_EQ(old.state.keyon, tc.oldKeyHeld);
    EXPECT_EQ(old.state.fading, tc.oldFading);
    EXPECT_EQ(old.state.flags, 0u);
}

// Note off both releases the key and starts the fade, as the instrument has no volume envelope
// here. Note fade starts the fade with the key still held.
INSTANTIATE_TEST_SUITE_P(PlayerITVoices, NewNoteActions,
                         ::testing::Values(NNACase{"Cut", 0, false, true, false},
                                           NNACase{"Continue", 1, true, true, false},
                                           NNACase{"NoteOff", 2, true, false, true},
                                           NNACase{"NoteFade", 3, true, true, true}),
                         [](const ::testing::TestParamInfo<NNACase>& i) { return i.param.name; });

// Every new note with NNA continue takes a new voice; the mark of used voices
// falls only when the topmost voice is freed.
TEST(PlayerITVoices, ContinuedNotesPileUpAndTheMarkShrinksFromTheTop)
{
    ITModule mod(2, 16);
    mod.m.instr[0].flags |= 1 << 4;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0},
             {1, 0, D5, 1, 0, 0, 0, 0},
             {2, 1, E5, 1, 0, 0, 0, 0},                       // channel 1: voice 2
             {3, 0, 0, 0, Effects::PerTickSlides, 0x70, 0, 0}, // past notes of channel 0 cut: voice 0
             {4, 1, C5, 1, 0, 0, 0, 0},                        // voice 2 to the background, new voice 0
             {5, 1, 0, 0, Effects::PerTickSlides, 0x70, 0, 0}}); // cuts voice 2, the topmost
    ITRunner r(mod.m);

    // Rows 0 to 2 put C-5 in voice 0, D-5 in voice 1 and the note of channel 1 in voice 2.
    r.rows(3);
    EXPECT_EQ(r.voiceOf(0), 1);
    EXPECT_EQ(r.voiceOf(1), 2);
    EXPECT_EQ(r.used(), 3);

    r.rows(1);
    EXPECT_FALSE(r.voice(0).active);
    // The cut voice is inactive for the player at once, while its mixer channel still ramps down
    // to avoid a click.
    EXPECT_TRUE(r.mixer(0).flags & ChannelMixer::FadeOutStop);
    // The mark is the highest used index plus one, not a count: voices 1 and 2 are active here and
    // it still reads 3.
    EXPECT_EQ(r.used(), 3) << "a freed voice below the top leaves the mark";

    r.rows(1);
    EXPECT_EQ(r.voiceOf(1), 0) << "the lowest free voice is taken";
    EXPECT_TRUE(r.voice(2).active);
    EXPECT_EQ(r.voice(2).lastOwner, &r.chn(1));

    // Voice 2 was the topmost, so the mark falls to 2, just above voice 1.
    r.rows(1);
    EXPECT_FALSE(r.voice(2).active);
    EXPECT_EQ(r.used(), 2);
    EXPECT_TRUE(r.voice(1).active) << "the foreground notes are untouched";
    EXPECT_TRUE(r.voice(0).active);
}

TEST(PlayerITVoices, NoVoiceLeftDropsTheNote)
{
    ITModule mod(4, 8);
    mod.m.instr[0].flags |= 1 << 4;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {0, 1, C5, 1, 0, 0, 0, 0}, {0, 2, C5, 1, 0, 0, 0, 0},
             {0, 3, C5, 1, 0, 0, 0, 0}, {1, 0, D5, 1, 0, 0, Effects::SetVolume, 40}});
    // The pool has four voices and row 0 gives each channel one. All four are foreground notes, so
    // the note on row 1 finds neither a free voice nor a background voice to steal.
    ITRunner r(mod.m, 4);

    r.rows(1);
    ASSERT_EQ(r.used(), 4);
    r.tick();
    EXPECT_EQ(r.voiceOf(0), 0);
    EXPECT_EQ(r.state(0).note, C5) << "the old note keeps playing";
    // The volume command on the dropped note's row would have set 40; the old note keeps its 255.
    EXPECT_EQ(r.state(0).vol, 255) << "the rest of the row is skipped for the channel";
    for (int v = 0; v < 4; v++)
        EXPECT_EQ(r.voice(v).channel, &r.chn(v));
}

// The loudness of the second note decides which of the two background voices the fourth note
// takes.
struct StealCase
{
    const char* name;
    int volumeOfSecond;  // the volume the second note is set to
    int expectedVoice;   // the voice the fourth note gets
};

class VoiceStealing : public ::testing::TestWithParam<StealCase> {};

// Three voices, one channel, NNA continue: the fourth note steals the quietest
// background voice, the lower index on equal loudness.
TEST_P(VoiceStealing, QuietestBackgroundVoice)
{
    const StealCase& tc = GetParam();
    ITModule mod(1, 8);
    mod.m.instr[0].flags |= 1 << 4;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0},
             {1, 0, D5, 1, Effects::SetVolume, tc.volumeOfSecond, 0, 0},
             {2, 0, E5, 1, 0, 0, 0, 0},
             {3, 0, C5, 1, 0, 0, 0, 0}});
    // With three voices the first three notes use up the pool. When the fourth arrives, voice 2 is
    // still the foreground note, which leaves voices 0 and 1 as candidates.
    ITRunner r(mod.m, 3);
    r.rows(3);
    ASSERT_EQ(r.voiceOf(0), 2);
    r.tick();
    EXPECT_EQ(r.voiceOf(0), tc.expectedVoice);
    EXPECT_EQ(r.state(0).note, C5);
    // The third note is moved to the background by the action of its instrument and keeps sounding
    // in voice 2.
    EXPECT_EQ(r.voice(2).lastOwner, &r.chn(0)) << "the third note went to the background";
}

// The first note has volume 255. A second note of 255 ties with it and voice 0 is taken; at 100 or
// 1 the second is quieter and voice 1 goes.
INSTANTIATE_TEST_SUITE_P(PlayerITVoices, VoiceStealing,
                         ::testing::Values(StealCase{"EqualTakesTheLowerIndex", 255, 0},
                                           StealCase{"QuieterSecondVoice", 100, 1},
                                           StealCase{"SilentSecondVoice", 1, 1}),
                         [](const ::testing::TestParamInfo<StealCase>& i) { return i.param.name; });

// Duplicate check note, action note off: only the background note of the
// same note and instrument is released.
TEST(PlayerITVoices, DuplicateNoteGetsKeyOff)
{
    ITModule mod(1, 8);
    // The instrument word packs three settings: new-note action from bit 4, duplicate check from
    // bit 6 and duplicate action from bit 8.
    mod.m.instr[0].flags |= 1 << 4 | PlayerIT::DCTNote << 6 | PlayerIT::DCANoteOff << 8;
    // The notes go to voices 0, 1 and 2. When the second C-5 starts, voice 0 is already in the
    // background and voice 1 is on its way there with its key held.
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {1, 0, D5, 1, 0, 0, 0, 0}, {2, 0, C5, 1, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.rows(2);
    r.tick();
    ASSERT_EQ(r.voiceOf(0), 2);
    EXPECT_EQ(r.voice(0).state.note, C5);
    EXPECT_FALSE(r.voice(0).state.keyon) << "the duplicate C-5 is released";
    EXPECT_TRUE(r.voice(0).state.fading);
    EXPECT_EQ(r.voice(1).state.note, D5);
    EXPECT_TRUE(r.voice(1).state.keyon) << "the D-5 is no duplicate";
}

// One combination of check and action, with the fate of the channel's two older notes and of the
// new one.
struct DuplicateCase
{
    const char* name;
    int dct;
    int dca;
    // 0 stands for a note without an instrument number.
    int thirdIns;           // instrument number of the third row's note
    bool foregroundStopped; // the note sounding in the channel (instrument 1)
    bool backgroundStopped; // the channel's background note (instrument 2)
    bool newNotePlays;
};

class DuplicateChecks : public ::testing::TestWithParam<DuplicateCase> {};

// The checks are those of the sounding note's instrument (1); the channel's
// background note is of instrument 2, another channel's note of instrument 1.
TEST_P(DuplicateChecks, ThirdNote)
{
    const DuplicateCase& tc = GetParam();
    ITModule mod(2, 8);
    // Set on instrument 1 only, as its note is the one sounding in the channel when the third note
    // arrives.
    mod.m.instr[0].flags |= 1 << 4 | tc.dct << 6 | tc.dca << 8;
    // Instrument 2 has the new-note action continue, so its note stays alive in voice 0 when row 1
    // starts the next one.
    mod.addInstrument(1);
    mod.set({{0, 0, C5, 2, 0, 0, 0, 0},
             {1, 0, C5, 1, 0, 0, 0, 0},
             {1, 1, C5, 1, 0, 0, 0, 0},
             {2, 0, C5, tc.thirdIns, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    // Two rows leave voice 0 as the background note of channel 0, voice 1 as its sounding note and
    // voice 2 as the note of channel 1.
    r.rows(2);
    ASSERT_EQ(r.voiceOf(0), 1);
    ASSERT_EQ(r.voice(0).lastOwner, &r.chn(0));
    ASSERT_EQ(r.voiceOf(1), 2);
    r.tick();

    EXPECT_EQ(!r.voice(0).active, tc.backgroundStopped);
    EXPECT_EQ(!r.voice(1).active, tc.foregroundStopped);
    EXPECT_TRUE(r.voice(2).active) << "another channel's note is never a duplicate";
    if (tc.newNotePlays) {
        // The free voice is chosen first. Even where the check then stops voice 1 or voice 0, the
        // note stays with voice 3 and does not move down to the lower one.
        EXPECT_EQ(r.voiceOf(0), 3) << "the voice found before the check";
        EXPECT_TRUE(r.chn(0).vchn->active);
    } else {
        // The channel still points at voice 1, although that voice has been stopped.
        EXPECT_EQ(r.voiceOf(0), 1) << "the note is dropped for the row";
    }
}

// In the last case the new note is of instrument 2, so the match is the background note in voice
// 0, and the sounding note of instrument 1 goes on. The cases with instrument 1 are the reverse.
// The sample checks give the same result because the two instruments have different samples.
INSTANTIATE_TEST_SUITE_P(
    PlayerITVoices, DuplicateChecks,
    ::testing::Values(
        // A note without instrument number: every voice of the channel is a duplicate.
        DuplicateCase{"NoInstrumentSampleCheckCut", PlayerIT::DCTSample, PlayerIT::DCACut, 0, true, true, false},
        DuplicateCase{"NoInstrumentInstrumentCheckCut", PlayerIT::DCTInstrument, PlayerIT::DCACut, 0, true, true,
                      false},
        DuplicateCase{"NoInstrumentNoteCheckLeavesAlone", PlayerIT::DCTNote, PlayerIT::DCACut, 0, false, false,
                      true},
        DuplicateCase{"NoInstrumentNoteOffKeepsTheNote", PlayerIT::DCTSample, PlayerIT::DCANoteOff, 0, false, false,
                      true},
        DuplicateCase{"SameInstrumentCut", PlayerIT::DCTInstrument, PlayerIT::DCACut, 1, true, false, true},
        DuplicateCase{"SameSampleCut", PlayerIT::DCTSample, PlayerIT::DCACut, 1, true, false, true},
        DuplicateCase{"OtherInstrumentCutsItsOwn", PlayerIT::DCTInstrument, PlayerIT::DCACut, 2, false, true,
                      true}),
    [](const ::testing::TestParamInfo<DuplicateCase>& i) { return i.param.name; });

// NNA cut with a duplicate action that stops the sounding voice: the new
// note takes over that voice and sounds, with the per-tick update running on it.
TEST(PlayerITVoices, NoteCutReusesAVoiceItsDuplicateCheckStopped)
{
    ITModule mod(1, 8);
    // The new-note action bits stay at 0, which is cut, so the second C-5 must use voice 0 again
    // right after the duplicate check has stopped it.
    mod.m.instr[0].flags |= PlayerIT::DCTNote << 6 | PlayerIT::DCACut << 8;
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {1, 0, C5, 1, Effects::SetVolume, 128, 0, 0}});
    ITRunner r(mod.m);
    r.rows(1);
    r.tick();
    ASSERT_EQ(r.voiceOf(0), 0);
    // A voice left inactive would be skipped by the updates and its volume would not reach the
    // mixer.
    EXPECT_TRUE(r.voice(0).active);
    EXPECT_GT(r.mixer(0).volume, 0);
    // Stopping the voice requests a ramp to silence. If that request outlived the reuse, the mixer
    // would end the new note with it.
    EXPECT_FALSE(r.mixer(0).flags & ChannelMixer::FadeOutStop);
    EXPECT_TRUE(r.mixer(0).flags & ChannelMixer::Playing);
}

// The past-note command's operand and the state expected of the background voice. keyon and fading
// are not compared when the voice is stopped.
struct PastNoteCase
{
    const char* name;
    int operand;
    bool stopped;
    bool keyon;
    bool fading;
};

class PastNoteActions : public ::testing::TestWithParam<PastNoteCase> {};

TEST_P(PastNoteActions, OnlyBackgroundVoicesOfTheChannel)
{
    const PastNoteCase& tc = GetParam();
    ITModule mod(2, 8);
    mod.m.instr[0].flags |= 1 << 4;
    // Row 0 fills voices 0 and 1, one for each channel, and row 1 sends both to the background.
    // The command on row 2 is in channel 0, so it may touch voice 0 and must leave voice 1 alone.
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0},
             {0, 1, C5, 1, 0, 0, 0, 0},
             {1, 0, D5, 1, 0, 0, 0, 0},
             {1, 1, D5, 1, 0, 0, 0, 0}, // channel 1 has a background voice too
             {2, 0, 0, 0, Effects::PerTickSlides, tc.operand, 0, 0}});
    ITRunner r(mod.m);
    r.rows(2);
    ASSERT_EQ(r.voice(0).lastOwner, &r.chn(0));
    ASSERT_EQ(r.voice(1).lastOwner, &r.chn(1));
    r.tick();

    const auto& past = r.voice(0);
    EXPECT_EQ(!past.active, tc.stopped);
    if (!tc.stopped) {
        EXPECT_EQ(past.state.keyon, tc.keyon);
        EXPECT_EQ(past.state.fading, tc.fading);
    }
    EXPECT_TRUE(r.chn(0).vchn->active) << "never the foreground note";
    EXPECT_TRUE(r.chn(0).state.keyon);
    EXPECT_TRUE(r.voice(1).active) << "never another channel's note";
    EXPECT_TRUE(r.voice(1).state.keyon);
}

// 0x71 releases the key and, without a volume envelope, also starts the fade. 0x72 fades with the
// key held.
INSTANTIATE_TEST_SUITE_P(PlayerITVoices, PastNoteActions,
                         ::testing::Values(PastNoteCase{"Cut", 0x70, true, false, false},
                                           PastNoteCase{"NoteOff", 0x71, false, false, true},
                                           PastNoteCase{"NoteFade", 0x72, false, true, true}),
                         [](const ::testing::TestParamInfo<PastNoteCase>& i) { return i.param.name; });

// Key-off depends on the instrument's fade style and on whether it has a volume envelope; these
// are the four combinations.
struct KeyOffCase
{
    const char* name;
    bool impulseStyle;
    bool withEnvelope;
    int volume;
    bool fading;
};

class KeyOffs : public ::testing::TestWithParam<KeyOffCase> {};

TEST_P(KeyOffs, KeyOffNote)
{
    const KeyOffCase& tc = GetParam();
    ITModule mod(1, 8);
    // Instruments of the test module have the Impulse-style bit set, so the other style has to
    // clear it.
    if (!tc.impulseStyle)
        mod.m.instr[0].flags &= ~PlayerIT::InsImpulseFade;
    // The envelope stays at 256 up to step 10, and the test looks one tick after row 0.
    if (tc.withEnvelope)
        mod.addEnvelope(0, ITModule::envelope({{0, 256}, {10, 256}, {20, 0}}, 1 | 2, 1));
    mod.set({{0, 0, C5, 1, 0, 0, 0, 0}, {1, 0, Notes::KeyOff, 0, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    r.rows(1);
    r.tick();
    EXPECT_FALSE(r.state(0).keyon);
    // This is the note's own volume, not the level after the envelope.
    EXPECT_EQ(r.state(0).vol, tc.volume);
    EXPECT_EQ(r.state(0).fading, tc.fading);
}

// Without an envelope nothing else would end the note, so one style sets its volume to 0 and the
// other starts a fade. With an envelope both leave the volume at 255 and start no fade, since the
// envelope shapes the release.
INSTANTIATE_TEST_SUITE_P(PlayerITVoices, KeyOffs,
                         ::testing::Values(KeyOffCase{"FastTrackerStyleSilences", false, false, 0, false},
                                           KeyOffCase{"FastTrackerStyleWithEnvelope", false, true, 255, false},
                                           KeyOffCase{"ImpulseStyleFades", true, false, 255, true},
                                           KeyOffCase{"ImpulseStyleWithEnvelope", true, true, 255, false}),
                         [](const ::testing::TestParamInfo<KeyOffCase>& i) { return i.param.name; });

// A background voice is freed when its sound ends: the sample stops, its
// fade reaches 0, or its volume envelope ends at 0.
TEST(PlayerITVoices, FinishedBackgroundVoicesAreFreed)
{
    ITModule mod(3, 32);
    // The new-note action is continue, so the old note is not faded and can be freed only because
    // its 200 frames have run out.
    const int shortOne = mod.addInstrument(1, 0, 0, 200, 0); // 200 frames, no loop
    const int fading = mod.addInstrument(3);
    // A fast fade, so that it reaches 0 well within the two seconds.
    mod.m.instr[fading - 1].volfade = 0x4000;
    const int enveloped = mod.addInstrument(1);
    // The envelope falls to 0 by step 3. The action is continue again, which leaves the envelope
    // as the sole reason for the end.
    mod.addEnvelope(0, ITModule::envelope({{0, 256}, {3, 0}}, 1), enveloped);
    // Each channel plays its instrument twice: row 0 takes voices 0 to 2, and row 1 sends them to
    // the background and takes new ones.
    mod.set({{0, 0, C5, shortOne, 0, 0, 0, 0}, {1, 0, C5, shortOne, 0, 0, 0, 0},
             {0, 1, C5, fading, 0, 0, 0, 0},   {1, 1, C5, fading, 0, 0, 0, 0},
             {0, 2, C5, enveloped, 0, 0, 0, 0}, {1, 2, C5, enveloped, 0, 0, 0, 0}});
    ITRunner r(mod.m);
    // 960 frames at 48000 Hz are 20 ms, so 100 mixes make the two seconds. The 32 rows last longer
    // than that, and the notes do not start again.
    r.player.setBufferSize(960);
    std::vector<zp_sint32> buffer(2 * 960);
    // Two seconds: row 1 comes after 0.12 s.
    for (int i = 0; i < 100; i++)
        r.player.mix(buffer.data(), 960);
    for (int v = 0; v < 3; v++) {
        EXPECT_FALSE(r.voice(v).active) << "background voice " << v;
        // Freeing a voice keeps its last owner.
        EXPECT_EQ(r.voice(v).lastOwner, &r.chn(v));
    }
    // The second notes of channels 0 and 2 have also run out by now, but a foreground voice stays
    // with its channel; silence frees background voices only.
    for (int c = 0; c < 3; c++)
        EXPECT_TRUE(r.chn(c).vchn->active);
}

TEST(PlayerITVoices, ChannelInfo)
{
    ITModule mod(2, 8);
    // The cell is in channel 1 and its values 99 and 33 differ, so a mix-up of channels or of the
    // two effect slots would be noticed.
    mod.set({{0, 1, C5, 1, Effects::SetVolume, 99, Effects::SetPanning, 33}});
    ITRunner r(mod.m);
    r.tick();
    TPlayerChannelInfo info;
    EXPECT_TRUE(r.player.grabChannelInfo(1, info));
    EXPECT_EQ(info.note, C5);
    EXPECT_EQ(info.instrument, 1);
    EXPECT_EQ(info.volume, 99);
    EXPECT_EQ(info.panning, 33);
    EXPECT_EQ(info.numEffects, 2);
    EXPECT_EQ(info.effects[0], Effects::SetVolume);
    // Operand 1 belongs to the second effect slot, the panning.
    EXPECT_EQ(info.operands[1], 33);
    EXPECT_EQ(r.player.getType(), 2);
}

} // namespace
