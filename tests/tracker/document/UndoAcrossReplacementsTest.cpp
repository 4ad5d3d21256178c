// An operation that replaces an instrument or a sample without a step of its
// own (a file loaded into it, the list's "-", the chooser's copies and swaps)
// drops the undo steps of what it replaced, and only those: the steps the
// user took on another instrument still undo.
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "core/KwContainer.h"
#include "dialogs/KwDialogBase.h"
#include "document/ModuleEditor.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/SectionInstruments.h"
#include "module/XModule.h"
#include "sample/SampleEditor.h"
#include "sample/SectionSamples.h"
#include "shell/TrackerControlIDs.h"
#include "support/FileFixtures.h"
#include "support/PanelScript.h"
#include "support/TrackerInTree.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

typedef SectionSamples SS;
typedef SectionInstruments SI;

// The frames of each instrument's first sample in the song the tests open.
const zp_uint32 framesOf[3] = {800, 600, 400};

class UndoAcrossReplacements : public TrackerInTree
{
protected:
    // A song of `instruments` instruments, each with a sample of its own
    // length, opened as the user does.
    void openSong(int instruments)
    {
        const std::string song = path("song" + std::to_string(instruments) + ".xm");
        {
            ModuleEditor writer;
            writer.createNewSong(4);
            writer.getPattern(0, false);
            while (writer.getModule()->header.insnum > instruments)
                writer.freeInstrument();
            while (writer.getModule()->header.insnum < instruments)
                writer.allocateInstrument();
            for (int i = 0; i < instruments; i++) {
                writeWav(path("fixture.wav"), 1, static_cast<int>(framesOf[i]));
                ASSERT_TRUE(writer.loadSample(path("fixture.wav").c_str(), i, 0, 0));
                writer.setInstrumentName(i, ("Ins " + std::to_string(i + 1)).c_str(), 22);
            }
            ASSERT_TRUE(writer.saveSong(song.c_str(), ModuleEditor::ModSaveTypeXM));
        }
        rig->drop(song);
        ASSERT_EQ(rig->screen.getModalControl(), nullptr);
        ASSERT_EQ(doc().getModule()->header.insnum, instruments);
    }

    TXMSample& sampleOf(kw_int32 instrument)
    {
        return doc().getModule()->smp[doc().getInstrumentInfo(instrument)->usedSamples[0]];
    }

    KwControl* inSamples(kw_int32 id) { return t().sectionSamples->getSectionContainer()->getControlByID(id); }
    KwControl* inInstruments(kw_int32 id) { return t().sectionInstruments->getSectionContainer()->getControlByID(id); }
    bool clickable(KwControl* button) { return static_cast<KwButton*>(button)->isClickable(); }

    // The sections open from the main menu; each closes with its "Exit".
    void openSamples() { rig->click(rig->control(ButtonSampleEditor)); }
    void closeSamples() { rig->click(inSamples(SS::ButtonExit)); }
    void openInstruments() { rig->click(rig->control(ButtonInstrumentEditor)); }
    void closeInstruments() { rig->click(inInstruments(SI::ButtonExit)); }

    void clickRow(KwListBox* list, kw_int32 row) { rig->clickRow(list, row); }

    void selectInstrument(kw_int32 row) { clickRow(t().listBoxInstruments, row); }

    // The selected instrument's sample cleared in the samples section: one
    // step of the sample editor.
    void clearSelectedSample()
    {
        openSamples();
        rig->click(inSamples(SS::ButtonClear));
        ASSERT_TRUE(clickable(inSamples(SS::ButtonUndo)));
        closeSamples();
    }

    // A point added to the selected instrument's volume envelope in the
    // instruments section, which stays open: the envelope editor keeps the
    // steps of the envelopes it shows while the section is up.
    void addEnvelopePoint()
    {
        ASSERT_NE(t().getEnvelopeEditor()->getEnvelope(), nullptr);
        const int points = t().getEnvelopeEditor()->getEnvelope()->num;
        rig->click(inInstruments(SI::ButtonEnvelopeAdd));
        ASSERT_EQ(t().getEnvelopeEditor()->getEnvelope()->num, points + 1);
        ASSERT_TRUE(inInstruments(SI::ButtonEnvelopeUndo)->isEnabled());
    }

    int pointsOf(kw_int32 instrument)
    {
        return doc().getModule()->venvs[doc().getInstrumentInfo(instrument)->volumeEnvelope].num;
    }

    // In the chooser the instruments section opens (Copy or Swap): source and
    // target rows of the instrument lists, then the instrument or sample
    // button, then Done.
    void choose(kw_int32 opener, kw_int32 source, kw_int32 target, kw_int32 button)
    {
        rig->click(inInstruments(opener));
        KwContainer* chooser = static_cast<KwContainer*>(rig->screen.getModalControl());
        ASSERT_NE(chooser, nullptr);
        clickRow(static_cast<KwListBox*>(chooser->getControlByID(ListChooserSourceInstruments)), source);
        clickRow(static_cast<KwListBox*>(chooser->getControlByID(ListChooserTargetInstruments)), target);
        rig->click(chooser->getControlByID(button));
        rig->click(chooser->getControlByID(KwDialogBase::ButtonCancel));
        ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    }
};

enum Operation
{
    LoadWav,
    Minus,
    CopyInstrument,
    SwapInstruments,
    CopySample,
    SwapSamples
};

// Instrument 2's envelope steps afterwards: kept, gone with the envelope the
// operation replaced, or not looked at (instrument 2 is gone, or its sample
// came with the envelope of instrument 3, as a copied sample does).
enum Envelope
{
    Kept,
    Gone,
    NotLooked
};

// Instrument 1 edited, then instrument 2 edited and replaced: instrument 1's
// steps undo, instrument 2's are gone.
TEST_F(UndoAcrossReplacements, OnlyTheStepsOfWhatWasReplacedGo)
{
    writeWav(path("new.wav"), 1, 300);
    const struct
    {
        const char* what;
        Operation operation;
        int instruments;
        zp_uint32 secondAfter; // frames of instrument 2's sample afterwards
        Envelope secondEnvelope;
    } cases[] = {{"a WAV loaded into instrument 2", LoadWav, 2, 300, Kept},
                 {"instrument 2 removed with the list's -", Minus, 2, 0, NotLooked},
                 {"instrument 3 copied onto 2", CopyInstrument, 3, framesOf[2], Gone},
                 {"instruments 3 and 2 swapped", SwapInstruments, 3, framesOf[2], Gone},
                 {"instrument 3's sample copied onto 2's", CopySample, 3, framesOf[2], NotLooked},
                 {"the samples of 3 and 2 swapped", SwapSamples, 3, framesOf[2], NotLooked}};
    for (const auto& c : cases) {
        rig.reset(new TrackerRig());
        openSong(c.instruments);
        rig->click(rig->control(ButtonPageInstruments));
        for (kw_int32 i : {0, 1}) {
            selectInstrument(i);
            clearSelectedSample();
            ASSERT_EQ(sampleOf(i).samplen, 0u) << c.what;
        }
        openInstruments();
        for (kw_int32 i : {0, 1}) {
            selectInstrument(i);
            addEnvelopePoint();
        }
        const int firstPoints = pointsOf(0), secondPoints = pointsOf(1);

        PanelScript panels;
        switch (c.operation) {
        case LoadWav: rig->drop(path("new.wav")); break;
        case Minus: rig->click(ContainerInstrumentLists, ButtonInstrumentRemove); break;
        case CopyInstrument: choose(SI::ButtonCopy, 2, 1, ButtonChooserInstrument); break;
        case SwapInstruments: choose(SI::ButtonSwap, 2, 1, ButtonChooserInstrument); break;
        case CopySample: choose(SI::ButtonCopy, 2, 1, ButtonChooserSample); break;
        case SwapSamples: choose(SI::ButtonSwap, 2, 1, ButtonChooserSample); break;
        }
        ASSERT_EQ(rig->screen.getModalControl(), nullptr) << c.what;
        EXPECT_EQ(panels.unexpected, 0) << c.what;

        // Instrument 2's envelope steps go with its envelope, and only then.
        if (c.secondEnvelope != NotLooked) {
            const bool gone = c.secondEnvelope == Gone;
            selectInstrument(1);
            EXPECT_EQ(inInstruments(SI::ButtonEnvelopeUndo)->isEnabled(), !gone) << c.what;
            const int before = pointsOf(1);
            rig->click(inInstruments(SI::ButtonEnvelopeUndo));
            EXPECT_EQ(pointsOf(1), gone ? before : secondPoints - 1) << c.what;
        }
        // Instrument 1's envelope steps still undo.
        selectInstrument(0);
        EXPECT_TRUE(inInstruments(SI::ButtonEnvelopeUndo)->isEnabled()) << c.what;
        rig->click(inInstruments(SI::ButtonEnvelopeUndo));
        EXPECT_EQ(pointsOf(0), firstPoints - 1) << c.what << ": instrument 1's envelope point goes again";
        closeInstruments();

        // Instrument 2's sample steps were taken of what is gone.
        if (c.operation != Minus) {
            ASSERT_EQ(sampleOf(1).samplen, c.secondAfter) << c.what;
            selectInstrument(1);
            openSamples();
            EXPECT_FALSE(clickable(inSamples(SS::ButtonUndo))) << c.what;
            rig->click(inSamples(SS::ButtonUndo));
            EXPECT_EQ(sampleOf(1).samplen, c.secondAfter) << c.what << ": what the operation made stays";
            closeSamples();
        }
        const auto* kept = t().getSampleEditor()->getUndoHistory();
        for (kw_int32 i = 0; i < kept->getNumEntries(); i++)
            EXPECT_NE(kept->getEntry(i).key, &doc().getModule()->smp[16])
                << c.what << ": no steps are kept for instrument 2's sample";

        // Instrument 1's sample steps still undo.
        selectInstrument(0);
        openSamples();
        EXPECT_TRUE(clickable(inSamples(SS::ButtonUndo))) << c.what;
        rig->click(inSamples(SS::ButtonUndo));
        EXPECT_EQ(sampleOf(0).samplen, framesOf[0]) << c.what << ": instrument 1's sample is back";
        closeSamples();
    }
}

} // namespace
