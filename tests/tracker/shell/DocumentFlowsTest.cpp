// The flows that change the document, as the user meets them: what the
// samples and instruments sections, the lists and the pattern editor show
// afterwards, which undo steps are left, and a song named on the command
// line that cannot be loaded.

#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/SectionInstruments.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "disk/SectionOptimize.h"
#include "disk/SectionHDRecorder.h"
#include "playback/PlayerController.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "shell/TrackerControlIDs.h"
#include "views/ScopesControl.h"
#include "shell/dialogs/DialogChannelSelector.h"
#include "shell/dialogs/DialogZap.h"
#include "support/FileFixtures.h"
#include "support/PanelScript.h"
#include "support/TrackerInTree.h"
#include "support/XMBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

typedef SectionSamples SS;
typedef SectionInstruments SI;

// Fixture for tests that drive the tracker through its own controls. The helpers look controls and
// samples up at the moment of the call and keep no pointers, because many tests replace the rig
// for each case. A pointer taken from t() or doc() before such a reset must not be used after it.
class DocumentFlows : public TrackerInTree
{
protected:

    // Takes a slot counted within the instrument and turns it into the module-wide sample index
    // through usedSamples. The mapping is read on each call, so after a load, a copy or a zap the
    // caller gets the sample that the slot refers to now.
    TXMSample& sampleOf(kw_int32 instrument, kw_int32 slot)
    {
        return doc().getModule()->smp[doc().getInstrumentInfo(instrument)->usedSamples[slot]];
    }

    // The first instrument's first sample: 4000 frames of 8-bit data with a
    // forward loop.
    void giveFirstSampleA8BitLoop()
    {
        // Writes straight into the module instead of going through the editor, so no undo step is
        // asked for and no view hears of it. The two calls at the end make up for that.
        XModule& module = *doc().getModule();
        TXMSample& s = sampleOf(0, 0);
        s.sample = module.allocSampleMem(4000);
        s.samplen = 4000;
        // A sawtooth of 50 frames that climbs in steps of 4 from -100 to 96, so each value fits a
        // signed 8-bit frame. The picture it gives is neither flat nor like that of the files
        // loaded over it later.
        for (zp_uint32 i = 0; i < s.samplen; i++)
            s.setSampleValue(i, static_cast<zp_sint32>((i % 50) * 4 - 100));
        // Forward loop on 8-bit data. The loop covers frames 1000 up to 3000 and so ends inside
        // the 4000 frames. The loop type, the repeat and the bit depth all differ from what a
        // loaded test file must show.
        s.type = 1;
        s.loopstart = 1000;
        s.looplen = 2000;
        module.postProcessSamples(false);
        // The sample changed without the tracker's knowledge, so the sample editor and the
        // instrument section are refreshed by hand. Tests can then check that the old state is on
        // screen before they replace it.
        t().updateSampleEditorAndInstrumentSection(false);
    }

    // The page's own button (the main menu or the lower page shown).
    void openSamples() { rig->click(rig->control(ButtonSampleEditor)); }
    void openInstruments() { rig->click(rig->control(ButtonInstrumentEditor)); }

    // The lookup starts at the section's own container, so an id is resolved among that section's
    // controls. The text, choice and button helpers below cast the result without a check: the id
    // must exist there and be of the matching control type.
    KwControl* inSamples(kw_int32 id) { return t().sectionSamples->getSectionContainer()->getControlByID(id); }
    KwControl* inInstruments(kw_int32 id) { return t().sectionInstruments->getSectionContainer()->getControlByID(id); }
    std::string samplesText(kw_int32 id) { return static_cast<KwStaticText*>(inSamples(id))->getText().getStrBuffer(); }
    std::string instrumentsText(kw_int32 id)
    {
        return static_cast<KwStaticText*>(inInstruments(id))->getText().getStrBuffer();
    }
    // The radio group's choice as an index: for the bit depth 0 stands for 8-bit and 1 for 16-bit,
    // and for the loop type 0 is no loop.
    kw_int32 choice(kw_int32 id) { return static_cast<KwRadioGroup*>(inSamples(id))->getChoice(); }
    bool clickable(kw_int32 id) { return static_cast<KwButton*>(inSamples(id))->isClickable(); }

    void clickRow(KwListBox* list, kw_int32 row) { rig->clickRow(list, row); }

    void drop(const std::string& file) { rig->drop(file); }

    // The Return the platform sends after the file named on the command line.
    void platformReturn()
    {
        // Raised on the screen directly, with neither scan code nor character. A Return pressed by
        // the user goes through rig->input with scan code 28, and the command line test depends on
        // the two being told apart.
        KwEvent key = keyEvent(evKeyPress, VK_RETURN, 0, 0);
        rig->screen.raiseEvent(&key);
    }

    std::string boxLine() { return rig->boxLine(); }

    KwControl* dialogButton(kw_int32 id) { return t().dialog->getMessageBoxContainer()->getControlByID(id); }

    // Ctrl+key, focus where it is.
    void ctrlKey(kw_uint16 keyCode, kw_uint16 scanCode)
    {
        // The modifier is global to the key handling, so it is cleared right after the key. Left
        // set, it would turn the notes and names typed later in the test into shortcuts.
        setKeyModifier(ModCtrl);
        rig->input.key(keyCode, scanCode, 0);
        clearKeyModifier(ModCtrl);
    }

    // Ctrl+Z on the pattern grid.
    void undoInTheGrid()
    {
        // Ctrl+Z acts on the focused control, and the waveform has an undo of its own. Without
        // this line the key could reach whatever control was clicked last.
        rig->screen.setFocus(t().patternEditorControl, false);
        ctrlKey('Z', 44);
    }

    // A song of these patterns, played in their order, with one instrument,
    // opened as the user does.
    void openSongOf(const std::string& name, const std::vector<XMPatternDesc>& patterns)
    {
        // The asserts below leave only this helper when they fail, and the calling test runs on. A
        // failed load therefore tends to be followed by further failures in the caller; the first
        // message is the one to read.
        XMSong song;
        song.songLength = static_cast<uint16_t>(patterns.size());
        for (size_t i = 0; i < patterns.size(); i++) {
            // Position i plays pattern i, so two patterns give the order list 0, 1. The tests rely
            // on this when they expect the cursor to move from pattern 0 into pattern 1.
            song.orders[i] = static_cast<uint8_t>(i);
            song.patterns.push_back(patterns[i]);
        }
        XMInstrumentDesc ins;
        ins.name = "One";
        song.instruments.push_back(ins);
        ASSERT_TRUE(putFile(path(name), buildXM(song)));
        drop(path(name));
        ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    }

    // Reads back what was really drawn in the control's rectangle, row by row from the top left.
    // The location is used as a device coordinate without any conversion, so the control has to be
    // placed in screen coordinates.
    std::vector<KwColor> pixels(const KwControl* c)
    {
        std::vector<KwColor> colors;
        for (kw_int32 y = c->getLocation().y; y < c->getLocation().y + c->getSize().height; y++)
            for (kw_int32 x = c->getLocation().x; x < c->getLocation().x + c->getSize().width; x++)
                colors.push_back(rig->device.getPixel(x, y));
        return colors;
    }

};

// Compares the three colour channels one pixel at a time. Pictures of different size count as
// different, which also keeps the loop within both vectors.
bool sameColors(const std::vector<KwColor>& a, const std::vector<KwColor>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b)
            return false;
    return true;
}

// --- A loaded sample or instrument is shown at once ---------------------------------

TEST_F(DocumentFlows, TheSamplesSectionShowsALoadedSampleAtOnce)
{
    // The ways a sample gets in. Each route ends in a different part of the shell, yet the section
    // must look the same afterwards, so one set of checks serves them all.
    enum Route
    {
        LoadButton,
        ChannelChooser,
        Drop
    };
    // Slot 0 holds the looped 8-bit sample and any other slot is empty. Loading into both kinds
    // shows that the section switches its tools on for a new sample as well as replacing the
    // figures of an old one.
    const struct
    {
        const char* what;
        Route route;
        kw_int32 slot;
    } cases[] = {{"Load, over the looped 8-bit sample", LoadButton, 0},
                 {"Load, into an empty slot", LoadButton, 3},
                 {"stereo file, second channel chosen", ChannelChooser, 0},
                 {"stereo file into an empty slot, mixed", ChannelChooser, 5},
                 {"dropped on the window", Drop, 0}};
    writeWav(path("mono.wav"), 1, 300);
    // Both files have 300 frames. Choosing one channel of the stereo file or mixing the two still
    // leaves 300 frames, so the expected length is the same for all cases.
    writeWav(path("stereo.wav"), 2, 300);
    for (const auto& c : cases) {
        // A new tracker for each case, so that a sample loaded by the case before cannot make the
        // next one pass.
        rig.reset(new TrackerRig());
        giveFirstSampleA8BitLoop();
        openSamples();
        clickRow(t().listBoxSamples, c.slot);
        const bool empty = c.slot != 0;
        // Lengths are shown as eight hexadecimal digits: 4000 frames read 00000FA0. These asserts
        // fix the old state, which differs from the expected one, so a section that was not
        // refreshed cannot pass the checks further down.
        ASSERT_EQ(samplesText(SS::TextLength), empty ? "00000000" : "00000FA0") << c.what;
        ASSERT_EQ(choice(SS::RadioBitDepth), 0) << c.what;
        ASSERT_EQ(clickable(SS::ButtonPlayWave), !empty) << c.what;
        // Taken after the row is chosen and before the load. A difference found later then comes
        // from the load and not from the change of slot.
        const std::vector<KwColor> before = pixels(t().sectionSamples->getSampleEditorControl(false));

        // The answers are queued before the click, because the file panel opens and is answered
        // while the click is being handled. A panel that nobody queued an answer for is counted in
        // unexpected; the drop route queues none and so must open none.
        PanelScript panels;
        switch (c.route) {
        case LoadButton:
            panels.choose(root, "mono.wav");
            rig->click(inSamples(SS::ButtonLoad));
            break;
        case ChannelChooser:
            panels.choose(root, "stereo.wav");
            rig->click(inSamples(SS::ButtonLoad));
            ASSERT_NE(t().dialog, nullptr) << c.what;
            if (empty) {
                rig->click(dialogButton(DialogChannelSelector::ButtonMix));
            } else {
                // Rows count from 0, so row 1 is the second channel. The empty slot takes the
                // other way out of the dialog, the mix button, which closes it without a row being
                // chosen.
                clickRow(static_cast<DialogChannelSelector*>(t().dialog)->getListBox(), 1);
                rig->click(dialogButton(KwDialogBase::ButtonOkay));
            }
            break;
        case Drop: drop(path("mono.wav")); break;
        }
        ASSERT_EQ(rig->screen.getModalControl(), nullptr) << c.what;
        EXPECT_EQ(panels.unexpected, 0) << c.what;

        EXPECT_EQ(sampleOf(0, c.slot).samplen, 300u) << c.what;
        // 300 frames are 0x12C. The section's text is checked apart from the document's own length
        // above, since the document can be right while the section still shows the old sample.
        EXPECT_EQ(samplesText(SS::TextLength), "0000012C") << c.what << ": the length";
        EXPECT_EQ(choice(SS::RadioBitDepth), 1) << c.what << ": 16-bit";
        EXPECT_EQ(choice(SS::RadioLoopType), 0) << c.what << ": no loop";
        EXPECT_EQ(samplesText(SS::TextRepeat), "00000000") << c.what;
        for (kw_int32 id : {SS::ButtonPlayWave, SS::ButtonShowAll, SS::ButtonVolume, SS::ButtonSave})
            EXPECT_TRUE(clickable(id)) << c.what << ": tool " << id;
        // Loading leaves no step to take back, also where it replaced a sample that had data.
        EXPECT_FALSE(clickable(SS::ButtonUndo)) << c.what;
        EXPECT_FALSE(sameColors(before, pixels(t().sectionSamples->getSampleEditorControl(false))))
            << c.what << ": the waveform is drawn anew";
    }
    dumpFrame(rig->device, "DocumentFlows.SampleLoaded");
}

// An XI of one instrument whose volume envelope is on, its sample at volume
// 0x30, with fade-out 0x200.
void writeEnvelopedInstrument(const std::string& file, const std::string& scratch)
{
    // The instrument file is made in two stages: a song is built byte by byte and written to
    // scratch, then the real editor opens it and saves its first instrument. The XI thus comes
    // from the program's own writer, and scratch is left behind as a by-product.
    XMSong s;
    s.patterns.push_back({});
    s.patterns[0].rows = 4;
    // One byte for each of the 4 rows by 4 channels. In a packed XM pattern 0x80 is a cell with no
    // fields following, so the pattern is empty.
    s.patterns[0].packed = Bytes(4 * 4, 0x80);
    XMInstrumentDesc ins;
    ins.name = "Enveloped";
    // Pairs of position and value: (0, 64), (16, 32) and (32, 0). The six words make the three
    // points set as volPoints, and the test later finds that count in the envelope editor.
    const uint16_t volume[] = {0, 64, 16, 32, 32, 0};
    std::memcpy(ins.volEnv, volume, sizeof volume);
    ins.volPoints = 3;
    ins.volType = 1;
    ins.fadeout = 0x200;
    XMSampleDesc smp;
    smp.length = 64;
    smp.volume = 0x30;
    smp.data = Bytes(64, 5);
    smp.name = "Enveloped smp";
    ins.samples.push_back(smp);
    s.instruments.push_back(ins);
    ASSERT_TRUE(putFile(scratch, buildXM(s)));
    ModuleEditor song;
    ASSERT_TRUE(song.openSong(scratch.c_str()));
    ASSERT_TRUE(song.saveInstrument(file.c_str(), 0));
}

TEST_F(DocumentFlows, TheInstrumentsSectionShowsALoadedInstrumentAtOnce)
{
    writeEnvelopedInstrument(path("enveloped.xi"), path("scratch.xm"));
    for (const bool dropped : {false, true}) {
        rig.reset(new TrackerRig());
        openInstruments();
        // Fetched after the reset, since it belongs to the rig just made. It is then kept across
        // the load on purpose: the same box must change its state.
        KwCheckBox* on = static_cast<KwCheckBox*>(inInstruments(SI::CheckBoxEnvelope));
        ASSERT_FALSE(on->isChecked());
        // The field is hexadecimal, so 40 is full volume 64 and the file's 0x30 will read 30.
        // Volume, fade-out and the envelope switch all start at values other than those in the
        // file, so each check after the load proves a refresh.
        ASSERT_EQ(instrumentsText(SI::TextVolume), "40");
        ASSERT_NE(instrumentsText(SI::TextFadeout), "200");

        PanelScript panels;
        if (dropped) {
            drop(path("enveloped.xi"));
        } else {
            panels.choose(root, "enveloped.xi");
            rig->click(inInstruments(SI::ButtonLoad));
        }
        ASSERT_EQ(rig->screen.getModalControl(), nullptr);
        EXPECT_TRUE(on->isChecked()) << (dropped ? "dropped" : "Load");
        EXPECT_EQ(instrumentsText(SI::TextVolume), "30");
        EXPECT_EQ(instrumentsText(SI::TextFadeout), "200");
        ASSERT_NE(t().getEnvelopeEditor()->getEnvelope(), nullptr);
        EXPECT_EQ(t().getEnvelopeEditor()->getEnvelope()->num, 3);
        // Loading an instrument renames two rows, one in each list. The sample list has to follow
        // although the load was asked for in the instruments section.
        EXPECT_STREQ(t().listBoxInstruments->getItem(0)->getStrBuffer(), "Enveloped");
        EXPECT_STREQ(t().listBoxSamples->getItem(0)->getStrBuffer(), "Enveloped smp");
    }
    dumpFrame(rig->device, "DocumentFlows.InstrumentLoaded");
}

// A press on the envelope's "On" taken off the box before the release does
// nothing: the box must not show a state the envelope does not have.
TEST_F(DocumentFlows, TheEnvelopeSwitchShowsWhatTheEnvelopeIs)
{
    writeEnvelopedInstrument(path("enveloped.xi"), path("scratch.xm"));
    drop(path("enveloped.xi"));
    openInstruments();
    KwCheckBox* on = static_cast<KwCheckBox*>(inInstruments(SI::CheckBoxEnvelope));
    EnvelopeEditor* envelope = t().getEnvelopeEditor();
    ASSERT_TRUE(on->isChecked());
    ASSERT_TRUE(envelope->isEnvelopeEnabled());

    const KwPoint at = TrackerRig::centreOf(on);
    rig->input.leftDown(at.x, at.y);
    // The release must land outside the check box for the press to be given up, so the pointer
    // moves 60 to the right and 40 down from its centre before the button goes up.
    rig->input.move(at.x + 60, at.y + 40);
    rig->input.leftUp(at.x + 60, at.y + 40);
    EXPECT_TRUE(on->isChecked()) << "the box shows the envelope as it is";
    EXPECT_TRUE(envelope->isEnvelopeEnabled());

    // The counterpart to the abandoned press: a whole click turns the envelope off, and box and
    // envelope agree again. Without it a box that ignored the mouse altogether would pass.
    rig->click(on);
    EXPECT_FALSE(on->isChecked());
    EXPECT_FALSE(envelope->isEnvelopeEnabled()) << "a click still switches it";
}

// --- The instrument list's "+" and "-" ------------------------------------------------

// A song whose instruments all carry a name, so that the writer keeps them.
void writeSongOfNamedInstruments(const std::string& file, int instruments)
{
    ModuleEditor song;
    song.createNewSong(4);
    song.getPattern(0, false);
    // Starts at the count the new song already has and adds what is lacking. If the song begins
    // with as many as asked for or more, nothing is allocated.
    for (int i = song.getModule()->header.insnum; i < instruments; i++)
        song.allocateInstrument();
    // Names count from 1 while indexes count from 0: index 1 is called "Ins 2". The quick chooser
    // test compares these names. 22 is the length of a name field in an XM file.
    for (int i = 0; i < instruments; i++)
        song.setInstrumentName(i, ("Ins " + std::to_string(i + 1)).c_str(), 22);
    ASSERT_TRUE(song.saveSong(file.c_str(), ModuleEditor::ModSaveTypeXM));
}

TEST_F(DocumentFlows, WhenTheSelectedInstrumentGoesNotesGetTheOneTheListMovesTo)
{
    enum Flow
    {
        MinusButton,
        ChooserMinus,
        ZapInstruments,
        ZapAll
    };
    // The column left is the number of instruments that remain and, counted from 1, also the
    // instrument that notes must get. With 128 instruments row 127 is chosen; after the removal
    // 127 remain, the list stands on row 126 and the notes carry 127.
    const struct
    {
        const char* what;
        Flow flow;
        int instruments, left;
    } cases[] = {{"the list's -", MinusButton, 128, 127},
                 {"the copy chooser's source -", ChooserMinus, 128, 127},
                 {"Zap Instr. of a song of 130", ZapInstruments, 130, 128},
                 {"Zap All of a song of 130", ZapAll, 130, 128}};
    for (const auto& c : cases) {
        const std::string song = path(std::string("song") + std::to_string(c.instruments) + ".xm");
        writeSongOfNamedInstruments(song, c.instruments);
        rig.reset(new TrackerRig());
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, song.c_str())) << c.what;
        KwListBox* list = t().listBoxInstruments;
        rig->click(rig->control(ButtonPageInstruments));
        clickRow(list, c.instruments - 1);
        // The pattern editor counts instruments from 1, with the list and the document counting
        // from 0. The assert makes sure that the last instrument is chosen, since only then does
        // the flow take the selected one away.
        ASSERT_EQ(t().getPatternEditor()->getCurrentInstrument(), c.instruments) << c.what;

        switch (c.flow) {
        case MinusButton: rig->click(ContainerInstrumentLists, ButtonInstrumentRemove); break;
        case ChooserMinus:
            openInstruments();
            rig->click(inInstruments(SI::ButtonCopy));
            ASSERT_NE(rig->screen.getModalControl(), nullptr) << c.what;
            // The chooser's minus takes effect at once, so leaving by Cancel on the next line does
            // not bring the instrument back. The container is asked for anew each time instead of
            // being kept across the click.
            rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())->getControlByID(ButtonChooserSourceRemove));
            rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())->getControlByID(KwDialogBase::ButtonCancel));
            rig->click(inInstruments(SI::ButtonExit));
            break;
        case ZapInstruments:
        case ZapAll:
            // The Zap button sits among the main page's options, and the instruments page is still
            // shown from the selection above. The page has to be switched before the button can be
            // clicked.
            rig->click(rig->control(ButtonPageMain));
            rig->click(ContainerMainOptions, ButtonZap);
            ASSERT_NE(t().dialog, nullptr) << c.what;
            rig->click(dialogButton(c.flow == ZapAll ? DialogZap::ButtonAll : DialogZap::ButtonInstruments));
            break;
        }
        ASSERT_EQ(rig->screen.getModalControl(), nullptr) << c.what;
        EXPECT_EQ(doc().getModule()->header.insnum, c.left) << c.what;
        EXPECT_EQ(list->getSelectedIndex(), c.left - 1) << c.what;
        EXPECT_EQ(doc().currentInstrumentIndex, c.left - 1) << c.what;
        EXPECT_EQ(t().getPatternEditor()->getCurrentInstrument(), c.left) << c.what << ": an instrument that exists";

        // Space to edit, then a note key.
        rig->input.key(VK_SPACE, 57, ' ');
        // Without the focus on the pattern grid the next key would be typed into another control,
        // and the missing note would look like a fault of the instrument number.
        ASSERT_EQ(rig->screen.getFocusedControl(), t().patternEditorControl) << c.what;
        rig->input.key('Q', 16, 'q');
        const TXMPattern& pattern = doc().getModule()->phead[doc().currentPatternIndex];
        ASSERT_NE(pattern.patdata, nullptr) << c.what;
        // The first two bytes of the pattern are note and instrument of row 0, channel 0, where
        // the cursor of a new tracker stands. The note is checked first, so that a key that wrote
        // nothing is reported as such.
        EXPECT_NE(pattern.patdata[0], 0) << c.what << ": a note was written";
        EXPECT_EQ(pattern.patdata[1], c.left) << c.what << ": with the instrument the list shows";
    }
}

TEST_F(DocumentFlows, ANewInstrumentIsListedAndTheSectionKeepsShowingTheSelectedOne)
{
    // Read from the document, so the test does not depend on how many instruments a new song
    // starts with.
    const kw_int32 count = doc().getModule()->header.insnum;
    openInstruments();
    clickRow(t().listBoxInstruments, 2);
    rig->click(ContainerInstrumentLists, ButtonInstrumentAdd);
    EXPECT_EQ(doc().getModule()->header.insnum, count + 1);
    EXPECT_EQ(t().listBoxInstruments->getNumItems(), count + 1);
    // The selection stays on row 2, which the pattern editor calls instrument 3. The new
    // instrument is appended to the list but not chosen.
    EXPECT_EQ(t().listBoxInstruments->getSelectedIndex(), 2);
    EXPECT_EQ(t().getPatternEditor()->getCurrentInstrument(), 3);
    EXPECT_EQ(instrumentsText(SI::TextVolume), "40");
}

TEST_F(DocumentFlows, ALoadedSongBringsEverySectionBackToItsFirstInstrument)
{
    writeSongOfNamedInstruments(path("named.xm"), 8);
    rig->click(rig->control(ButtonPageInstruments));
    clickRow(t().listBoxInstruments, 5);
    // The page shows one list at a time.
    rig->click(ContainerInstrumentLists, ButtonListsFlip);
    clickRow(t().listBoxSamples, 3);
    // The transpose and recorder sections keep an instrument index of their own. These asserts
    // show that both followed the click to row 5; otherwise the zeros expected after the load
    // would prove nothing.
    ASSERT_EQ(t().sectionTranspose->getSingleInstrument(), 5);
    ASSERT_EQ(t().sectionHDRecorder->getInsIndex(), 5);

    drop(path("named.xm"));
    ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_EQ(t().listBoxInstruments->getSelectedIndex(), 0);
    EXPECT_EQ(t().listBoxSamples->getSelectedIndex(), 0);
    // The first instrument is 1 here and 0 in the other checks, because the pattern editor counts
    // from 1.
    EXPECT_EQ(t().getPatternEditor()->getCurrentInstrument(), 1);
    EXPECT_EQ(t().sectionTranspose->getSingleInstrument(), 0) << "the transpose section's instrument";
    EXPECT_EQ(t().sectionHDRecorder->getInsIndex(), 0) << "the slot the recorder renders into";
}

// --- A tab switch -------------------------------------------------------------------

TEST_F(DocumentFlows, AfterATabSwitchEveryViewShowsTheDocumentsOwnState)
{
    // The document as its tab left it: three positions, the last playing
    // pattern 2, six channels, instrument 5 and sample 2 chosen, the cursor
    // on channel 3, row 5, and channel 2 muted in its player.
    doc().increaseSongLength();
    doc().increaseSongLength();
    // Raises the pattern at the last position from 0 to 1 and then to 2. The calls go to the
    // document and not through the order list buttons, so the controls keep showing the old state
    // until the update below.
    doc().increaseOrderPosition(2);
    doc().increaseOrderPosition(2);
    doc().setNumChannels(6);
    doc().currentOrderIndex = 2;
    doc().currentPatternIndex = doc().getOrderPosition(2);
    doc().currentInstrumentIndex = 4;
    doc().currentSampleIndex = 2;
    // Element 0 is the channel and element 1 the row, as the cursor checks below read them back.
    doc().currentCursorPosition[0] = 3;
    doc().currentCursorPosition[1] = 5;
    doc().currentCursorPosition[2] = 0;
    // The mute is set in the player alone. The tracker and the pattern editor control each keep an
    // array of their own, and the update has to carry it into both; channel 1 is checked too, so
    // that muting everything would not pass.
    t().playerController->muteChannel(2, true);

    t().updateAfterTabSwitch();
    EXPECT_EQ(t().listBoxOrders->getNumItems(), 3);
    EXPECT_EQ(t().getOrderListBoxIndex(), 2);
    EXPECT_EQ(t().getPatternEditor()->getPattern(), &doc().getModule()->phead[2]);
    EXPECT_EQ(t().listBoxInstruments->getSelectedIndex(), 4);
    EXPECT_EQ(t().listBoxSamples->getSelectedIndex(), 2);
    EXPECT_EQ(t().getPatternEditor()->getCursor().channel, 3);
    EXPECT_EQ(t().getPatternEditor()->getCursor().row, 5);
    EXPECT_EQ(t().scopesControl->getNumChannels(), 6);
    EXPECT_EQ(t().muteChannels[2], 1);
    EXPECT_EQ(t().patternEditorControl->muteChannels[2], 1);
    EXPECT_EQ(t().muteChannels[1], 0);
    EXPECT_EQ(static_cast<KwStaticText*>(rig->control(ContainerOrderList, TextSongLength))->getText(), "03");
}

// --- Undo does not reach into another song ------------------------------------------

// A song whose first instrument holds a sample of `frames` frames and whose
// second one a sample of 600.
void writeSongWithSample(const std::string& file, const std::string& wav, int frames)
{
    ModuleEditor song;
    song.createNewSong(4);
    song.getPattern(0, false);
    // The same WAV path is written twice. That works because the first load is finished before the
    // file is overwritten: instrument 0 keeps the given number of frames and instrument 1 gets
    // 600.
    writeWav(wav, 1, frames);
    ASSERT_TRUE(song.loadSample(wav.c_str(), 0, 0, 0));
    writeWav(wav, 1, 600);
    ASSERT_TRUE(song.loadSample(wav.c_str(), 1, 0, 0));
    ASSERT_TRUE(song.saveSong(file.c_str(), ModuleEditor::ModSaveTypeXM));
}

TEST_F(DocumentFlows, UndoNeverPutsBackASampleThatWasReplaced)
{
    writeSongWithSample(path("a.xm"), path("a.wav"), 800);
    writeSongWithSample(path("b.xm"), path("b.wav"), 500);
    writeWav(path("c.wav"), 1, 300);
    enum Flow
    {
        LoadSong,
        ZapAll,
        LoadSample,
        CopyInstrument
    };
    // The cleared sample had 800 frames, a length that none of the cases expects. Whatever brings
    // the old sample back therefore shows up as a wrong length: 800 instead of 500, 0, 300 or 600.
    const struct
    {
        const char* what;
        Flow flow;
        zp_uint32 length; // of the first sample afterwards
    } cases[] = {{"b.xm loaded, No to saving", LoadSong, 500},
                 {"Zap All, No to saving", ZapAll, 0},
                 {"a WAV loaded over it", LoadSample, 300},
                 {"instrument 2 copied over it", CopyInstrument, 600}};
    for (const auto& c : cases) {
        rig.reset(new TrackerRig());
        ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("a.xm").c_str()));
        openSamples();
        // Clearing leaves an undo step that holds the 800 frames and marks the song as changed.
        // The second effect is why loading or zapping then asks about saving.
        rig->click(inSamples(SS::ButtonClear));
        ASSERT_EQ(sampleOf(0, 0).samplen, 0u) << c.what;
        ASSERT_TRUE(clickable(SS::ButtonUndo)) << c.what;

        PanelScript panels;
        switch (c.flow) {
        case LoadSong:
            panels.press(KwDialogBase::ButtonNo);
            ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("b.xm").c_str()));
            break;
        case ZapAll:
            panels.press(KwDialogBase::ButtonNo);
            // The samples section covers the main options, so it is left before Zap and opened
            // again afterwards for the checks on its controls.
            rig->click(inSamples(SS::ButtonExit));
            rig->click(ContainerMainOptions, ButtonZap);
            ASSERT_NE(t().dialog, nullptr);
            rig->click(dialogButton(DialogZap::ButtonAll));
            openSamples();
            break;
        case LoadSample:
            panels.choose(root, "c.wav");
            rig->click(inSamples(SS::ButtonLoad));
            break;
        case CopyInstrument: {
            rig->click(inSamples(SS::ButtonExit));
            openInstruments();
            rig->click(inInstruments(SI::ButtonCopy));
            KwContainer* chooser = static_cast<KwContainer*>(rig->screen.getModalControl());
            ASSERT_NE(chooser, nullptr);
            // Row 1 as the source is instrument 2. No target row is clicked: the copy goes to
            // instrument 1, which was current when the chooser opened. Cancel then merely closes
            // the chooser, as the copy is already made.
            clickRow(static_cast<KwListBox*>(chooser->getControlByID(ListChooserSourceInstruments)), 1);
            rig->click(chooser->getControlByID(ButtonChooserInstrument));
            rig->click(chooser->getControlByID(KwDialogBase::ButtonCancel));
            rig->click(inInstruments(SI::ButtonExit));
            openSamples();
            break;
        }
        }
        ASSERT_EQ(rig->screen.getModalControl(), nullptr) << c.what;
        EXPECT_EQ(panels.unexpected, 0) << c.what;
        // An answer left over means that the question about saving never came, so the case did not
        // take the path it describes.
        EXPECT_EQ(panels.pending(), 0u) << c.what;
        ASSERT_EQ(sampleOf(0, 0).samplen, c.length) << c.what;
        EXPECT_EQ(samplesText(SS::TextLength), t().sectionSamples->offsetText(c.length).getStrBuffer()) << c.what;

        EXPECT_FALSE(clickable(SS::ButtonUndo)) << c.what;
        EXPECT_FALSE(t().getSampleEditor()->canUndo()) << c.what;
        // Ctrl+Z on the waveform, whatever the button shows.
        rig->screen.setFocus(t().sectionSamples->getSampleEditorControl(false), false);
        // Undo is tried by key and then by button. The key does not depend on the button's state,
        // so a step that was still kept would come back here even with the button greyed out.
        ctrlKey('Z', 44);
        rig->click(inSamples(SS::ButtonUndo));
        EXPECT_EQ(sampleOf(0, 0).samplen, c.length) << c.what << ": the old sample stays out";
    }
}

// --- A song-wide tool and the steps taken before it ----------------------------------

// One pattern of two channels: a volume slide, its repeat, one without
// operand, a set-volume and a coarse panning in the first, a note of
// instrument 1 in the second; and a second instrument to remap to.
void writeSongForTheSongTools(const std::string& file)
{
    XMSong s;
    s.channels = 2;
    XMPatternDesc pattern;
    pattern.rows = 8;
    // Eight rows of two channels, stored row by row: cell n is row n / 2, channel n % 2. cells[6]
    // is thus row 3 of the first channel. The five bytes are note, instrument, volume, effect and
    // operand.
    std::vector<std::vector<uint8_t>> cells(16, std::vector<uint8_t>{0, 0, 0, 0, 0});
    // The cells are chosen so that each tool of the test finds something to change. The test
    // asserts that the pattern differs after each tool, so removing one of these cells can make a
    // case fail before undo is even tried.
    cells[0] = {49, 1, 0, 0x0A, 0x04};
    cells[1] = {50, 1, 0, 0, 0};
    cells[2] = {0, 0, 0, 0x0A, 0x04};
    cells[4] = {0, 0, 0, 0x0A, 0x00};
    cells[6] = {0, 0, 0, 0x0C, 0x20};
    cells[8] = {0, 0, 0, 0x0E, 0x84};
    pattern.packed = packFull(cells);
    s.patterns.push_back(pattern);
    for (const char* name : {"One", "Two"}) {
        XMInstrumentDesc ins;
        ins.name = name;
        XMSampleDesc smp;
        smp.length = 32;
        smp.data = Bytes(32, 7);
        ins.samples.push_back(smp);
        s.instruments.push_back(ins);
    }
    ASSERT_TRUE(putFile(file, buildXM(s)));
}

// The song-wide tools keep no undo step. A step of the pattern taken before
// one of them ran would put back the cells as they were before the tool
// too; Undo leaves what the tool made.
TEST_F(DocumentFlows, UndoAfterASongWideToolKeepsWhatTheToolMade)
{
    writeSongForTheSongTools(path("tools.xm"));
    enum Tool
    {
        ZeroOperands,
        FillOperands,
        Relocate,
        Transpose,
        Remap,
        ConvertPanning,
        RemovePanning
    };
    const struct
    {
        const char* what;
        Tool tool;
    } cases[] = {{"Zero ops over the song", ZeroOperands},
                 {"Fill ops over the song", FillOperands},
                 {"Relocate over the song", Relocate},
                 {"Transpose over the song", Transpose},
                 {"Remap over the song", Remap},
                 {"E8x converted to 8xx", ConvertPanning},
                 {"E8x removed", RemovePanning}};
    for (const auto& c : cases) {
        rig.reset(new TrackerRig());
        drop(path("tools.xm"));
        ASSERT_EQ(rig->screen.getModalControl(), nullptr) << c.what;
        const TXMPattern& pattern = doc().getModule()->phead[0];
        // Copies the cells out, because the tools and undo change the pattern in place. The data
        // pointer is read through the reference on each call, so a pattern whose memory was
        // exchanged is still read correctly.
        auto cellsNow = [&]() {
            return std::vector<zp_ubyte>(pattern.patdata, pattern.patdata + pattern.rows * pattern.channum *
                                                                                pattern.getCellSize());
        };
        // A note typed in edit mode, an undoable step.
        rig->input.key(VK_SPACE, 57, ' ');
        rig->input.key('Q', 16, 'q');
        rig->input.key(VK_SPACE, 57, ' ');
        // A step has to exist before the tool runs. With an empty history Undo would do nothing in
        // any case and the comparison at the end would hold for the wrong reason.
        ASSERT_TRUE(t().getPatternEditor()->canUndo()) << c.what;
        const std::vector<zp_ubyte> typed = cellsNow();

        switch (c.tool) {
        case ZeroOperands:
        case FillOperands:
        case Relocate:
            t().eventKeyDownBinding_InvokeSectionOptimize();
            rig->click(SectionOptimize::ContainerOptimize, c.tool == ZeroOperands   ? SectionOptimize::ButtonZeroSong
                                                           : c.tool == FillOperands ? SectionOptimize::ButtonFillSong
                                                                                    : SectionOptimize::ButtonRelocateSong);
            break;
        case Transpose:
            t().eventKeyDownBinding_InvokeSectionTranspose();
            rig->click(SectionTranspose::ContainerTranspose, SectionTranspose::ButtonApplySong);
            break;
        case Remap: {
            t().eventKeyDownBinding_InvokeSectionAdvancedEdit();
            rig->click(SectionAdvancedEdit::ContainerAdvancedEdit, SectionAdvancedEdit::ButtonRemapInstruments);
            KwContainer* box = static_cast<KwContainer*>(rig->screen.getModalControl());
            ASSERT_NE(box, nullptr) << c.what;
            // Row 1 of the target list is instrument 2. The source is left at the instrument
            // already chosen, instrument 1, which is the one the notes in the pattern use.
            clickRow(static_cast<KwListBox*>(box->getControlByID(ListChooserTargetInstruments)), 1);
            rig->click(box->getControlByID(MessageBoxButtonUser3));
            break;
        }
        case ConvertPanning:
        case RemovePanning:
            t().eventKeyDownBinding_InvokeSectionAdvancedEdit();
            rig->click(SectionAdvancedEdit::ContainerAdvancedEdit, c.tool == ConvertPanning
                                                                       ? SectionAdvancedEdit::ButtonConvert
                                                                       : SectionAdvancedEdit::ButtonRemove);
            break;
        }
        // The tools that report what they did leave a box up.
        if (rig->screen.getModalControl() != nullptr)
            rig->input.key(VK_RETURN, 28, 13);
        // A box still open would take the Ctrl+Z that follows, and the pattern would stay
        // unchanged without undo having been tested.
        ASSERT_EQ(rig->screen.getModalControl(), nullptr) << c.what;
        const std::vector<zp_ubyte> tooled = cellsNow();
        // Guards the check below: if the tool had changed nothing, bringing back the earlier cells
        // could not be told from keeping the tool's work.
        ASSERT_NE(tooled, typed) << c.what << ": the tool changed the pattern";

        undoInTheGrid();
        EXPECT_EQ(cellsNow(), tooled) << c.what;
    }
}

// A note typed on a pattern's last row moves the cursor on into the next
// pattern of the order list; its step stays with the pattern it changed, so
// Undo there takes back that note and nothing before it.
TEST_F(DocumentFlows, ANoteThatMovesOnToTheNextPatternIsUndoneWhereItWasTyped)
{
    XMPatternDesc pattern;
    pattern.rows = 2;
    pattern.packed = Bytes(2 * 4, 0x80);
    openSongOf("two.xm", {pattern, pattern});
    const TXMPattern& first = doc().getModule()->phead[0];
    // The note byte of the first channel in the given row. A row takes channum cells of
    // getCellSize() bytes, so row 1 starts right after the first row's cells.
    auto note = [&](int row) { return first.patdata[row * first.channum * first.getCellSize()]; };

    // Without wrap-around (Ctrl+W) the cursor goes on past the last row.
    if (t().getCursorWrapAround())
        ctrlKey('W', 17);
    ASSERT_FALSE(t().getCursorWrapAround());
    rig->input.key(VK_SPACE, 57, ' ');
    rig->input.key('Q', 16, 'q');
    // The pattern has two rows: Q fills row 0 and W fills row 1, the last. With wrap-around off
    // the cursor then goes on to row 0 of pattern 1, while the step for W has to stay with pattern
    // 0.
    rig->input.key('W', 17, 'w');
    ASSERT_NE(note(0), 0);
    ASSERT_NE(note(1), 0);
    ASSERT_EQ(t().getPatternEditor()->getPattern(), &doc().getModule()->phead[1]) << "the cursor moved on";

    // From row 0 of the second pattern, Up leads back to the end of the first. Undo works on the
    // pattern shown, so the first one must be on screen again.
    rig->input.key(VK_UP, 0, 0);
    ASSERT_EQ(t().getPatternEditor()->getPattern(), &first) << "back up into the first pattern";
    undoInTheGrid();
    EXPECT_NE(note(0), 0) << "the note typed before stays";
    EXPECT_EQ(note(1), 0) << "the last note typed goes";
}

// The chooser copies onto an instrument the main screen does not show: the
// undo steps kept for that instrument's sample were taken of what the copy
// replaced, and Undo on it later must not bring that back.
TEST_F(DocumentFlows, UndoNeverPutsBackWhatACopyReplacedInAnInstrumentNotShown)
{
    writeSongWithSample(path("a.xm"), path("a.wav"), 800);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("a.xm").c_str()));
    openSamples();
    rig->click(inSamples(SS::ButtonClear));
    ASSERT_EQ(sampleOf(0, 0).samplen, 0u);
    ASSERT_TRUE(t().getSampleEditor()->canUndo());
    rig->click(inSamples(SS::ButtonExit));

    // Instrument 2 shown, instrument 1's step filed away; 2 copied onto 1.
    openInstruments();
    clickRow(t().listBoxInstruments, 1);
    rig->click(inInstruments(SI::ButtonCopy));
    KwContainer* chooser = static_cast<KwContainer*>(rig->screen.getModalControl());
    ASSERT_NE(chooser, nullptr);
    // Source and target are both chosen by hand, as the target here is not the instrument shown.
    // The lists count from 0: row 1 is copied onto row 0.
    clickRow(static_cast<KwListBox*>(chooser->getControlByID(ListChooserSourceInstruments)), 1);
    clickRow(static_cast<KwListBox*>(chooser->getControlByID(ListChooserTargetInstruments)), 0);
    rig->click(chooser->getControlByID(ButtonChooserInstrument));
    rig->click(chooser->getControlByID(KwDialogBase::ButtonCancel));
    ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    ASSERT_EQ(sampleOf(0, 0).samplen, 600u) << "instrument 2's sample in instrument 1";

    // Going back to instrument 1 is the moment at which its filed step could return. If it did,
    // Undo would bring back 800 frames in place of the 600 that were copied.
    clickRow(t().listBoxInstruments, 0);
    rig->click(inInstruments(SI::ButtonExit));
    openSamples();
    EXPECT_FALSE(clickable(SS::ButtonUndo));
    rig->click(inSamples(SS::ButtonUndo));
    EXPECT_EQ(sampleOf(0, 0).samplen, 600u) << "the copy stays";
}

// Clone copies the selected position's pattern onto the next pattern number,
// which may hold a pattern edited before (one the order list no longer
// names): that pattern's undo steps go with the cells the copy replaced.
TEST_F(DocumentFlows, UndoOnAClonedPatternNeverBringsBackTheCellsItReplaced)
{
    XMPatternDesc pattern;
    pattern.rows = 4;
    std::vector<std::vector<uint8_t>> cells(16, std::vector<uint8_t>{0, 0, 0, 0, 0});
    // A single note in the first cell marks the pattern to be cloned. The remaining cells of the 4
    // rows by 4 channels are empty.
    cells[0] = {49, 1, 0, 0, 0};
    pattern.packed = packFull(cells);
    openSongOf("one.xm", {pattern});
    XModule& module = *doc().getModule();

    // Pattern 1 at the position, a note typed into it, back to pattern 0.
    rig->click(rig->control(ButtonPageSong));
    ASSERT_TRUE(rig->control(ContainerOrderList, ButtonOrderNextPattern)->isVisible());
    // Does not add a position: the one position there is now names pattern 1 instead of 0.
    // Stepping back later leaves pattern 1 edited, with an undo step, but no longer in the order
    // list.
    rig->click(ContainerOrderList, ButtonOrderNextPattern);
    ASSERT_EQ(t().getPatternEditor()->getPattern(), &module.phead[1]);
    rig->input.key(VK_SPACE, 57, ' ');
    rig->input.key('Q', 16, 'q');
    rig->input.key(VK_SPACE, 57, ' ');
    rig->click(ContainerOrderList, ButtonOrderPreviousPattern);
    ASSERT_EQ(t().getPatternEditor()->getPattern(), &module.phead[0]);

    // Clone adds a second position and copies pattern 0 into number 1, over the note typed there.
    // The order list becomes 0, 1 and the editor shows the copy.
    rig->click(ContainerOrderList, ButtonOrderClone);
    ASSERT_EQ(module.header.ordnum, 2);
    ASSERT_EQ(module.header.ord[1], 1) << "the copy took the next number";
    ASSERT_EQ(t().getPatternEditor()->getPattern(), &module.phead[1]);
    // Taken before Undo is tried, so the comparison at the end is with the pattern as the clone
    // made it. The size is rows times channels times bytes per cell.
    const std::vector<zp_ubyte> copy(module.phead[1].patdata,
                                     module.phead[1].patdata + module.phead[1].rows * module.phead[1].channum *
                                                                   module.phead[1].getCellSize());
    EXPECT_FALSE(t().getPatternEditor()->canUndo());
    undoInTheGrid();
    EXPECT_EQ(std::vector<zp_ubyte>(module.phead[1].patdata, module.phead[1].patdata + copy.size()), copy)
        << "the copy stays as it was made";
}

// A name being typed into the instrument list belongs to its instrument:
// choosing another instrument meanwhile (the keypad's quick chooser) ends
// the edit there instead of carrying it to the row chosen.
TEST_F(DocumentFlows, ANameBeingTypedStaysWithItsInstrumentWhenAnotherIsChosen)
{
    writeSongOfNamedInstruments(path("named.xm"), 3);
    drop(path("named.xm"));
    rig->click(rig->control(ButtonPageInstruments));
    KwListBox* list = t().listBoxInstruments;
    clickRow(list, 1);
    const kw_int32 h = list->getItemHeight();
    // Aims at the middle of the second row: past a margin of 2, one whole item and half of
    // another. With items 10 high that is 17 below the list's top, within the 12 to 22 the row
    // takes up. The list must not be scrolled for this to hold.
    const KwPoint row(list->getLocation().x + 40, list->getLocation().y + 2 + h + h / 2);
    doubleClick(rig->input, rig->screen, row.x, row.y);
    ASSERT_TRUE(list->isEditing());
    // Moves the caret behind the last character, so that the key appends and the name becomes "Ins
    // 2z".
    rig->input.key(VK_END, 0, 0);
    rig->input.key('Z', 44, 'z');

    // Keypad 0 and 1: instrument 01.
    rig->input.key(VK_NUMPAD0, 0x52, '0');
    ASSERT_NE(rig->screen.getModalControl(), nullptr) << "the quick chooser";
    // The first digit opens the chooser and the second completes the number and closes it. 01
    // counts from 1, so the list goes to row 0.
    rig->input.key(VK_NUMPAD0 + 1, 0x4F, '1');
    ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    ASSERT_EQ(list->getSelectedIndex(), 0);

    // The buffer is zeroed and longer than the 22 characters asked for, so the name compared is
    // terminated even when it fills its field.
    char name[32] = {};
    doc().getInstrumentName(1, name, 22);
    // Both instruments are checked, in the document and in the list. An edit carried along to the
    // chosen row would spoil the name of instrument 1 and leave that of instrument 2 as it was.
    EXPECT_STREQ(name, "Ins 2z");
    doc().getInstrumentName(0, name, 22);
    EXPECT_STREQ(name, "Ins 1");
    EXPECT_STREQ(list->getItem(0)->getStrBuffer(), "Ins 1");
    EXPECT_STREQ(list->getItem(1)->getStrBuffer(), "Ins 2z");
}

// --- A song named on the command line that does not load ----------------------------

TEST_F(DocumentFlows, ABadFileOnTheCommandLineSaysWhyAndTheReturnAfterItWaits)
{
    std::vector<unsigned char> damaged(400, 0xFF);
    const char signature[] = "Extended Module: ";
    // Copies the 17 characters of the XM signature without the terminating zero. The rest of the
    // 400 bytes stays 0xFF, so the file announces itself as a module but holds no usable header.
    std::copy(signature, signature + 17, damaged.begin());
    ASSERT_TRUE(putFile(path("damaged.xm"), damaged));
    makeDir("folder.xm");
    // Three kinds of failure with a message each: contents that do not parse, a name for which no
    // file was made, and a path that exists but is a directory.
    const struct
    {
        const char* name;
        const char* line;
    } cases[] = {{"damaged.xm", "Error while loading/unknown format"},
                 {"mistyped.xm", "File not found"},
                 {"folder.xm", "File cannot be read"}};
    for (const auto& c : cases) {
        rig.reset(new TrackerRig());
        drop(path(c.name));
        platformReturn();
        // The box must survive the platform's Return; otherwise it would vanish before the user
        // could read the reason.
        EXPECT_EQ(boxLine(), c.line) << c.name << ": the box stays up";
        EXPECT_FALSE(t().playerController->isPlaying()) << c.name << ": the empty song does not start";
        // The user's own Return answers the box.
        rig->input.key(VK_RETURN, 28, 13);
        EXPECT_EQ(rig->screen.getModalControl(), nullptr) << c.name;
        EXPECT_FALSE(t().playerController->isPlaying()) << c.name;
    }
    dumpFrame(rig->device, "DocumentFlows.BadCommandLineFile");

    // A song that loads plays at that Return, as before.
    writeSong(path("good.xm"), ModuleEditor::ModSaveTypeXM, "Good", 4, 2);
    rig.reset(new TrackerRig());
    drop(path("good.xm"));
    platformReturn();
    EXPECT_EQ(rig->screen.getModalControl(), nullptr);
    EXPECT_TRUE(t().playerController->isPlaying());
    // Playback is stopped before the test ends and the rig is taken down.
    t().playerController->stop(true);
}

// A box of the application's is up while the dropped song loads (once the
// second click of a double click on the save panel's Ok landed on
// Interpolate behind it, when that panel could stay open under the samples
// section). Once the box is answered the samples section shows the new
// song's sample.
TEST_F(DocumentFlows, ASongLoadedWhileABoxIsUpIsShownOnceTheBoxIsAnswered)
{
    writeSongWithSample(path("a.xm"), path("a.wav"), 800);
    writeSongWithSample(path("b.xm"), path("b.wav"), 500);
    ASSERT_TRUE(t().loadTypeFromFile(FileTypeSongAllModules, path("a.xm").c_str()));
    openSamples();
    rig->click(inSamples(SS::ButtonClear));
    ASSERT_EQ(samplesText(SS::TextLength), "00000000");

    PanelScript panels;
    // Three steps in order: agree to save the changed song, name the file in the save panel, then
    // open a box from inside the script, while the drop is still being handled. The callback
    // captures by reference, and what it uses outlives the drop.
    panels.press(KwDialogBase::ButtonOkay).choose(root, "a-saved.xm").then([&] {
        t().showMessageBox(MessageBoxError, "A box", Tracker::MessageBoxOkay, true);
    });
    drop(path("b.xm"));
    EXPECT_EQ(panels.unexpected, 0);
    EXPECT_EQ(panels.pending(), 0u);
    ASSERT_EQ(boxLine(), "A box");
    ASSERT_TRUE(t().sectionSamples->getSectionContainer()->isVisible());
    // The document already holds b.xm's 500 frames while the box is up. The section's text is not
    // checked here, as it is only required to be right after the answer.
    ASSERT_EQ(sampleOf(0, 0).samplen, 500u);

    rig->click(static_cast<KwContainer*>(rig->screen.getModalControl())->getControlByID(MessageBoxButtonYes));
    ASSERT_EQ(rig->screen.getModalControl(), nullptr);
    // 500 frames are 0x1F4. The text read zero after the clear, so neither that nor the old song's
    // 800 frames could pass here.
    EXPECT_EQ(samplesText(SS::TextLength), "000001F4");
    EXPECT_TRUE(clickable(SS::ButtonPlayWave));
}

} // namespace
