// Note keys while the copy chooser is open: a focused sample list previews
// its sample and writes nothing, even while recording; a focused instrument
// list plays its instrument.
#include "TrackerPlaybackRig.h"

#include "controls/KwListBox.h"
#include "instrument/SectionInstruments.h"
#include "shell/TrackerControlIDs.h"

using namespace zt_test;

namespace {

struct ChooserRig : TrackerPlaybackRig
{
    ChooserRig()
    {
        setRecordMode(true);
        setCursor(1, 0);
        playerLogic().playSong(0);
        tracker->eventKeyDownBinding_InvokeSectionInstruments();
        click(tracker->sectionInstruments->getSectionContainer()->getControlByID(SectionInstruments::ButtonCopy));
        box = static_cast<KwContainer*>(screen.getModalControl());
    }

    KwListBox* list(kw_int32 id) const { return static_cast<KwListBox*>(box->getControlByID(id)); }

    // A click on a shown row of one of the chooser's lists.
    void clickRow(kw_int32 id, kw_int32 row)
    {
        KwListBox* l = list(id);
        const kw_int32 h = l->getItemHeight();
        const KwPoint at = l->getLocation();
        const kw_int32 y = at.y + 2 + (row - l->getFirstVisibleRow()) * h + h / 2;
        input.leftDown(at.x + 10, y);
        input.leftUp(at.x + 10, y);
        ASSERT_EQ(l->getSelectedIndex(), row);
    }

    bool previews(const TXMSample& sample)
    {
        kw_int32 position = 0, volume = 0, panning = 0;
        return controller().isSamplePlaying(sample, controller().getPreviewChannel(), position, volume, panning);
    }

    // Cells of the first pattern holding a note.
    int notesWritten()
    {
        int n = 0;
        for (int row = 0; row < 16; row++)
            for (int c = 0; c < 4; c++)
                n += cell(0, c, row)[0] != 0;
        return n;
    }

    KwContainer* box = nullptr;
};

TEST(ChooserPreview, ASampleRowPreviewsItsSampleAndRecordsNothing)
{
    ChooserRig rig;
    ASSERT_NE(rig.box, nullptr);
    ASSERT_EQ(rig.box->getID(), SectionInstruments::BoxCopyChooser);
    const TXMSample& ramp = rig.module().smp[rig.document().getInstrumentInfo(0)->usedSamples[1]];
    rig.clickRow(ListChooserSourceSamples, 1);
    ASSERT_TRUE(rig.advanceTo(2, 0));

    rig.input.key('Q', 16, 'q');
    rig.advance(12);
    EXPECT_TRUE(rig.previews(ramp)) << "the second sample of the source instrument";
    EXPECT_EQ(rig.notesWritten(), 0) << "a preview is not recorded";
    EXPECT_EQ(rig.screen.getModalControl(), rig.box) << "the chooser stays";

    // The target side's sample list does the same.
    rig.clickRow(ListChooserTargetSamples, 1);
    rig.controller().stopSample();
    rig.advance(12);
    ASSERT_FALSE(rig.previews(ramp));
    rig.input.key('W', 17, 'w');
    rig.advance(12);
    EXPECT_TRUE(rig.previews(ramp));
    EXPECT_EQ(rig.notesWritten(), 0);
}

} // namespace
