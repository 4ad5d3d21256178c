// The running Tracker with a song dropped on it and its audio in the test's
// hands: SDL's audio thread is stopped and the test thread mixes one beat
// packet (176 frames at 44100 Hz) at a time, as the audio thread would, so
// that the audible order, row and tick move exactly as the test says.
#pragma once

#include "document/ModuleEditor.h"
#include "mixer/MasterMixer.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/PlayerMaster.h"
#include "playback/RecorderLogic.h"
#include "playback/TMixerSettings.h"
#include "player/PlayerSTD.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"
#include "support/XMBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zt_test {

struct PlaybackSong
{
    std::vector<uint8_t> orders{0, 1, 2, 3};
    int patterns = 4;
    int rows = 16;
    int channels = 4;
    int speed = 6;
    int bpm = 125;
    // These patterns hold a C-4 of instrument 1 in channel 0 of every row;
    // the others are empty.
    std::vector<int> notedPatterns;
    // Instrument 1 holds a looping square (slot 0) and a 20000-frame ramp
    // without loop (slot 1); its notes play slot 0.
    Bytes build() const
    {
        XMSong song;
        song.channels = (uint16_t)channels;
        song.songLength = (uint16_t)orders.size();
        song.speed = (uint16_t)speed;
        song.bpm = (uint16_t)bpm;
        for (size_t i = 0; i < orders.size(); i++)
            song.orders[i] = orders[i];
        for (int p = 0; p < patterns; p++) {
            XMPatternDesc pattern;
            pattern.rows = (uint16_t)rows;
            const bool noted = std::find(notedPatterns.begin(), notedPatterns.end(), p) != notedPatterns.end();
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < channels; c++) {
                    if (noted && c == 0)
                        pattern.packed.insert(pattern.packed.end(), {49, 1, 0, 0, 0});
                    else
                        pattern.packed.push_back(0x80);
                }
            song.patterns.push_back(pattern);
        }
        XMInstrumentDesc ins;
        ins.name = "square";
        XMSampleDesc square;
        square.length = square.loopLength = 64;
        square.type = 1;
        square.name = "square";
        square.data.assign(64, 0);
        square.data[0] = 100;
        square.data[32] = (uint8_t)(-200 & 255);
        ins.samples.push_back(square);
        XMSampleDesc ramp;
        ramp.length = 20000;
        ramp.name = "ramp";
        ramp.data.assign(20000, 1);
        ins.samples.push_back(ramp);
        song.instruments.push_back(ins);
        return buildXM(song);
    }
};

struct Audible
{
    int order, row, tick;
};

struct TrackerPlaybackRig : TrackerRig
{
    explicit TrackerPlaybackRig(const PlaybackSong& song = PlaybackSong()) : file(".xm")
    {
        EXPECT_TRUE(file.write(song.build()));
        KwString path(file.path());
        KwString* pointer = &path;
        KwEvent drop(evFileDropped, &pointer, sizeof(pointer));
        screen.raiseEvent(&drop);
        EXPECT_EQ(screen.getModalControl(), nullptr) << "the song loads";

        // One beat packet per buffer; then the test thread is the audio thread.
        TMixerSettings settings;
        settings.mixFreq = 44100;
        settings.bufferSize = 176;
        tracker->playerMaster->applyNewMixerSettings(settings, true);
        tracker->playerMaster->stop(false);
        mixer = tracker->playerMaster->getMasterMixer();
        out.assign(2 * mixer->getBufferSize(), 0);
    }

    PlayerController& controller() { return *tracker->playerController; }
    PlayerLogic& playerLogic() { return *tracker->playerLogic; }
    RecorderLogic& recorder() { return *tracker->recorderLogic; }
    PatternEditor& patternEditor() { return *tracker->getPatternEditor(); }
    ModuleEditor& document() { return *tracker->moduleEditor; }
    XModule& module() { return *tracker->moduleEditor->getModule(); }

    void advance(int packets = 1)
    {
        for (int i = 0; i < packets; i++)
            mixer->mixerHandler(out.data());
    }

    Audible audible()
    {
        Audible a{-9, -9, -9};
        controller().getPosition(a.order, a.row, a.tick);
        return a;
    }

    // Mixes until the audible row and tick are these (at most 20000 packets).
    bool advanceTo(int row, int tick)
    {
        for (int i = 0; i < 20000; i++) {
            const Audible a = audible();
            if (a.row == row && a.tick == tick)
                return true;
            advance();
        }
        return false;
    }

    const ChannelMixer::TMixerChannel& channel(int c) { return *controller().getPlayer()->getMixerChannel(c); }
    bool sounds(int c) { return (ChannelMixer::loadFlags(&channel(c)) & ChannelMixer::Playing) != 0; }

    // The cell bytes of a pattern: note, instrument, then effect and operand
    // of each slot.
    std::vector<int> cell(int pattern, int channel, int row)
    {
        const TXMPattern& p = module().phead[pattern];
        const int size = (p.effnum + 1) * 2;
        std::vector<int> bytes;
        if (p.patdata == nullptr)
            return bytes;
        const zp_ubyte* c = p.patdata + size * (row * p.channum + channel);
        for (int i = 0; i < size; i++)
            bytes.push_back(c[i]);
        return bytes;
    }

    void selectOrder(int order) { tracker->setOrderListIndex(order); }

    void setCursor(int channel, int row, int inner = 0)
    {
        PatternEditor::Position p;
        p.channel = channel;
        p.row = row;
        p.inner = inner;
        patternEditor().setCursor(p);
    }

    // Record mode of the Fasttracker II layout, through its "Rec" button's
    // action.
    void setRecordMode(bool on)
    {
        if (tracker->editMode != EditModeFastTracker)
            tracker->switchEditMode(EditModeFastTracker);
        if (recorder().getRecordMode() != on)
            tracker->eventKeyDownBinding_ToggleFT2Edit();
    }

    TempFile file;
    MasterMixer* mixer = nullptr;
    std::vector<zp_sword> out;
};

} // namespace zt_test
