// The sample channel selector with a stereo WAV that sox makes: which
// channel lands in the sample slot, the mix-down, Cancel without an error,
// and a load that fails after Ok. Also the list dialog's layout.

#include "shell/dialogs/DialogChannelSelector.h"
#include "shell/dialogs/DialogListBox.h"

#include "DialogTestSupport.h"
#include "document/ModuleEditor.h"
#include "shell/TrackerControlIDs.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zt_test;
using namespace dialog_test;

namespace {

// Makes a short stereo WAV with the external sox program, lets the tracker begin loading it and
// answers the channel question by clicking in the dialog. What arrives in the sample slot is
// compared with each side loaded alone from its own file. SelectorRig joins the two halves: its
// file member is made first, then its constructor starts the load and puts up the selector. The
// selector tests skip themselves without sox and assert file.made before going on, because the
// constructors cannot report a failure. The list dialog test at the end needs neither sox nor a
// sample.
bool haveSox()
{
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// True only for exit status 0. The arguments pass through a shell, so callers put quotes around
// paths.
bool sox(const std::string& args)
{
    return std::system(("sox " + args + " 2>/dev/null").c_str()) == 0;
}

// Finds the module-wide sample through the instrument's slot table and copies its data, so the
// result survives later loads. An empty slot, or a sample without type bit 16, gives an empty
// vector, as the data is read as 16-bit words.
std::vector<zp_sword> sampleData(ModuleEditor& doc, int instrument, int slot)
{
    const zp_sint32 index = doc.getInstrumentInfo(instrument)->usedSamples[slot];
    const TXMSample& s = doc.getModule()->smp[index];
    if (s.sample == nullptr || (s.type & 16) == 0)
        return {};
    const zp_sword* data = reinterpret_cast<const zp_sword*>(s.sample);
    return std::vector<zp_sword>(data, data + s.samplen);
}

// A stereo file with a different sound on each side, and each side alone.
struct StereoFile
{
    StereoFile()
    {
        // 0.05 s at 8000 Hz are 400 values a side. The chain stops at the first sox call that
        // fails and leaves made false.
        made = sox("-n -r 8000 -b 16 -c 2 '" + std::string(stereo.path()) + "' synth 0.05 sine 300 square 170") &&
               sox("'" + std::string(stereo.path()) + "' '" + left.path() + "' remix 1") &&
               sox("'" + std::string(stereo.path()) + "' '" + right.path() + "' remix 2");
    }

    TempFile stereo{".wav"}, left{".wav"}, right{".wav"};
    bool made = false;
};

struct SelectorRig
{
    SelectorRig()
    {
        // The load the application begins for a sample file, paused on the
        // question.
        rig.tracker->prepareLoading(FileTypeSampleAllSamples, file.stereo.path(), true, true, true);
        // Comes after prepareLoading(), since the dialog's answer resumes or cancels the load set
        // up there. The channel count is read from the file itself.
        rig.tracker->showSampleChannelSelector(doc().getNumSampleChannels(file.stereo.path()));
    }

    ModuleEditor& doc() const { return *rig.tracker->moduleEditor; }
    KwMessageBoxContainer* frame() const { return rig.tracker->dialog->getMessageBoxContainer(); }
    KwListBox* list() const { return static_cast<KwListBox*>(inFrame(frame(), 400)); }

    // Declared before the rig, so the files exist before the tracker does and are removed after
    // it.
    StereoFile file;
    TrackerRig rig;
};

TEST(DialogChannelSelector, LayoutAndChannelNames)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    SelectorRig s;
    ASSERT_TRUE(s.file.made);
    KwMessageBoxContainer* frame = s.frame();
    ASSERT_EQ(s.rig.screen.getModalControl(), frame);
    EXPECT_EQ(frame->getID(), 0x12345678);
    // The 290 by 142 frame is centred on 320 by 240: (320 - 290) / 2 = 15 and (240 - 142) / 2 =
    // 49.
    const kw_int32 x = 15, y = 49;
    EXPECT_EQ(rectOf(frame), KwRect(x, y, x + 290, y + 142));
    expectPlaces(frame, {{400, x + 95, y + 46, 100, 60, nullptr},
                         {31003, x + 35, y + 116, 60, 11, "Mix"},
                         {31000, x + 120, y + 116, 60, 11, "Ok"},
                         {31002, x + 190, y + 116, 60, 11, "Cancel"}});
    EXPECT_EQ(staticTextOf(inFrame(frame, 1)), "Choose channel to load\xef");
    EXPECT_EQ(inFrame(frame, 1)->getLocation().y, y + 28);
    ASSERT_EQ(s.list()->getNumItems(), 2);
    EXPECT_EQ(itemOf(s.list(), 0), "Left");
    EXPECT_EQ(itemOf(s.list(), 1), "Right");
    EXPECT_EQ(s.list()->getSelectedIndex(), 0);
}

TEST(DialogChannelSelector, OkOnTheSecondRowLoadsThatChannelAlone)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    SelectorRig s;
    ASSERT_TRUE(s.file.made);
    // The second row, clicked where the user would.
    const KwControl* list = s.list();
    // 14 pixels below the top of the list: past the 2 pixel margin and the first 8 pixel row,
    // halfway into the second.
    click(s.rig.input, list->getLocation().x + 30, list->getLocation().y + 2 + 8 + 4);
    ASSERT_EQ(s.list()->getSelectedIndex(), 1);
    s.rig.click(inFrame(s.frame(), 31000));
    EXPECT_EQ(s.rig.screen.getModalControl(), nullptr);
    EXPECT_TRUE(s.rig.tracker->loadSucceeded);

    // The side loaded alone into another slot is the reference.
    const std::vector<zp_sword> loaded = sampleData(s.doc(), 0, 0);
    // Slots 1 and 2 serve as references, so slot 0 keeps what the dialog loaded.
    ASSERT_TRUE(s.doc().loadSample(s.file.right.path(), 0, 1, 0));
    ASSERT_TRUE(s.doc().loadSample(s.file.left.path(), 0, 2, 0));
    EXPECT_EQ(loaded.size(), 400u) << "0.05 s at 8000 Hz";
    EXPECT_EQ(loaded, sampleData(s.doc(), 0, 1));
    // Rules out the left side; the equality above would mean little if both channels sounded the
    // same.
    EXPECT_NE(loaded, sampleData(s.doc(), 0, 2));
    EXPECT_EQ(itemOf(s.rig.tracker->listBoxSamples, 0).substr(0, 7), "zt_test") << "named after the file";
}

TEST(DialogChannelSelector, MixLoadsOneSampleOfBothChannels)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    SelectorRig s;
    ASSERT_TRUE(s.file.made);
    s.rig.click(inFrame(s.frame(), 31003));
    EXPECT_EQ(s.rig.screen.getModalControl(), nullptr);
    const std::vector<zp_sword> mixed = sampleData(s.doc(), 0, 0);
    ASSERT_TRUE(s.doc().loadSample(s.file.left.path(), 0, 1, 0));
    ASSERT_TRUE(s.doc().loadSample(s.file.right.path(), 0, 2, 0));
    const std::vector<zp_sword> l = sampleData(s.doc(), 0, 1), r = sampleData(s.doc(), 0, 2);
    ASSERT_EQ(mixed.size(), l.size());
    ASSERT_EQ(mixed.size(), r.size());
    // The words are widened to int before adding, so 30000 + 30000 does not overflow. The shift
    // rounds down: a sum of -3 gives -2, where a division would give -1.
    for (size_t i = 0; i < mixed.size(); i++)
        ASSERT_EQ(mixed[i], (l[i] + r[i]) >> 1) << i;
}

TEST(DialogChannelSelector, CancelEndsTheLoadWithoutAnErrorBox)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    SelectorRig s;
    ASSERT_TRUE(s.file.made);
    // Looked up before the cancel, so the very slot the load was aimed at is checked for being
    // still empty.
    const zp_sint32 index = s.doc().getInstrumentInfo(0)->usedSamples[0];
    s.rig.click(inFrame(s.frame(), 31002));
    EXPECT_EQ(s.rig.screen.getModalControl(), nullptr) << "no error box";
    EXPECT_TRUE(s.rig.tracker->loadCancelled);
    EXPECT_EQ(s.doc().getModule()->smp[index].sample, nullptr);
    EXPECT_FALSE(s.doc().hasChanged());
}

TEST(DialogChannelSelector, AFailedLoadShowsTheErrorBoxAndTheSelectorStaysClosed)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    SelectorRig s;
    ASSERT_TRUE(s.file.made);
    // The file goes away while the question is up.
    ASSERT_EQ(unlink(s.file.stereo.path()), 0);
    // Ok closes the selector first and then reads the file, so the failure has to appear in a box
    // of its own.
    s.rig.click(inFrame(s.frame(), 31000));
    EXPECT_FALSE(s.rig.tracker->loadSucceeded);
    KwMessageBoxContainer* box = modalFrame(s.rig);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), MessageBoxError);
    EXPECT_EQ(staticTextOf(inFrame(box, 1)), "Error while loading/unknown format");
    EXPECT_FALSE(s.frame()->isVisible());

    s.rig.click(inFrame(box, 31000));
    EXPECT_EQ(s.rig.screen.getModalControl(), nullptr);
    EXPECT_FALSE(s.frame()->isVisible()) << "the selector does not come back";
    // With no dialog open, Return must not reach the hidden selector and start the load again.
    pressKey(s.rig.input, VK_RETURN);
    EXPECT_EQ(s.rig.screen.getModalControl(), nullptr);
}

TEST(DialogListBox, Layout)
{
    TrackerRig rig;
    for (bool withCancel : {false, true}) {
        SCOPED_TRACE(withCancel);
        // A new responder for each pass, so its list holds just the one action of that pass. It is
        // declared before the dialog that refers to it and outlives it.
        RecordingResponder responder;
        DialogListBox dialog(&rig.screen, &responder, 77, "Result Log", withCancel);
        KwMessageBoxContainer* frame = dialog.getMessageBoxContainer();
        const kw_int32 x = 15, y = 49;
        EXPECT_EQ(rectOf(frame), KwRect(x, y, x + 290, y + 142));
        EXPECT_EQ(dialog.getListBox(), inFrame(frame, 400));
        // Both button layouts are centred on x + 145, half the frame's width: the pair spans 80 to
        // 210, the single button 115 to 175.
        if (withCancel)
            expectPlaces(frame, {{400, x + 25, y + 46, 240, 60, nullptr},
                                 {31000, x + 80, y + 116, 60, 11, "Ok"},
                                 {31002, x + 150, y + 116, 60, 11, "Cancel"}});
        else
            expectPlaces(frame, {{400, x + 25, y + 46, 240, 60, nullptr}, {31000, x + 115, y + 116, 60, 11, "Okay"}});
        dialog.getListBox()->addItem("Removed 3 patterns");
        dialog.show(true);
        // Return stands for the confirming button in both variants, also when there is a Cancel,
        // and closes the dialog.
        pressKey(rig.input, VK_RETURN);
        EXPECT_EQ(responder.actions, std::vector<std::string>{"okay"});
        EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    }
}

} // namespace
