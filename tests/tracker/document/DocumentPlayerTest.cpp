// The document and its player: every reallocation suspends it, nested
// suspensions resume once, and the clean-up keeps it paused from its first
// change to its last, with a real audio thread mixing meanwhile.
#include "document/ModuleEditor.h"
#include "document/OptimizeOperations.h"

#include "audio/AudioDriver_NULL.h"
#include "mixer/MasterMixer.h"
#include "playback/PlayerController.h"
#include "playback/PlayerCriticalSection.h"
#include "player/PlayerSTD.h"
#include "sample/SampleEditor.h"
#include "support/Corpus.h"
#include "tracker/playback/ControllerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A document played by a controller whose null driver a thread of its own
// advances, as the audio thread does.
struct PlayedDocument
{
    ModuleEditor doc;
    AudioDriver_NULL driver;
    MasterMixer mixer;
    PlayerController controller;
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio;

    PlayedDocument() : mixer(44100, 1024, 1, &driver), controller(&mixer, true)
    {
        controller.attachModuleEditor(&doc);
        doc.setPlayerCriticalSection(controller.getCriticalSection());
        mixer.start();
        audio = std::thread([this] {
            while (!done.load()) {
                driver.advance();
                blocks.fetch_add(1);
            }
        });
    }
    ~PlayedDocument()
    {
        done.store(true);
        audio.join();
        mixer.stop();
    }
    bool paused() { return mixer.isDevicePaused(controller.getPlayer()); }
    void waitBlocks(int n)
    {
        const int target = blocks.load() + n;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (blocks.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
};

// Looks at the player whenever the sample editor is moved to another sample,
// which the clean-up's sample pass does for every sample.
class PauseWatcher : public EditorBase::EditorNotificationListener
{
public:
    explicit PauseWatcher(PlayedDocument& p) : played(p) {}
    void editorNotification(EditorBase*, EditorBase::EditorNotifications code) override
    {
        if (code != EditorBase::NotifyObjectAttached)
            return;
        seen++;
        if (!played.paused())
            unpaused++;
    }
    PlayedDocument& played;
    int seen = 0, unpaused = 0;
};

TEST(DocumentPlayer, NestedSuspensionsResumeOnlyAtTheOutermostLeave)
{
    PlayedDocument p;
    const kw_uint8 mute[32] = {};
    p.controller.playSong(0, 0, mute);
    p.doc.enterCriticalSection();
    EXPECT_TRUE(p.paused());
    // A reallocation of the document's own nests inside.
    EXPECT_EQ(p.doc.allocateInstrument(), 0);
    EXPECT_TRUE(p.paused()) << "the inner leave must not resume";
    p.doc.getSampleEditor()->enterCriticalSection();   // an editor's notifications nest too
    p.doc.getSampleEditor()->leaveCriticalSection();
    EXPECT_TRUE(p.paused());
    p.doc.leaveCriticalSection();
    EXPECT_FALSE(p.paused());
    EXPECT_FALSE(p.controller.getCriticalSection()->isEntered());
}

TEST(DocumentPlayer, TheCleanUpHoldsThePlayerPausedThroughout)
{
    const std::vector<std::string> files = zt_test::corpusFiles("xm");
    if (files.empty())
        GTEST_SKIP() << "corpus not available";
    PlayedDocument p;
    ASSERT_TRUE(p.doc.openSong(files[0].c_str()));
    p.controller.attachModuleEditor(&p.doc);
    // Unused instruments to zap, one after the other.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(p.doc.allocateInstrument(), 0);
    const kw_uint8 mute[32] = {};
    p.controller.playSong(0, 0, mute);
    p.waitBlocks(3);
    ASSERT_FALSE(p.paused());

    PauseWatcher watcher(p);
    p.doc.getSampleEditor()->addNotificationListener(&watcher);
    KwSimpleVector<KwString> log(8, true);
    OptimizeOperations::cleanUp(p.doc, 0xFF, false, log);
    p.doc.getSampleEditor()->removeNotificationListener(&watcher);

    EXPECT_GT(watcher.seen, 0);
    EXPECT_EQ(watcher.unpaused, 0) << "the player ran while samples were changed";
    EXPECT_FALSE(p.paused()) << "resumed at the end";
    EXPECT_FALSE(p.controller.getCriticalSection()->isEntered());
    EXPECT_EQ(log.size(), 5);
}

// A live note plays instrument 1 with its volume envelope on when a new
// instrument grows the full envelope lists and they move. The document's
// section stops the player first, so no channel keeps an address in the old
// list (the sanitizers would catch the mix after the move reading it), and
// the next note plays the envelope from the new list.
TEST(DocumentPlayer, ANewInstrumentMovesTheEnvelopeListsUnderAStoppedPlayer)
{
    ModuleEditor doc;
    XModule& m = *doc.getModule();
    TXMSample& s = m.smp[doc.getInstrumentInfo(0)->usedSamples[0]];
    s.sample = m.allocSampleMem(256);
    for (int i = 0; i < 256; i++)
        s.sample[i] = static_cast<zp_ubyte>((i / 16) % 2 ? 80 : -80);
    s.samplen = 256;
    s.looplen = 256;
    s.type = 1;
    m.postProcessSamples(false);
    const zp_uint32 index = s.venvnum - 1u;
    m.venvs[index].type = 1;

    zt_test::ControllerRig rig(m);
    doc.setPlayerCriticalSection(rig.controller.getCriticalSection());
    const int live = 30;
    auto heard = [&]() {
        std::vector<const TEnvelope*> seen;
        zp_uword position = 0;
        const TEnvelope* e = nullptr;
        for (zp_uint32 beat = 0; beat < 64; beat++)
            if (rig.player().getEnvelopeHistory(live, PlayerSTD::EnvelopeVolume, beat, position, e))
                seen.push_back(e);
        return seen;
    };
    rig.controller.playNote(live, 49, 1, -1);
    rig.advance(3);
    ASSERT_FALSE(heard().empty());
    for (const TEnvelope* e : heard())
        EXPECT_EQ(e, &m.venvs[index]);

    const TEnvelope* oldList = m.venvs;
    ASSERT_EQ(m.numVEnvs, m.numVEnvsAllocated) << "the list is full";
    ASSERT_EQ(doc.allocateInstrument(), 0);
    ASSERT_NE(m.venvs, oldList) << "the list moved";
    EXPECT_TRUE(heard().empty()) << "the channel forgot the old list";
    rig.advance(4);

    rig.controller.playNote(live, 49, 1, -1);
    rig.advance(3);
    ASSERT_FALSE(heard().empty());
    for (const TEnvelope* e : heard())
        EXPECT_EQ(e, &m.venvs[index]);
}

} // namespace
