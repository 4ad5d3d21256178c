// The buttons of the copy and swap chooser and of the remap box, clicked as
// a user clicks them: what each does to the document, how the lines follow
// the lists, which buttons keep the box open, and which act on repeat.

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "support/FileFixtures.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace zt_test;

namespace {

// Exercises the answers of the copy and swap chooser and of the remap box with simulated mouse
// input. The ids here tie the parts together: the test builds a chooser with lists, lines and
// buttons under these numbers, the tracker receives their events, and the tests find the same
// controls by id to click them or read them. The document's names, sample lengths and instrument
// count then show what a button did. The chooser is built by the test, while the remap box is
// opened by the tracker itself.
enum
{
    CopyChooser = 21000,
    SwapChooser = 21001,
    SourceInstruments = 21101,
    TargetInstruments = 21102,
    SourceSamples = 21103,
    TargetSamples = 21104,
    InstrumentLine = 21107,
    SampleLine = 21108
};

// The chooser as the shell's dialogs lay it out, in the parts the answers
// read: four lists and two lines reporting to the application, and the
// buttons 31002 to 31015.
KwMessageBoxContainer* openChooser(TrackerRig& rig, kw_int32 id, kw_int32 source, kw_int32 target)
{
    Tracker* tracker = rig.tracker;
    KwScreen* screen = &rig.screen;
    KwMessageBoxContainer* box =
        new KwMessageBoxContainer(id, screen, tracker, KwPoint(5, 5), KwSize(310, 230), "Chooser");
    // The two columns hold source on the left and target on the right, with the short instrument
    // lists above the taller sample lists.
    const struct
    {
        kw_int32 id;
        kw_int32 x, y, h;
    } lists[] = {{SourceInstruments, 8, 20, 50}, {TargetInstruments, 112, 20, 50},
                 {SourceSamples, 8, 72, 140},    {TargetSamples, 112, 72, 140}};
    for (const auto& l : lists) {
        KwListBox* list =
            new KwListBox(l.id, screen, tracker, KwPoint(l.x, l.y), KwSize(100, l.h), true, false, true, true);
        list->setShowIndex(true);
        box->addControl(list);
    }
    // The lookup works by id, so it can be used only after the loop has added the lists to the
    // box.
    auto list = [box](kw_int32 listId) { return static_cast<KwListBox*>(box->getControlByID(listId)); };
    // The instrument lists are filled before a row is selected in them. The sample lists are
    // filled from source and target directly, so they match the selected instruments from the
    // start.
    tracker->fillInstrumentListBox(list(SourceInstruments));
    tracker->fillInstrumentListBox(list(TargetInstruments));
    list(SourceInstruments)->setSelectedIndex(source, false, true);
    list(TargetInstruments)->setSelectedIndex(target, false, true);
    tracker->fillSampleListBox(list(SourceSamples), source);
    tracker->fillSampleListBox(list(TargetSamples), target);
    list(SourceSamples)->setSelectedIndex(0, false, true);
    list(TargetSamples)->setSelectedIndex(0, false, true);
    box->addControl(new KwStaticText(InstrumentLine, screen, nullptr, KwPoint(10, 218), "", true));
    box->addControl(new KwStaticText(SampleLine, screen, nullptr, KwPoint(160, 218), "", true));
    for (kw_int32 b = 31002; b <= 31015; b++) {
        // The buttons stand in two columns, 46 pixels apart, with 14 pixels between rows. Button
        // 31002 has k = 0 and lands at (216, 20); 31015 has k = 13 and lands at (262, 104), as 13
        // / 2 is 6 in integers.
        const kw_int32 k = b - 31002;
        KwButton* button = new KwButton(b, screen, tracker, KwPoint(216 + (k % 2) * 46, 20 + (k / 2) * 14),
                                        KwSize(44, 11), true, true, true);
        // The first button needs its real caption, because a test checks whether an answer has
        // turned "Cancel" into "Done".
        button->setText(b == 31002 ? "Cancel" : "B");
        box->addControl(button);
    }
    screen->addControl(box);
    screen->setModalControl(box, false);
    return box;
}

KwListBox* listOf(KwMessageBoxContainer* box, kw_int32 id)
{
    return static_cast<KwListBox*>(box->getControlByID(id));
}

std::string lineOf(KwMessageBoxContainer* box, kw_int32 id)
{
    return static_cast<KwStaticText*>(box->getControlByID(id))->getText().getStrBuffer();
}

// Aims at the middle of a row, counted from the first visible one. With rows 10 pixels high and no
// scrolling, row 2 is hit at 2 + 20 + 5 = 27 pixels below the top of the list. The row must be in
// view, since nothing scrolls the list here.
void clickRow(TrackerRig& rig, KwListBox* list, kw_int32 row)
{
    const kw_int32 h = list->getItemHeight();
    const kw_int32 y = list->getLocation().y + 2 + h * (row - list->getFirstVisibleRow()) + h / 2;
    rig.input.leftDown(list->getLocation().x + 30, y);
    rig.input.leftUp(list->getLocation().x + 30, y);
}

// The buffer is zeroed and longer than the 22 characters asked for, so a name that uses the whole
// field still ends in a null.
std::string instrumentName(ModuleEditor& doc, kw_int32 i)
{
    char name[32] = {};
    doc.getInstrumentName(i, name, 22);
    return name;
}

// A slot is a position within the instrument; usedSamples turns it into the index of the sample in
// the module.
zp_uint32 sampleLength(ModuleEditor& doc, kw_int32 i, kw_int32 slot)
{
    return doc.getModule()->smp[doc.getInstrumentInfo(i)->usedSamples[slot]].samplen;
}

// Gives the song eight recognisable names and one sample, 77 long, in the first slot of instrument
// 3. That makes the source of a copy or swap distinguishable from its target by name and by
// length.
class TrackerAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeWav(wav.path(), 1, 77);
        for (kw_int32 i = 0; i < 8; i++) {
            doc().setInstrumentName(i, ("ins " + std::to_string(i + 1)).c_str(), 22);
        }
        ASSERT_TRUE(doc().loadSample(wav.path(), 2, 0, 0));
    }

    ModuleEditor& doc() { return *rig.tracker->moduleEditor; }

    TrackerRig rig;
    TempFile wav{".wav"};
};

TEST_F(TrackerAnswers, EachButtonOfTheChooser)
{
    // The chooser opens with instrument 3 as source and 5 as target. A plain copy therefore puts
    // "ins 3" in the fifth place; the stepping copy, clicked twice, does 3 to 5 and then 4 to 6.
    // Copying a sample moves the length 77 without the name. Freeing and allocating change the
    // count of 128 by one.
    const struct
    {
        const char* name;
        kw_int32 box;
        kw_int32 button;
        kw_int32 clicks;
        std::vector<std::string> names;  // instruments 1 to 8 afterwards
        zp_uint32 sampleAt5;             // length of instrument 5's first sample
        kw_int32 instruments;            // the document's instrument count
        bool open;                       // the box stays
    } cases[] = {
        {"copy instrument", CopyChooser, 31003, 1,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 3", "ins 6", "ins 7", "ins 8"}, 77, 128, true},
        {"copy and step", CopyChooser, 31005, 2,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 3", "ins 4", "ins 7", "ins 8"}, 77, 128, true},
        {"swap instruments", SwapChooser, 31003, 1,
         {"ins 1", "ins 2", "ins 5", "ins 4", "ins 3", "ins 6", "ins 7", "ins 8"}, 77, 128, true},
        {"copy sample", CopyChooser, 31004, 1,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 5", "ins 6", "ins 7", "ins 8"}, 77, 128, true},
        {"free source", CopyChooser, 31013, 1,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 5", "ins 6", "ins 7", "ins 8"}, 0, 127, true},
        {"allocate target", CopyChooser, 31014, 1,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 5", "ins 6", "ins 7", "ins 8"}, 0, 129, true},
        {"play", CopyChooser, 31008, 1,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 5", "ins 6", "ins 7", "ins 8"}, 0, 128, true},
        {"cancel", CopyChooser, 31002, 1,
         {"ins 1", "ins 2", "ins 3", "ins 4", "ins 5", "ins 6", "ins 7", "ins 8"}, 0, 128, false},
    };
    for (const auto& c : cases) {
        // The framework has already run this once, but the end of each round replaces the song, so
        // names and sample must be put back before the next case.
        SetUp();
        KwMessageBoxContainer* box = openChooser(rig, c.box, 2, 4);
        for (kw_int32 i = 0; i < c.clicks; i++)
            rig.click(box->getControlByID(c.button));
        std::vector<std::string> names;
        for (kw_int32 i = 0; i < 8; i++)
            names.push_back(instrumentName(doc(), i));
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_EQ(sampleLength(doc(), 4, 0), c.sampleAt5) << c.name;
        EXPECT_EQ(doc().getModule()->header.insnum, c.instruments) << c.name;
        EXPECT_EQ(rig.screen.getModalControl() == box, c.open) << c.name;
        // Playing and cancelling leave the song alone, so the first button keeps its caption; the
        // six other answers change it to "Done".
        const bool changed = c.button != 31008 && c.button != 31002;
        EXPECT_EQ(std::string(static_cast<KwButton*>(box->getControlByID(31002))->getText().getStrBuffer()),
                  changed ? "Done" : "Cancel")
            << c.name;
        // The modal control is cleared first so that the screen does not keep pointing at a box
        // that the next call deletes.
        rig.screen.setModalControl(nullptr, false);
        // The screen's root owns the box: removing it deletes it.
        rig.screen.removeControl(box);
        // Each case starts from the same song.
        ModuleEditor& d = doc();
        d.createNewSong(8);
        rig.tracker->updateInstrumentsListBox(false);
    }
}

TEST_F(TrackerAnswers, TheLinesFollowTheLists)
{
    KwMessageBoxContainer* box = openChooser(rig, CopyChooser, 0, 0);
    clickRow(rig, listOf(box, SourceInstruments), 2);
    clickRow(rig, listOf(box, TargetInstruments), 4);
    // Rows count from 0 and the text from 1, so rows 2 and 4 read as 3 and 5.
    EXPECT_EQ(lineOf(box, InstrumentLine), "Copy ins. 3 to 5");
    // The source sample list follows the source instrument.
    const std::string wavName = std::string(wav.path()).substr(std::string(wav.path()).rfind('/') + 1);
    EXPECT_STREQ(listOf(box, SourceSamples)->getItem(0)->getStrBuffer(), wavName.c_str());
    clickRow(rig, listOf(box, SourceSamples), 10);
    EXPECT_EQ(lineOf(box, SampleLine), "Copy smp. a to 0") << "samples count from 0, in lower-case hex";

    // The step buttons walk the lists down and the line comes along.
    rig.click(box->getControlByID(31005));
    EXPECT_EQ(listOf(box, SourceInstruments)->getSelectedIndex(), 3);
    EXPECT_EQ(listOf(box, TargetInstruments)->getSelectedIndex(), 5);
    EXPECT_EQ(lineOf(box, InstrumentLine), "Copy ins. 4 to 6");
    rig.screen.setModalControl(nullptr, false);
}

TEST_F(TrackerAnswers, TheAllocationButtonsActOnRepeat)
{
    KwMessageBoxContainer* box = openChooser(rig, CopyChooser, 0, 0);
    // Held: the first command, then a repeat per tick from the 26th.
    rig.hold(box->getControlByID(31014), 30);
    // A single click would take the count from 128 to 129, so a higher number proves that the held
    // button repeated.
    EXPECT_GT(doc().getModule()->header.insnum, 129);
    const kw_int32 after = doc().getModule()->header.insnum;
    // The copy buttons do not repeat.
    rig.hold(box->getControlByID(31003), 30);
    EXPECT_EQ(doc().getModule()->header.insnum, after);
    EXPECT_EQ(instrumentName(doc(), 0), "ins 1");
    rig.screen.setModalControl(nullptr, false);
}

TEST_F(TrackerAnswers, TheRemapBoxRemapsAndCounts)
{
    // Instrument 2 in three cells of the song's first pattern.
    TXMPattern* pattern = doc().getPattern(0, false);
    ASSERT_NE(pattern, nullptr);
    // A cell is found at row * channels + channel, here in the first channel, and its second byte
    // is the instrument. With 8 channels, row 5 is cell 40. Instrument numbers in the pattern
    // count from 1.
    for (kw_int32 row : {0, 5, 9})
        pattern->patdata[(row * pattern->channum) * pattern->getCellSize() + 1] = 2;

    // The selected row becomes the source of the remap box, so it has to be set before the box
    // opens. Row 1 is instrument 2, the one written to the cells.
    rig.tracker->listBoxInstruments->setSelectedIndex(1, false, true);
    rig.tracker->initAdvEdit();
    KwMessageBoxContainer* box = static_cast<KwMessageBoxContainer*>(rig.screen.getModalControl());
    ASSERT_NE(box, nullptr);
    clickRow(rig, listOf(box, TargetInstruments), 6);
    EXPECT_EQ(lineOf(box, InstrumentLine), "Remap ins. 2 to 7");
    // In this box button 31005 starts the remap, whereas in the chooser the same id copies and
    // steps.
    rig.click(box->getControlByID(31005));
    KwMessageBoxContainer* count = static_cast<KwMessageBoxContainer*>(rig.screen.getModalControl());
    ASSERT_NE(count, nullptr);
    ASSERT_NE(count, box) << "the count comes in its own box";
    EXPECT_EQ(count->getID(), 29999);
    EXPECT_STREQ(static_cast<KwStaticText*>(count->getControlByID(1))->getText().getStrBuffer(),
                 "3 Instruments have been remapped");
    // The cells are read through the pointer taken before the remap, so the pattern must have been
    // changed in place.
    for (kw_int32 row : {0, 5, 9})
        EXPECT_EQ(pattern->patdata[(row * pattern->channum) * pattern->getCellSize() + 1], 7);
}

} // namespace
