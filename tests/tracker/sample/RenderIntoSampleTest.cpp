// The hard-disk recorder's render into a sample slot: the song becomes a
// 16-bit sample of the render's length and loudness, as one undo step.
#include "SampleTestSupport.h"

#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "playback/ModuleServices.h"
#include "support/Corpus.h"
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

} // namespace
