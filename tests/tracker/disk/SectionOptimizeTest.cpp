// The optimise panel: its boxes and their settings words, which boxes
// depend on which, the clean-up's result log and its commands.

#include "config/TrackerSettingsDatabase.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Drives the optimise panel as a user would, by clicking controls in a rig-built tracker, and
// checks the box states, the two settings words and the module that result. Each test starts from
// an open panel; the words are then set directly to choose a starting state, and a click on a
// command button acts on it. What a command reports is read back from the modal window it leaves
// on the screen. Several expectations follow on from earlier clicks in the same test, so the order
// of the steps matters.
typedef SectionOptimize Optimize;

// Googletest builds a new fixture, and so a new rig, for each test, so boxes and module data
// changed in one test do not reach the next.
class OptimizePanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        optimize = rig.tracker->sectionOptimize;
        // Opens the panel through the tracker's own menu handler; the tests rely on it being open
        // before their first click.
        rig.tracker->eventKeyDownBinding_InvokeSectionOptimize();
    }

    KwControl* control(kw_int32 id) { return rig.control(Optimize::ContainerOptimize, id); }
    KwCheckBox* box(kw_int32 id) { return static_cast<KwCheckBox*>(control(id)); }
    void click(kw_int32 id) { rig.click(Optimize::ContainerOptimize, id); }

    // The lines of the result log (a list) or of a message box.
    std::vector<std::string> shownLines()
    {
        std::vector<std::string> lines;
        KwControl* modal = rig.screen.getModalControl();
        // The modal control is cast to a container only after this check; with no modal window the
        // result is an empty vector.
        if (modal == nullptr || !modal->isContainer())
            return lines;
        KwContainer* frame = static_cast<KwContainer*>(modal);
        KwControl* list = frame->getControlByID(400);
        // Control 400 decides the case: if it is a list box its items are the lines, otherwise the
        // text of control 1 becomes the single line.
        if (list != nullptr && list->isListBox()) {
            KwListBox* l = static_cast<KwListBox*>(list);
            for (kw_int32 i = 0; i < l->getNumItems(); i++)
                lines.push_back(l->getItem(i)->getStrBuffer());
            return lines;
        }
        KwControl* text = frame->getControlByID(1);
        if (text != nullptr)
            lines.push_back(static_cast<KwStaticText*>(text)->getText().getStrBuffer());
        return lines;
    }

    TrackerRig rig;
    SectionOptimize* optimize = nullptr;
};

TEST_F(OptimizePanel, EveryBoxStartsCheckedButCrunchHeaders)
{
    // These seven boxes account for the seven bits of 0x7F in word 0.
    for (kw_int32 id : {8002, 8003, 8004, 8005, 8009, 8011, 8012})
        EXPECT_TRUE(box(id)->isChecked()) << id;
    for (kw_int32 id = 8015; id <= 8029; id++)
        EXPECT_TRUE(box(id)->isChecked()) << id;
    // The second word runs over two id ranges: 8015 to 8029 gives 15 boxes for bits 0 to 14, and
    // 8045 to 8052 gives 8 more for bits 15 to 22, together the 23 bits of 0x7FFFFF.
    for (kw_int32 id = 8045; id <= 8052; id++)
        EXPECT_TRUE(box(id)->isChecked()) << id;
    EXPECT_FALSE(box(Optimize::CheckBoxCrunchHeaders)->isChecked());
    EXPECT_FALSE(box(Optimize::CheckBoxCrunchHeaders)->isEnabled());
    click(Optimize::CheckBoxCrunchHeaders);
    EXPECT_FALSE(box(Optimize::CheckBoxCrunchHeaders)->isChecked()) << "it cannot be changed";
    EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(0), 0x7Fu);
    EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(1), 0x7FFFFFu);
    // The default has bit 7 set although the panel reads back 0x7F, because the crunch headers box
    // does not take part in the word.
    EXPECT_EQ(Optimize::getDefaultFlags(0), 255u);
    EXPECT_EQ(Optimize::getDefaultFlags(1), 0x7FFFFFu);
    EXPECT_EQ(Optimize::getDefaultFlags(2), 0u);
    EXPECT_EQ(Optimize::getNumFlagGroups(), 2u);
}

TEST_F(OptimizePanel, RemoveUnusedEnablesWhatDependsOnIt)
{
    click(Optimize::CheckBoxRemoveUnused);
    for (kw_int32 id : {8003, 8004, 8005, 8009}) {
        EXPECT_FALSE(box(id)->isEnabled()) << id;
        EXPECT_TRUE(box(id)->isChecked()) << id << " keeps its tick";
    }
    for (kw_int32 id : {8006, 8007, 8008, 8010})
        EXPECT_FALSE(control(id)->isEnabled()) << id;

    // "Ins" off while greyed, then "Remove unused" back on: "Remap" stays
    // greyed.
    optimize->setOptimizeCheckBoxFlags(0, 0x7F & ~(1u << 2) & ~1u);
    // The word just applied is 0x7A, with bits 0 and 2 clear, so this click turns "Remove unused"
    // on while "Ins" stays off. 8009 and 8010 need both, hence they stay greyed while 8003 and
    // 8004 come back.
    click(Optimize::CheckBoxRemoveUnused);
    EXPECT_TRUE(box(8003)->isEnabled());
    EXPECT_TRUE(box(8004)->isEnabled());
    EXPECT_FALSE(box(8009)->isEnabled());
    EXPECT_FALSE(control(8010)->isEnabled());
    click(8004);
    EXPECT_TRUE(box(8009)->isEnabled());

    // "Pat" does not re-evaluate: a state changed behind the panel's back
    // stays as it was until a box that does.
    box(8004)->checkIt(false);
    // 8009 is still enabled from the click on 8004, and checkIt changed that tick without the
    // panel's click handling. A click on 8003 leaves the stale state; the click on 8005 below
    // brings it up to date.
    click(8003);
    EXPECT_TRUE(box(8009)->isEnabled());
    click(8005);
    EXPECT_FALSE(box(8009)->isEnabled());
}

TEST_F(OptimizePanel, TheSettingsWordsRoundTrip)
{
    optimize->setOptimizeCheckBoxFlags(0, 0xFF);
    EXPECT_FALSE(box(Optimize::CheckBoxCrunchHeaders)->isChecked()) << "bit 7 is not applied";
    EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(0), 0x7Fu) << "and never stored";
    // 0x15 and 0x6A are complements within seven bits, so every bit is tried both set and clear.
    // 0x6A also has bit 0 clear with others set, which shows that the ticks of greyed boxes still
    // count in the word.
    for (kw_uint32 word : {0x00u, 0x15u, 0x6Au, 0x7Fu}) {
        optimize->setOptimizeCheckBoxFlags(0, word);
        EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(0), word);
    }
    for (kw_uint32 word : {0x000000u, 0x555555u, 0x2AAAAAu, 0x7FFFFFu, 0x008000u}) {
        optimize->setOptimizeCheckBoxFlags(1, word);
        EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(1), word);
    }
    // Bit 15 is the first relocation box, "3xx"; "Axx" (bit 19) stands left
    // of "Cxx" (bit 18).
    optimize->setOptimizeCheckBoxFlags(1, 1u << 19);
    // Bits from 15 up map to ids from 8045, so bit 19 is 8045 + 4 = 8049 and bit 18 is 8048.
    // Screen order differs from bit order here, which is why the positions are compared too.
    EXPECT_TRUE(box(8049)->isChecked());
    EXPECT_FALSE(box(8048)->isChecked());
    EXPECT_LT(box(8049)->getLocation().x, box(8048)->getLocation().x);

    const kw_uint32 before0 = optimize->getOptimizeCheckBoxFlags(0), before1 = optimize->getOptimizeCheckBoxFlags(1);
    optimize->setOptimizeCheckBoxFlags(2, 0);
    EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(0), before0) << "group 2 changes no box";
    EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(1), before1);
    EXPECT_EQ(optimize->getOptimizeCheckBoxFlags(2), 0u);
}

TEST_F(OptimizePanel, AnalyzeCountsAndOptimizeRemoves)
{
    ModuleEditor& doc = *rig.tracker->moduleEditor;
    // A second pattern no order position plays.
    ASSERT_NE(doc.getPattern(1, false), nullptr);
    // Raising the count to 2 brings pattern 1 into the module without touching the orders, so
    // exactly one pattern is unused.
    doc.getModule()->header.patnum = 2;
    click(Optimize::ButtonAnalyze);
    const std::vector<std::string> lines = shownLines();
    // Must stop the test when it fails, since the lines up to index 4 are read next.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Unused patterns: 1");
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // count open.
    EXPECT_EQ(lines[1].rfind("Unused instruments: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Unused samples: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Minimized samples: ", 0), 0u) << "minimised before converted";
    EXPECT_EQ(lines[4].rfind("Converted samples: ", 0), 0u);
    EXPECT_EQ(doc.getModule()->header.patnum, 2) << "nothing removed";
    // Takes the log away so that the next shownLines call reads the window of the next command.
    rig.screen.setModalControl(nullptr, false);

    // Analyze left the spare pattern in place, so the same count is reported again, and this time
    // patnum drops from 2 to 1.
    click(Optimize::ButtonOptimize);
    EXPECT_EQ(shownLines()[0], "Unused patterns: 1");
    EXPECT_EQ(doc.getModule()->header.patnum, 1);
    rig.screen.setModalControl(nullptr, false);

    // Only the sample boxes: only their lines.
    optimize->setOptimizeCheckBoxFlags(0, (1u << 5) | (1u << 6));
    // Only bits 5 and 6 are set, so the pattern and instrument lines must be missing from the log,
    // not shown with a zero.
    click(Optimize::ButtonAnalyze);
    EXPECT_EQ(shownLines().size(), 2u);
    rig.screen.setModalControl(nullptr, false);

    optimize->setOptimizeCheckBoxFlags(0, 0);
    click(Optimize::ButtonOptimize);
    EXPECT_EQ(shownLines(), std::vector<std::string>{"Nothing to do."});
}

TEST_F(OptimizePanel, TheSongCommandsUseTheRelocationBoxes)
{
    ModuleEditor& doc = *rig.tracker->moduleEditor;
    TXMPattern* pattern = doc.getPattern(0, false);
    ASSERT_NE(pattern, nullptr);
    // Cxx 0x20 (set volume, internal effect 12) in the effect column of the
    // first cell: note, instrument, volume column, effect column.
    ASSERT_EQ(pattern->getCellSize(), 6u);
    // In the six-byte cell the note is byte 0, the instrument byte 1, the volume column bytes 2
    // and 3, and the effect column bytes 4 and 5.
    pattern->patdata[4] = 12;
    pattern->patdata[5] = 0x20;

    optimize->setOptimizeCheckBoxFlags(1, 1u << 19);
    click(Optimize::ButtonRelocateSong);
    // The case that must change nothing runs first, so the cell still holds its Cxx for the second
    // command.
    EXPECT_EQ(pattern->patdata[4], 12) << "only Axx may move";

    optimize->setOptimizeCheckBoxFlags(1, 1u << 18);
    click(Optimize::ButtonRelocateSong);
    EXPECT_EQ(pattern->patdata[4], 0) << "Cxx left the effect column";
    // Checks only that something arrived, so the test does not depend on how the volume column
    // encodes the value.
    EXPECT_NE(pattern->patdata[2], 0) << "for the volume column";
}

TEST_F(OptimizePanel, ExitClosesThePanel)
{
    // Makes sure the panel is really showing first; otherwise the hidden state checked below would
    // not prove that the click closed it.
    ASSERT_TRUE(control(Optimize::ButtonExit)->isVisible());
    click(Optimize::ButtonExit);
    EXPECT_FALSE(rig.control(Optimize::ContainerOptimize)->isVisible());
    EXPECT_TRUE(rig.control(3004)->isVisible()) << "the main menu is back";
}

} // namespace
