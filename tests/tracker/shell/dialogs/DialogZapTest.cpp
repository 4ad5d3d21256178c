// The zap dialog behind the main menu's "Zap" button, on a real module: its
// layout, and what each answer clears and keeps.

#include "shell/dialogs/DialogZap.h"

#include "DialogTestSupport.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "playback/PlayerController.h"
#include "sample/SampleEditor.h"
#include "shell/TrackerControlIDs.h"
#include "support/Corpus.h"
#include "support/PanelScript.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace zt_test;
using namespace dialog_test;

namespace {

// A song of the corpus with several orders, patterns and instruments.
std::string zapSong()
{
    const std::vector<std::string> files = corpusFiles("xm");
    for (const std::string& f : files)
        if (f.find("flobopuyo_game2.xm") != std::string::npos)
            return f;
    // An empty string means there is no corpus: the ZapRig constructor then returns before
    // loading, and REQUIRE_SONG skips the test.
    return files.empty() ? std::string() : files.front();
}

// What the zaps touch, taken from the module.
struct SongState
{
    // Copies everything by value, so a state taken before a zap can still be compared after the
    // module has been changed.
    explicit SongState(ModuleEditor& doc)
    {
        const XModule* m = doc.getModule();
        orders.assign(m->header.ord, m->header.ord + m->header.ordnum);
        for (int p = 0; p < m->header.patnum; p++) {
            const TXMPattern& pat = m->phead[p];
            // Bytes in one pattern: 64 rows of 8 channels with 2 effects give 64 * 8 * 2 * 3 =
            // 3072. The cast comes first so that the product is worked out in size_t. A pattern
            // without data counts 0 bytes and becomes an empty vector, which keeps the vector's
            // index equal to the pattern's index.
            const size_t bytes = pat.patdata != nullptr ? size_t(pat.rows) * pat.channum * 2 * (pat.effnum + 1) : 0;
            patterns.emplace_back(pat.patdata, pat.patdata + bytes);
        }
        // strnlen stops at the end of the array, since a name that fills its field need not end in
        // a zero byte.
        for (int i = 0; i < m->header.insnum; i++)
            instrumentNames.emplace_back(m->instr[i].name, strnlen(m->instr[i].name, sizeof(m->instr[i].name)));
        // A slot without sample data is recorded as 0 whatever its samplen says, so a cleared
        // sample and a never used one look the same here.
        for (int s = 0; s < m->header.smpnum; s++)
            sampleLengths.push_back(m->smp[s].sample != nullptr ? m->smp[s].samplen : 0);
    }

    // True for a vector of no bytes as well. A test that means "cleared but still there" has to
    // compare the sizes too, as the pattern test does.
    static bool empty(const std::vector<zp_ubyte>& cells)
    {
        for (zp_ubyte b : cells)
            if (b != 0)
                return false;
        return true;
    }

    std::vector<int> orders;
    std::vector<std::vector<zp_ubyte>> patterns;
    std::vector<std::string> instrumentNames;
    std::vector<zp_uint32> sampleLengths;
};

struct ZapRig
{
    ZapRig()
    {
        if (path.empty())
            return;
        // The result is kept instead of asserted here because the fatal gtest assertions return
        // from their function and so cannot be used in a constructor. REQUIRE_SONG checks it in
        // the test body.
        loaded = rig.tracker->loadTypeFromFile(FileTypeSongAllModules, path.c_str());
        // The pattern of the second order position is the one shown.
        rig.tracker->setOrderListIndex(1);
    }

    ModuleEditor& doc() const { return *rig.tracker->moduleEditor; }

    // Opens the dialog by its menu button and presses one of its answers: 31002 Cancel, 31003 All,
    // 31004 Song, 31005 Pattern, 31006 Instr. A question that the answer brings up must have its
    // reply scripted before this call, because it is asked during the click.
    void zap(kw_int32 button)
    {
        rig.click(ContainerMainOptions, ButtonZap);
        ASSERT_NE(modalFrame(rig), nullptr);
        ASSERT_EQ(modalFrame(rig)->getID(), TrackerDialogID);
        rig.click(inFrame(modalFrame(rig), button));
        EXPECT_EQ(rig.screen.getModalControl(), nullptr) << "every answer closes the dialog";
    }

    // Found before the rig gives the process a private HOME, where the
    // corpus cache is not.
    std::string path = zapSong();
    // Members are initialised in the order of their declaration, so this one has to stay below
    // path.
    TrackerRig rig;
    // Stays false when there is no song; REQUIRE_SONG tests the path first, so that case is a skip
    // and not a failure.
    bool loaded = false;
};

// A macro and not a function, because the skip and the assertion have to return from the test
// itself. It ends without a semicolon, which the place of use supplies.
#define REQUIRE_SONG(z)                                                                                               \
    if ((z).path.empty())                                                                                             \
        GTEST_SKIP() << "no corpus";                                                                                  \
    ASSERT_TRUE((z).loaded) << (z).path

TEST(DialogZap, Layout)
{
    TrackerRig rig;
    rig.click(ContainerMainOptions, ButtonZap);
    KwMessageBoxContainer* frame = modalFrame(rig);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, rig.tracker->dialog->getMessageBoxContainer());
    // The bare number is checked here, where zap() compares with the named constant, so a changed
    // constant does not go unnoticed.
    EXPECT_EQ(frame->getID(), 0x12345678);
    EXPECT_STREQ(frame->getCaption().getStrBuffer(), "System request");
    const kw_int32 x = 15, y = 83;
    // The box of 290 by 74 is centred on a 320 by 240 screen: (320 - 290) / 2 = 15 and (240 - 74)
    // / 2 = 83.
    EXPECT_EQ(rectOf(frame), KwRect(x, y, x + 290, y + 74));
    // The four answers stand 70 apart, 60 wide with gaps of 10, and leave 10 free at both edges of
    // the box. Cancel sits alone in the row below, under the last of them.
    expectPlaces(frame, {{31003, x + 10, y + 35, 60, 11, "All"},
                         {31004, x + 80, y + 35, 60, 11, "Song"},
                         {31005, x + 150, y + 35, 60, 11, "Pattern"},
                         {31006, x + 220, y + 35, 60, 11, "Instr."},
                         {31002, x + 220, y + 54, 60, 11, "Cancel"}});
    // The question with the font's ellipsis, 25 characters centred.
    const KwControl* question = frame->getControls().get(0);
    EXPECT_EQ(staticTextOf(question), "Total devastation of the\xef");
    // At 8 pixels a character the text is 200 wide, so it starts 100 left of the box's middle: 15
    // + 145 - 100 = 60.
    EXPECT_EQ(question->getLocation(), KwPoint(x + 145 - 25 * 8 / 2, y + 20));

    // A second Zap press (after Cancel) builds a new dialog in the slot.
    rig.click(frame->getControlByID(31002));
    rig.click(ContainerMainOptions, ButtonZap);
    // The dialog is asked for again from the tracker; frame belongs to the first one and is not
    // used from here on.
    EXPECT_NE(rig.tracker->dialog, nullptr);
    EXPECT_EQ(rig.screen.getModalControl(), rig.tracker->dialog->getMessageBoxContainer());
}

TEST(DialogZap, PatternClearsOnlyTheShownPattern)
{
    ZapRig z;
    REQUIRE_SONG(z);
    const kw_int32 shown = z.doc().currentPatternIndex;
    // The editor has to show the pattern the document calls current, or the checks below would
    // look at the wrong one.
    ASSERT_EQ(z.rig.tracker->getPatternEditor()->getPattern(), &z.doc().getModule()->phead[shown]);
    const SongState before(z.doc());
    // A pattern that was blank from the start would pass the check after the zap without anything
    // having been cleared.
    ASSERT_FALSE(SongState::empty(before.patterns[static_cast<size_t>(shown)])) << "a pattern with notes";

    z.zap(31005);
    const SongState after(z.doc());
    EXPECT_TRUE(SongState::empty(after.patterns[static_cast<size_t>(shown)]));
    // The size comes from rows, channels and effects, so equal sizes mean the data was zeroed in
    // place with its dimensions kept.
    EXPECT_EQ(after.patterns[static_cast<size_t>(shown)].size(), before.patterns[static_cast<size_t>(shown)].size())
        << "the pattern keeps its rows";
    for (size_t p = 0; p < before.patterns.size(); p++) {
        if (p != static_cast<size_t>(shown)) {
            EXPECT_EQ(after.patterns[p], before.patterns[p]) << "pattern " << p;
        }
    }
    EXPECT_EQ(after.orders, before.orders);
    EXPECT_EQ(after.instrumentNames, before.instrumentNames);
    EXPECT_EQ(after.sampleLengths, before.sampleLengths);
}

TEST(DialogZap, SongClearsOrdersAndPatternsAndKeepsInstruments)
{
    ZapRig z;
    REQUIRE_SONG(z);
    const SongState before(z.doc());
    z.zap(31004);
    const SongState after(z.doc());
    // What is left is a single order position that plays pattern 0.
    EXPECT_EQ(after.orders, std::vector<int>{0});
    // Goes by the patterns present after the zap, so the test does not fix how many of them a
    // cleared song keeps.
    for (size_t p = 0; p < after.patterns.size(); p++)
        EXPECT_TRUE(SongState::empty(after.patterns[p])) << "pattern " << p;
    EXPECT_EQ(after.instrumentNames, before.instrumentNames);
    EXPECT_EQ(after.sampleLengths, before.sampleLengths);
    EXPECT_EQ(z.rig.tracker->listBoxOrders->getNumItems(), 1) << "the order list follows";
}

TEST(DialogZap, InstrumentsClearInstrumentsAndSamplesAndKeepTheSong)
{
    ZapRig z;
    REQUIRE_SONG(z);
    const SongState before(z.doc());
    z.zap(31006);
    const SongState after(z.doc());
    EXPECT_EQ(after.orders, before.orders);
    // Compared byte for byte, so the notes must come through untouched although the instruments
    // they play are gone.
    EXPECT_EQ(after.patterns, before.patterns);
    for (const std::string& name : after.instrumentNames)
        EXPECT_EQ(name, "");
    for (zp_uint32 length : after.sampleLengths)
        EXPECT_EQ(length, 0u);
    // Fatal, because the next line reads row 0 and needs it to exist.
    ASSERT_GT(z.rig.tracker->listBoxInstruments->getNumItems(), 0);
    EXPECT_STREQ(z.rig.tracker->listBoxInstruments->getItem(0)->getStrBuffer(), "") << "the list follows";
}

// "All" asks about unsaved changes first: Cancel keeps the song, No lets it
// go; an unchanged song is replaced without a question.
TEST(DialogZap, AllOffersToSaveAChangedSongFirst)
{
    struct Case
    {
        const char* name;
        bool changed;
        // The ID of the button to press in the save question.
        kw_int32 answer; // 0: no question expected
        bool zapped;
    } const cases[] = {{"changed, Cancel", true, KwDialogBase::ButtonCancel, false},
                       {"changed, No", true, KwDialogBase::ButtonNo, true},
                       {"unchanged", false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, since a zap leaves nothing of the song for the next one.
        ZapRig z;
        REQUIRE_SONG(z);
        // Set in both directions, so the case does not depend on the flag that loading left
        // behind.
        z.doc().setChanged(c.changed);
        const SongState before(z.doc());
        PanelScript panels;
        if (c.answer != 0)
            panels.press(c.answer);
        z.zap(31003);
        EXPECT_EQ(panels.unexpected, 0);
        // Tells whether the question was asked at all: once for a changed song, not at all for an
        // unchanged one.
        ASSERT_EQ(panels.seen.size(), c.answer != 0 ? 1u : 0u);
        if (c.answer != 0) {
            EXPECT_EQ(panels.seen[0].lines, std::vector<std::string>{"Save current changes?"});
        }
        const SongState after(z.doc());
        if (c.zapped) {
            EXPECT_EQ(after.orders, std::vector<int>{0});
            for (const std::string& name : after.instrumentNames)
                EXPECT_EQ(name, "");
            for (size_t p = 0; p < after.patterns.size(); p++)
                EXPECT_TRUE(SongState::empty(after.patterns[p])) << "pattern " << p;
        } else {
            EXPECT_EQ(after.orders, before.orders);
            EXPECT_EQ(after.patterns, before.patterns);
            EXPECT_EQ(after.instrumentNames, before.instrumentNames);
            EXPECT_EQ(after.sampleLengths, before.sampleLengths);
            // Cancel must not pass for a save: the song still counts as changed and the next zap
            // has to ask again.
            EXPECT_TRUE(z.doc().hasChanged());
        }
    }
}

// Zap, All as the user meets it on a song whose tempo was raised on the Song
// page (dragonf.mod, BPM "+" twice and Spd "+"), "Save current changes?"
// answered No: the new song has a new song's tempo on the Song page, in the
// player, in the module after a play and a stop, and in an XM saved from it.
TEST(DialogZap, AllGivesANewSongsTempo)
{
    const std::string file = testdataDir() + "/modules/stk/dragonf.mod";
    if (!std::ifstream(file).good())
        GTEST_SKIP() << "no test data";
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    ASSERT_TRUE(t.loadTypeFromFile(FileTypeSongAllModules, file.c_str()));
    rig.click(rig.control(ButtonPageSong));
    rig.click(rig.control(ButtonBPMPlus));
    rig.click(rig.control(ButtonBPMPlus));
    rig.click(rig.control(ButtonSpeedPlus));
    // The same pointer is read after the zap, so the test relies on the zap refilling this module
    // object and not putting another in its place.
    const XModule* m = t.moduleEditor->getModule();
    ASSERT_EQ(m->header.bpm, 127);
    // In the header, tempo is the value behind the Spd buttons and bpm the one behind the BPM
    // buttons.
    ASSERT_EQ(m->header.tempo, 7);

    rig.click(rig.control(ButtonPageMain));
    PanelScript panels;
    panels.press(KwDialogBase::ButtonNo);
    rig.click(ContainerMainOptions, ButtonZap);
    ASSERT_NE(modalFrame(rig), nullptr);
    rig.click(inFrame(modalFrame(rig), 31003));
    EXPECT_EQ(panels.unexpected, 0);
    ASSERT_EQ(panels.seen.size(), 1u);
    ASSERT_EQ(m->header.ordnum, 1) << "a new song";

    // Compares the module, the player and the labels on the Song page, which could each keep an
    // old value on their own. It ends on the main page, where the clicks that follow are made.
    const auto expectNewSongsTempo = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(m->header.bpm, 125);
        EXPECT_EQ(m->header.tempo, 6);
        kw_int32 bpm = 0, speed = 0;
        t.playerController->getSpeed(bpm, speed);
        EXPECT_EQ(bpm, 125);
        EXPECT_EQ(speed, 6);
        rig.click(rig.control(ButtonPageSong));
        EXPECT_EQ(staticTextOf(rig.control(ContainerSpeed, TextBPM)), "125");
        EXPECT_EQ(staticTextOf(rig.control(ContainerSpeed, TextSpeed)), "06");
        rig.click(rig.control(ButtonPageMain));
    };
    expectNewSongsTempo("after the zap");
    // A player still holding the old 127 and 7 would bring them back at this point.
    rig.click(ContainerMainOptions, ButtonPlaySong);
    rig.click(ContainerMainOptions, ButtonStop);
    expectNewSongsTempo("after a play and a stop");

    TempFile xm(".xm");
    ASSERT_TRUE(t.moduleEditor->saveSong(xm.path(), ModuleEditor::ModSaveTypeXM));
    const std::vector<unsigned char> bytes = xm.read();
    // Makes sure that bytes 76 to 79, read below, are there.
    ASSERT_GT(bytes.size(), 80u);
    // The XM header stores these as 16-bit numbers with the low byte first, so speed 6 is the
    // bytes 6 and 0. The shift binds tighter than the bitwise or, hence no brackets.
    EXPECT_EQ(bytes[76] | bytes[77] << 8, 6) << "the XM's speed";
    EXPECT_EQ(bytes[78] | bytes[79] << 8, 125) << "the XM's BPM";
}

TEST(DialogZap, CancelChangesNothing)
{
    ZapRig z;
    REQUIRE_SONG(z);
    const SongState before(z.doc());
    z.zap(31002);
    const SongState after(z.doc());
    EXPECT_EQ(after.orders, before.orders);
    EXPECT_EQ(after.patterns, before.patterns);
    EXPECT_EQ(after.instrumentNames, before.instrumentNames);
    EXPECT_EQ(after.sampleLengths, before.sampleLengths);
    // Opening the dialog and leaving it must not mark the freshly loaded song as changed.
    EXPECT_FALSE(z.doc().hasChanged());

    // Escape answers Cancel too.
    z.rig.click(ContainerMainOptions, ButtonZap);
    pressKey(z.rig.input, VK_ESCAPE);
    EXPECT_EQ(z.rig.screen.getModalControl(), nullptr);
    EXPECT_EQ(SongState(z.doc()).patterns, before.patterns);
}

// The second responder of the family clears the instrument selected on the
// main screen and leaves the others.
TEST(ZapInstrumentHandler, ClearsTheCurrentInstrument)
{
    ZapRig z;
    REQUIRE_SONG(z);
    const SongState before(z.doc());
    // The instrument to be cleared is the second, and its neighbours on both sides are compared
    // afterwards.
    ASSERT_GE(before.instrumentNames.size(), 3u);
    // The list counts from 0 and selectInstrument from 1, so row 1 and instrument 2 are the same
    // instrument; both must agree before the handler runs.
    z.rig.tracker->listBoxInstruments->setSelectedIndex(1, false, true);
    z.rig.tracker->selectInstrument(2);
    const zp_sint32 sample = z.doc().getInstrumentInfo(1)->usedSamples[0];
    ASSERT_NE(z.doc().getModule()->smp[sample].sample, nullptr);
    // An undo step of the instrument's sample, which the zap makes stale.
    SampleEditor* editor = z.rig.tracker->getSampleEditor();
    // If the editor held another sample, the cut below would leave its undo step there and prove
    // nothing.
    ASSERT_EQ(editor->getSample(), &z.doc().getModule()->smp[sample]);
    editor->selectAll();
    editor->cut();
    ASSERT_TRUE(editor->canUndo());
    ZapInstrumentHandler handler(*z.rig.tracker);
    // Called directly, without a dialog and with a null sender: the handler finds its instrument
    // through the tracker alone.
    EXPECT_EQ(handler.ActionOkay(nullptr), 0);
    const SongState after(z.doc());
    EXPECT_EQ(after.instrumentNames[1], "");
    // Looked up by index in the live module, since the data pointer seen before the zap no longer
    // counts.
    EXPECT_EQ(z.doc().getModule()->smp[sample].sample, nullptr);
    EXPECT_EQ(after.instrumentNames[0], before.instrumentNames[0]);
    EXPECT_EQ(after.instrumentNames[2], before.instrumentNames[2]);
    EXPECT_EQ(after.patterns, before.patterns);
    EXPECT_STREQ(z.rig.tracker->listBoxInstruments->getItem(1)->getStrBuffer(), "") << "the list follows";
    EXPECT_FALSE(editor->canUndo()) << "no step puts the old sample back";
}

} // namespace
