// The hard-disk recorder's render into a sample slot: the song becomes a
// 16-bit sample of the render's length, the mix of the same render to a file
// frame for frame, as one undo step.
#include "SampleTestSupport.h"
#include "SamplesRig.h"

#include "controls/KwRadioGroup.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "playback/ModuleServices.h"
#include "support/Corpus.h"
#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"

#include <cmath>
#include <vector>

namespace {

TEST(RenderIntoSample, ASongBecomesTheSlotsSampleAsOneStep)
{
    const std::vector<std::string> songs = zt_test::corpusFiles("mod");
    if (songs.empty())
        GTEST_SKIP() << "corpus not available";
    zt_test::TrackerRig rig;
    ModuleEditor* doc = rig.tracker->moduleEditor;
    ASSERT_TRUE(rig.tracker->loadTypeFromFile(FileTypeSongAllModules, songs.front().c_str(), true, false, false));
    SectionHDRecorder* recorder = rig.tracker->sectionHDRecorder;
    ASSERT_NE(recorder, nullptr);
    recorder->setRecorderMode(SectionHDRecorder::RecorderModeToSample);
    recorder->validate();

    ModuleServices::WAVWriterParameters parameters;
    std::vector<zp_ubyte> muting, panning;
    recorder->buildParameters(parameters, muting, panning);
    const zp_sint32 expected = doc->getModuleServices()->estimateWaveLengthInSamples(parameters);
    ASSERT_GT(expected, 0);

    // The target slot as the section names it.
    const ModuleEditor::EditorInstrument* info = doc->getInstrumentInfo(recorder->getInsIndex());
    ASSERT_NE(info, nullptr);
    TXMSample& target = doc->getModule()->smp[info->usedSamples[recorder->getSmpIndex()]];
    const sample_test::SamplePicture before = sample_test::SamplePicture::of(target);

    // The same render to a file first (the song plays the slot's old
    // sample), read back by sox: the sample is its channels' mix.
    std::vector<zp_sint32> mix;
    if (zt_formats::haveTool("sox")) {
        zt_test::TempFile wav(".wav"), raw(".raw");
        ASSERT_GT(doc->getModuleServices()->exportToWAV(KwString(wav.path()), parameters), 0);
        zt_formats::run(std::string("sox -V1 '") + wav.path() + "' -t raw -e signed -b 16 -L '" + raw.path() +
                        "' 2>&1");
        const std::vector<unsigned char> b = raw.read();
        mix.resize(b.size() / 4);
        for (size_t i = 0; i < mix.size(); i++) {
            const zp_sint32 l = (int16_t)(b[4 * i] | (b[4 * i + 1] << 8));
            const zp_sint32 r = (int16_t)(b[4 * i + 2] | (b[4 * i + 3] << 8));
            mix[i] = (l + r) >> 1;
        }
        EXPECT_EQ(mix.size(), (size_t)expected);
    }

    recorder->exportWAVAsSample();
    ASSERT_NE(target.sample, nullptr);
    EXPECT_TRUE(target.is16Bit());
    EXPECT_EQ(target.samplen, (zp_uint32)expected);
    EXPECT_EQ(target.loopstart + target.looplen, 0u);
    double sum = 0;
    for (zp_uint32 i = 0; i < target.samplen; i++) {
        const double v = target.getSampleValue(i);
        sum += v * v;
    }
    const double rms = std::sqrt(sum / target.samplen);
    EXPECT_GT(rms, 300.0);   // music, not silence
    if (!mix.empty()) {
        ASSERT_EQ(mix.size(), (size_t)target.samplen);
        zp_uint32 differing = 0;
        for (zp_uint32 i = 0; i < target.samplen; i++)
            differing += target.getSampleValue(i) != mix[i];
        EXPECT_EQ(differing, 0u);
    }

    // Its rate is the render's: the sample plays for as long as the song.
    const int rate = XModule::getc4spd(target.relnote, target.finetune);
    EXPECT_NEAR(rate, parameters.sampleRate, parameters.sampleRate * 0.01);

    // One undo step gives the slot back.
    SampleEditor* editor = doc->getSampleEditor();
    doc->reloadSample(recorder->getInsIndex(), recorder->getSmpIndex());
    ASSERT_EQ(editor->getSample(), &target);
    ASSERT_TRUE(editor->undo());
    EXPECT_TRUE(sample_test::SamplePicture::of(target) == before);
}

// A render into another slot than the one the samples section shows: the
// section, opened again, shows its own sample, not the slot rendered into.
TEST(RenderIntoSample, TheSamplesSectionStillShowsItsSampleAfterARenderIntoAnotherSlot)
{
    sample_test::SamplesRig rig;
    Tracker& t = *rig.tracker;
    const KwString length = rig.section->offsetText(rig.sample->samplen);
    ASSERT_EQ(rig.sectionText(SectionSamples::TextLength)->getText(), length);
    t.eventKeyDownBinding_InvokeSectionHDRecorder();
    SectionHDRecorder* recorder = t.sectionHDRecorder;
    ASSERT_NE(recorder, nullptr);
    rig.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonTarget);
    rig.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonSamplePlus);
    ASSERT_EQ(recorder->getInsIndex(), 0);
    ASSERT_EQ(recorder->getSmpIndex(), 1);
    // The recorder takes the editor's place at the bottom of the screen.
    ASSERT_FALSE(rig.section->isVisible());

    rig.click(SectionHDRecorder::ContainerHDRecorder, SectionHDRecorder::ButtonRecord);
    t.eventKeyDownBinding_InvokeSectionSamples();
    ASSERT_TRUE(rig.section->isVisible());
    ModuleEditor* doc = t.moduleEditor;
    const TXMSample& target = doc->getModule()->smp[doc->getInstrumentInfo(0)->usedSamples[1]];
    ASSERT_GT(target.samplen, 0u) << "the song rendered into slot 1";
    EXPECT_EQ(t.getSampleEditor()->getSample(), rig.sample);
    EXPECT_EQ(rig.sectionText(SectionSamples::TextLength)->getText(), length);
    const KwRadioGroup* depth =
        static_cast<const KwRadioGroup*>(rig.section->getSectionContainer()->getControlByID(SectionSamples::RadioBitDepth));
    EXPECT_EQ(depth->getChoice(), 1);
    const KwRadioGroup* loop =
        static_cast<const KwRadioGroup*>(rig.section->getSectionContainer()->getControlByID(SectionSamples::RadioLoopType));
    EXPECT_EQ(loop->getChoice(), 1) << "the shown sample's forward loop";
}

} // namespace
