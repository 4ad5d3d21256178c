// The instruments section in the running application: opening it, its
// controls as the user presses, holds and drags them, the texts it shows
// for the sample and instrument settings, the envelope boxes without an
// envelope, the piano in both modes and the copy and swap boxes, and a
// damaged instrument file loaded through its Load button or a drop.
#include "instrument/SectionInstruments.h"

#include "config/TrackerSettingsDatabase.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwSlider.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/FileTypes.h"
#include "document/ModuleEditor.h"
#include "formats/XIInstrument.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/PianoControl.h"
#include "module/XModule.h"
#include "sample/SampleEditor.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"
#include "support/PanelScript.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"
#include "support/XMBuilder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using S = SectionInstruments;

// One instrument of two samples with a volume envelope (sustain and loop)
// and a panning envelope; a second one of one sample without envelope
// points; then fourteen without samples.
zt_test::Bytes song()
{
    zt_test::XMSong s;
    s.patterns.push_back({});
    s.patterns[0].rows = 4;
    // Four rows of four channels, one byte each. In the packed form of an XM pattern 0x80 alone is
    // an empty note with no further bytes.
    s.patterns[0].packed = zt_test::Bytes(4 * 4, 0x80);
    zt_test::XMInstrumentDesc a;
    a.name = "Two samples";
    // Pairs of position and value, so these eight numbers are the four points counted below. The
    // sustain and loop numbers are indexes into those points, and the tests read them back as 01,
    // 02 and 03.
    const uint16_t vol[] = {0, 64, 10, 128, 20, 192, 40, 32};
    std::memcpy(a.volEnv, vol, sizeof vol);
    a.volPoints = 4;
    a.volSustain = 1;
    a.volLoopStart = 2;
    a.volLoopEnd = 3;
    // The bits are 1 for on, 2 for sustain and 4 for loop, so 7 switches on all three. The box
    // tests look for bit 1 or bit 4 to go away.
    a.volType = 7;
    const uint16_t pan[] = {0, 32, 30, 224};
    std::memcpy(a.panEnv, pan, sizeof pan);
    a.panPoints = 2;
    a.panType = 1;
    // 4095 is FFF, the highest fadeout shown as a number; the next slider step already means cut.
    a.fadeout = 4095;
    a.vibRate = 0x21;
    a.vibDepth = 5;
    a.vibSweep = 0x40;
    a.vibType = 2;
    // The upper four octaves play the second sample. Key 60 is therefore 1 in the tests, while key
    // 0 starts at 0 and can show an edit.
    for (int n = 48; n < 96; n++)
        a.noteMap[n] = 1;
    for (int i = 0; i < 2; i++) {
        zt_test::XMSampleDesc smp;
        smp.length = 64;
        smp.data = zt_test::Bytes(64, static_cast<unsigned char>(i + 1));
        smp.name = i ? "High" : "Low";
        // The volumes 32 and 33 appear as 20 and 21 in hex, which tells the two samples apart by
        // the volume text.
        smp.volume = static_cast<uint8_t>(32 + i);
        a.samples.push_back(smp);
    }
    s.instruments.push_back(a);
    zt_test::XMInstrumentDesc b;
    b.name = "Plain";
    zt_test::XMSampleDesc smp;
    smp.length = 16;
    smp.data = zt_test::Bytes(16, 3);
    b.samples.push_back(smp);
    s.instruments.push_back(b);
    // Empty ones up to sixteen, so that the lists reach index 15.
    zt_test::XMInstrumentDesc empty;
    empty.name = "Empty";
    while (s.instruments.size() < 16)
        s.instruments.push_back(empty);
    return zt_test::buildXM(s);
}

struct SectionRig : zt_test::TrackerRig
{
    // The base rig has started the application before this body runs. The song is then loaded and
    // the section opened through its button, so a test begins with the first instrument and its
    // first sample shown. The file lives as long as the rig, because one test loads it a second
    // time.
    SectionRig() : file(".xm")
    {
        file.write(song());
        // A fatal assertion cannot be used in a constructor, so a failed load is recorded and the
        // body goes on.
        EXPECT_TRUE(tracker->loadTypeFromFile(FileTypeSongAllModules, file.path()));
        click(ContainerMainOptions, ButtonInstrumentEditor);
        section = tracker->sectionInstruments;
    }

    KwControl* in(kw_int32 id) const { return section->getSectionContainer()->getControlByID(id); }
    std::string text(kw_int32 id) const
    {
        // The cast is unchecked: the id must be that of a static text.
        return static_cast<KwStaticText*>(in(id))->getText().getStrBuffer();
    }
    void press(kw_int32 id) { click(in(id)); }
    // Asked for anew at each call, because the editor's envelope can be detached, replaced or
    // moved in memory between two steps of a test.
    TEnvelope* envelope() const { return tracker->getEnvelopeEditor()->getEnvelope(); }
    ModuleEditor::EditorInstrument* instrument() const { return tracker->moduleEditor->getInstrumentInfo(0); }

    // A slider moved to a value as its owner reports it.
    void slide(kw_int32 id, kw_uint32 value)
    {
        // The event carries no value, so the slider must be set before it is sent; the section
        // takes the new number from the slider it gets as the sender.
        KwSlider* s = static_cast<KwSlider*>(in(id));
        s->setCurrentValue(value);
        KwEvent e(evContentUpdated);
        section->handleEvent(s, &e);
    }

    zt_test::TempFile file;
    S* section = nullptr;
};

TEST(SectionInstruments, TheInsButtonOpensItInPlaceOfThePatternGrid)
{
    SectionRig rig;
    ASSERT_NE(rig.section, nullptr);
    EXPECT_TRUE(rig.section->isVisible());
    EXPECT_TRUE(rig.section->getSectionContainer()->isVisible());
    EXPECT_FALSE(rig.shown(ControlPatternEditor));
    // The section fills the lower part of the 320 by 240 screen: 52 + 188 = 240.
    EXPECT_EQ(rig.section->getSectionContainer()->getLocation(), KwPoint(0, 52));
    EXPECT_EQ(rig.section->getSectionContainer()->getSize(), KwSize(320, 188));
    EXPECT_TRUE(rig.section->isEnvelopeVisible());
    ASSERT_NE(rig.envelope(), nullptr) << "the volume envelope is shown";
    EXPECT_EQ(rig.envelope()->num, 4);
    EXPECT_EQ(rig.text(S::TextSustainPoint), "01");
    EXPECT_EQ(rig.text(S::TextLoopStart), "02");
    EXPECT_EQ(rig.text(S::TextLoopEnd), "03");
    // Key 60 lies in the upper half of the note map, which plays the second sample.
    EXPECT_EQ(rig.section->getPianoControl()->getSampleTable()[60], 1);

    // "Exit" closes it and the grid comes back.
    rig.press(S::ButtonExit);
    EXPECT_FALSE(rig.section->isVisible());
    EXPECT_TRUE(rig.shown(ControlPatternEditor));
    EXPECT_EQ(rig.tracker->getEnvelopeEditor()->getEnvelope(), nullptr) << "detached while hidden";
}

TEST(SectionInstruments, ControlsAsTheUserPressesAndHoldsThem)
{
    // The checks count from the song's values: four points, sustain 1 and a loop from 2 to 3. Loop
    // end minus can go down one step only, to 2, where it meets the start. A scale of 128 after
    // one halving means it began at 256, and two doublings from there reach the 1024 at which
    // zooming out stops.
    struct Case
    {
        const char* name;
        kw_int32 id;
        int holdTicks;  // 0: a click
        std::function<bool(SectionRig&)> check;
    } cases[] = {
        {"Add appends a point", S::ButtonEnvelopeAdd, 0, [](SectionRig& r) { return r.envelope()->num == 5; }},
        {"Add repeats while held", S::ButtonEnvelopeAdd, 30,
         [](SectionRig& r) { return r.envelope()->num > 5; }},
        {"Del needs a selection", S::ButtonEnvelopeDelete, 0, [](SectionRig& r) { return r.envelope()->num == 4; }},
        {"sustain +", S::ButtonSustainPlus, 0, [](SectionRig& r) { return r.text(S::TextSustainPoint) == "02"; }},
        {"sustain - repeats to 0", S::ButtonSustainMinus, 30,
         [](SectionRig& r) { return r.envelope()->sustain == 0; }},
        {"loop start -", S::ButtonLoopStartMinus, 0, [](SectionRig& r) { return r.envelope()->loops == 1; }},
        {"loop end - stops at the start", S::ButtonLoopEndMinus, 0,
         [](SectionRig& r) { return r.envelope()->loope == 2; }},
        {"the On box switches the envelope off", S::CheckBoxEnvelope, 0,
         [](SectionRig& r) { return (r.envelope()->type & 1) == 0; }},
        {"the Loop box", S::CheckBoxLoop, 0, [](SectionRig& r) { return (r.envelope()->type & 4) == 0; }},
        {"Pan shows the panning envelope", S::ButtonEnvelopePanning, 0,
         [](SectionRig& r) {
             // The panning envelope of the song has two points, against four for volume, so the
             // count alone shows which one is attached.
             return r.envelope()->num == 2 && r.section->getEnvelopeEditorControl()->getEnvelopeType() == 1 &&
                    static_cast<KwButton*>(r.in(S::ButtonEnvelopePanning))->isPressed();
         }},
        {"zoom + halves the scale", S::ButtonZoomIn, 0,
         [](SectionRig& r) { return r.section->getEnvelopeEditorControl()->getScale() == 128; }},
        {"zoom - held stops at 1024", S::ButtonZoomOut, 60,
         [](SectionRig& r) { return r.section->getEnvelopeEditorControl()->getScale() == 1024; }},
        {"Octave up", S::ButtonOctaveUp, 0,
         [](SectionRig& r) { return r.text(S::TextRelativeNote) == "C-5"; }},
        {"Note dn repeats", S::ButtonNoteDown, 30,
         [](SectionRig& r) { return r.tracker->getSampleEditor()->getRelNoteNum() < -1; }},
        {"Edit puts the piano in edit mode", S::ButtonPianoEdit, 0,
         [](SectionRig& r) {
             // The two mode buttons exclude each other, so the test looks at both as well as at
             // the mode of the piano.
             return r.section->getPianoControl()->mode == PianoControl::ModeEdit &&
                    static_cast<KwButton*>(r.in(S::ButtonPianoEdit))->isPressed() &&
                    !static_cast<KwButton*>(r.in(S::ButtonPianoPlay))->isPressed();
         }},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that a case cannot see the edits of the one before and the
        // expected numbers hold in any order.
        SectionRig rig;
        KwControl* control = rig.in(c.id);
        ASSERT_NE(control, nullptr) << c.name;
        // A click gives one step; holding lets the ticks run so that the repeat can set in. The
        // repeat cases ask for more than one step, such as a relative note below -1.
        if (c.holdTicks == 0)
            rig.click(control);
        else
            rig.hold(control, c.holdTicks);
        EXPECT_TRUE(c.check(rig)) << c.name;
    }
}

TEST(SectionInstruments, UndoAndRedoButtonsFollowTheEnvelopeEditor)
{
    SectionRig rig;
    EXPECT_FALSE(rig.in(S::ButtonEnvelopeUndo)->isEnabled());
    rig.press(S::ButtonEnvelopeAdd);
    EXPECT_TRUE(rig.in(S::ButtonEnvelopeUndo)->isEnabled());
    // Redo stays disabled after a new edit, since nothing has been undone yet; it becomes
    // available with the Undo below.
    EXPECT_FALSE(rig.in(S::ButtonEnvelopeRedo)->isEnabled());
    rig.press(S::ButtonEnvelopeUndo);
    EXPECT_EQ(rig.envelope()->num, 4);
    EXPECT_TRUE(rig.in(S::ButtonEnvelopeRedo)->isEnabled());
    rig.press(S::ButtonEnvelopeRedo);
    EXPECT_EQ(rig.envelope()->num, 5);
    // Undo and Redo have ended with the added point in place, so the module differs from the file
    // and counts as changed.
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());
}

TEST(SectionInstruments, ChoosingASampleOrAnInstrumentRefreshesTheSection)
{
    SectionRig rig;
    EXPECT_EQ(rig.text(S::TextVolume), "20");
    // The list is set first and the event sent after it, with the list as sender, so that the
    // selection and the index in the event agree when the application handles it.
    auto choose = [&](KwListBox* list, kw_int32 index) {
        list->setSelectedIndex(index);
        KwEvent e(evSelectionChanged, &index, sizeof index);
        rig.tracker->handleEvent(list, &e);
    };
    choose(rig.tracker->listBoxSamples, 1);
    EXPECT_EQ(rig.text(S::TextVolume), "21") << "the second sample";
    choose(rig.tracker->listBoxInstruments, 1);
    // An instrument without points still has an envelope attached, with a count of 0; this is not
    // the same as the null envelope of a detached editor.
    EXPECT_EQ(rig.envelope()->num, 0) << "the second instrument's envelope has no points";
    EXPECT_EQ(rig.section->getPianoControl()->getSampleTable()[60], 0);
    choose(rig.tracker->listBoxInstruments, 0);
    EXPECT_EQ(rig.envelope()->num, 4);
}

TEST(SectionInstruments, AnInstrumentFileWithoutItsSoundIsRefusedAndTheInstrumentKept)
{
    // An XI file of no sample, and a GF1 patch header of n waves.
    zt_test::TempFile scratch(".xi");
    XIInstrument none;
    // Saving an instrument without samples gives a well-formed header to build on, so the damaged
    // file fails for its missing sound and not for its header.
    ASSERT_EQ(none.save(scratch.path()), 0);
    const zt_test::Bytes xiHead = scratch.read();
    auto patch = [](int waves) {
        zt_test::Bytes b(239, 0);
        std::memcpy(&b[0], "GF1PATCH110\0ID#000002\0", 22);
        // The number of waves stands at two places in the patch, and both are set so that they
        // agree.
        b[85] = b[198] = (unsigned char)waves;
        b[87] = 127;
        std::memcpy(&b[131], "Patch", 5);
        return b;
    };
    // A sample header that declares 1000 bytes, and a wave header that does.
    zt_test::Bytes xiSample(40, 0), wave(96, 0);
    // The lengths are little-endian: 0xE8 is the low byte and 3 the next one, and 3 * 256 + 232 =
    // 1000.
    xiSample[0] = wave[8] = 0xE8;
    xiSample[1] = wave[9] = 3;
    std::memcpy(&xiSample[18], "gone", 4);
    std::memcpy(&wave[0], "gone", 4);

    zt_test::Bytes xi = xiHead;
    // The header now announces one sample. Its 40-byte sample header is appended and the file ends
    // there, so none of the 1000 bytes follow.
    xi[296] = 1;
    xi.insert(xi.end(), xiSample.begin(), xiSample.end());
    zt_test::Bytes gf1 = patch(1);
    gf1.insert(gf1.end(), wave.begin(), wave.end());
    const struct
    {
        const char* what;
        const char* suffix;
        zt_test::Bytes file;
    } files[] = {
        {"an XI file whose sample data are not in it", ".xi", xi},
        {"a GF1 patch whose wave is not in it", ".pat", gf1},
        {"a GF1 patch of no wave", ".pat", patch(0)},
    };
    // Three files by two ways of loading make six runs, each with an application of its own,
    // because a run has to start from the unchanged song.
    for (bool dropped : {false, true}) {
        for (const auto& f : files) {
            const std::string what = std::string(f.what) + (dropped ? ", dropped" : ", loaded");
            SectionRig rig;
            XModule* module = rig.tracker->moduleEditor->getModule();
            // The address is kept for comparison. Equal pointers afterwards show that the old
            // sample was not even replaced by a copy.
            const zp_ubyte* data = module->smp[0].sample;
            zt_test::TempFile file(f.suffix);
            ASSERT_TRUE(file.write(f.file)) << what;
            const std::string path = file.path();
            // The panel takes folder and name apart: the path is cut at its last slash, and the
            // name starts one character after the folder.
            const std::string folder = path.substr(0, path.rfind('/'));

            zt_test::PanelScript panels;
            if (dropped) {
                rig.drop(path);
            } else {
                // The choice has to be queued before the press, since the panel opens while the
                // button is being handled. A drop needs no panel, so the two counts below are zero
                // either way.
                panels.choose(folder, path.substr(folder.size() + 1));
                rig.press(S::ButtonLoad);
            }
            EXPECT_EQ(panels.unexpected, 0) << what;
            EXPECT_EQ(panels.pending(), 0u) << what;
            EXPECT_EQ(zt_test::applicationBoxText(*rig.tracker, rig.screen), "Error while loading/unknown format")
                << what;
            // The error box is taken off the screen here, after its text has been read.
            rig.screen.setModalControl(nullptr, false);

            EXPECT_EQ(std::string(rig.tracker->listBoxInstruments->getItem(0)->getStrBuffer()), "Two samples")
                << what;
            EXPECT_EQ(std::string(rig.tracker->listBoxSamples->getItem(0)->getStrBuffer()), "Low") << what;
            EXPECT_EQ(module->smp[0].sample, data) << what;
            EXPECT_EQ(module->smp[0].samplen, 64u) << what;
            ASSERT_NE(rig.envelope(), nullptr) << what;
            EXPECT_EQ(rig.envelope()->num, 4) << what << ": the envelope stays";
            EXPECT_EQ(rig.text(S::TextVolume), "20") << what;
            // A refused file is no edit: the song must not be marked as changed.
            EXPECT_FALSE(rig.tracker->moduleEditor->hasChanged()) << what;
        }
    }
}

TEST(SectionInstruments, ANewSongReplacesTheEnvelopeAndItsUndoSteps)
{
    SectionRig rig;
    rig.press(S::ButtonEnvelopeAdd);
    rig.press(S::ButtonPianoEdit);
    // Before the second load the section holds state of the old song: an added point with its undo
    // step, and sample 1 chosen on the piano. The checks after the load look for each of these to
    // be gone.
    rig.section->getPianoControl()->currentSample = 1;
    ASSERT_TRUE(rig.tracker->getEnvelopeEditor()->canUndo());
    rig.tracker->moduleEditor->setChanged(false);
    ASSERT_TRUE(rig.tracker->loadTypeFromFile(FileTypeSongAllModules, rig.file.path()));
    ASSERT_TRUE(rig.section->isVisible());
    ASSERT_NE(rig.envelope(), nullptr);
    // The same file is loaded again, so the names and samples would look alike either way. The
    // count shows the difference: four points from the file, five after the edit.
    EXPECT_EQ(rig.envelope()->num, 4) << "the loaded song's envelope";
    EXPECT_FALSE(rig.tracker->getEnvelopeEditor()->canUndo());
    EXPECT_FALSE(rig.in(S::ButtonEnvelopeUndo)->isEnabled());
    EXPECT_EQ(rig.section->getPianoControl()->currentSample, 0);
    // Painting after the load draws the section with the new song's envelope, so a view still tied
    // to the old one would have its chance to fail here.
    rig.screen.paint();
}

TEST(SectionInstruments, FadeoutShowsHexOrCut)
{
    SectionRig rig;
    EXPECT_EQ(rig.text(S::TextFadeout), "FFF");
    KwSlider* slider = static_cast<KwSlider*>(rig.in(S::SliderFadeout));
    EXPECT_EQ(slider->getCurrentValue(), 4095u);

    rig.slide(S::SliderFadeout, 4096);
    // The last slider step stands for a value far outside its range: 4096 is stored as 0x7FFF. The
    // way back has to map 0x7FFF to 4096 again, or the bar would leave its end when the section
    // refreshes.
    EXPECT_EQ(rig.instrument()->fadeout, 0x7FFF) << "the end of the slider is cut";
    EXPECT_EQ(rig.text(S::TextFadeout), "cut");
    EXPECT_EQ(slider->getCurrentValue(), 4096u);
    EXPECT_EQ(slider->getBarPosition(), 65536);

    rig.slide(S::SliderFadeout, 4095);
    EXPECT_EQ(rig.instrument()->fadeout, 4095);
    EXPECT_EQ(rig.text(S::TextFadeout), "FFF");

    // Depth has a single hex digit, so 15 is F. Rate and sweep still show the 0x21 and 0x40 of the
    // song, untouched by the depth slider.
    rig.slide(S::SliderVibratoDepth, 15);
    EXPECT_EQ(rig.text(S::TextVibratoDepth), "F");
    EXPECT_EQ(rig.text(S::TextVibratoRate), "21");
    EXPECT_EQ(rig.text(S::TextVibratoSweep), "40");
}

TEST(SectionInstruments, FinetuneAndRelativeNoteTexts)
{
    SectionRig rig;
    struct FinetuneCase
    {
        kw_uint32 slider;
        const char* text;
    } finetunes[] = {{0, "-128"}, {128, "+000"}, {255, "+127"}};
    for (const FinetuneCase& c : finetunes) {
        rig.slide(S::SliderFinetune, c.slider);
        EXPECT_EQ(rig.text(S::TextFinetune), c.text);
        // The slider has no negative values, so the finetune is its value less 128: 0 is -128, 128
        // is zero and 255 is +127.
        EXPECT_EQ(rig.tracker->getSampleEditor()->getFinetune(), static_cast<int>(c.slider) - 128);
        EXPECT_EQ(static_cast<KwSlider*>(rig.in(S::SliderFinetune))->getCurrentValue(), c.slider);
    }
    // The last case left the slider at 255, its highest value, so the bar must be at its full
    // 65536.
    EXPECT_EQ(static_cast<KwSlider*>(rig.in(S::SliderFinetune))->getBarPosition(), 65536);

    struct NoteCase
    {
        int relativeNote;
        const char* text;
    } notes[] = {{0, "C-4"}, {-48, "C-0"}, {71, "B-9"}};
    // A relative note of 0 is C-4, note 48. The lowest case is 48 - 48 = 0, C-0, and the highest
    // 48 + 71 = 119, which is 9 * 12 + 11 and so B-9.
    for (const NoteCase& c : notes) {
        SampleEditor* e = rig.tracker->getSampleEditor();
        // The editor takes a step and not a target, so the present value is subtracted: from -48
        // to 71 the step is 119. The call goes past the section, which therefore needs the update
        // that follows to show the new text.
        e->increaseRelNoteNum(c.relativeNote - e->getRelNoteNum());
        rig.section->update(false);
        EXPECT_EQ(rig.text(S::TextRelativeNote), c.text) << c.relativeNote;
    }

    rig.slide(S::SliderVolume, 64);
    EXPECT_EQ(rig.text(S::TextVolume), "40");
}

TEST(SectionInstruments, WithoutAnEnvelopeTheBoxesAreOffAndDisabled)
{
    SectionRig rig;
    // What a song without envelope records gives: no envelope attached.
    rig.tracker->getEnvelopeEditor()->detachEnvelope();
    // Detaching happens in the editor alone; this call makes the section bring its boxes, texts
    // and buttons into line with it.
    rig.section->updateEnvelopeEditor(true, false);
    ASSERT_EQ(rig.envelope(), nullptr);
    for (kw_int32 id : {S::CheckBoxEnvelope, S::CheckBoxSustain, S::CheckBoxLoop}) {
        EXPECT_FALSE(static_cast<KwCheckBox*>(rig.in(id))->isChecked()) << id;
        EXPECT_FALSE(rig.in(id)->isEnabled()) << id;
    }
    // The texts must fall back to zeros and not keep the 01, 02 and 03 of the envelope shown
    // before.
    for (kw_int32 id : {S::TextSustainPoint, S::TextLoopStart, S::TextLoopEnd})
        EXPECT_EQ(rig.text(id), "00");
    EXPECT_FALSE(rig.in(S::ButtonEnvelopeUndo)->isEnabled());
    EXPECT_FALSE(rig.in(S::ButtonEnvelopeRedo)->isEnabled());
    rig.press(S::ButtonEnvelopeAdd);  // nothing to add to
    rig.screen.paint();

    // A full update attaches the envelope of the chosen instrument again, and the boxes come back
    // with it.
    rig.section->update(false);
    ASSERT_NE(rig.envelope(), nullptr);
    EXPECT_TRUE(rig.in(S::CheckBoxLoop)->isEnabled());
}

TEST(SectionInstruments, ThePianoPlaysAndInEditModeWritesTheMap)
{
    SectionRig rig;
    PianoControl* piano = rig.section->getPianoControl();
    rig.tracker->listBoxSamples->setSelectedIndex(1);
    {
        kw_int32 index = 1;
        KwEvent e(evSelectionChanged, &index, sizeof index);
        rig.tracker->handleEvent(rig.tracker->listBoxSamples, &e);
    }
    EXPECT_EQ(piano->currentSample, 1);

    rig.press(S::ButtonPianoEdit);
    // Key C-0 is the first white key at the piano's left after a scroll there.
    piano->assureNoteVisible(0);
    // The point is two pixels inside the border line, column 1 at two pixels a column, and in row
    // 20, below the black keys.
    const KwPoint c0(piano->getLocation().x + 1 + 2, piano->getLocation().y + 1 + 20);
    ASSERT_EQ(piano->positionToNote(c0), 0);
    rig.input.leftDown(c0.x, c0.y);
    // The move of 32 pixels is 16 columns, from column 1 to 17, where E begins its span. Row 20
    // has no black keys, so C# keeps its 0.
    rig.input.move(c0.x + 16 * 2, c0.y);  // over D to E
    rig.input.leftUp(c0.x + 16 * 2, c0.y);
    const zp_ubyte* map = rig.tracker->moduleEditor->getSampleTable(0);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[4], 1);
    EXPECT_EQ(map[1], 0) << "a black key not passed";
    EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged());
    // The module's map names the module's sample of slot 1.
    const TXMInstrument& ins = rig.tracker->moduleEditor->getModule()->instr[0];
    // The module numbers its samples across instruments, so the number is not compared with 1. Key
    // 60 already played the second sample in the song, and key 0 must now name the same one.
    EXPECT_EQ(ins.snum[0], ins.snum[60]);
}

TEST(SectionInstruments, TheCopyAndSwapBoxesNameTheCurrentSelection)
{
    SectionRig rig;
    rig.tracker->listBoxInstruments->setSelectedIndex(15);
    rig.tracker->listBoxSamples->setSelectedIndex(15);
    rig.press(S::ButtonSwap);
    KwMessageBoxContainer* box = static_cast<KwMessageBoxContainer*>(rig.screen.getModalControl());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), S::BoxSwapChooser);
    // The box is captured by reference, so after it is assigned again below the same lambda reads
    // the texts of the copy box.
    auto line = [&](kw_int32 id) {
        KwStaticText* t = static_cast<KwStaticText*>(box->getControlByID(id));
        return t != nullptr ? std::string(t->getText().getStrBuffer()) : std::string("<none>");
    };
    // The numbers are in hex. Instruments count from 1, so index 15 is shown as 10, while samples
    // count from 0 and index 15 is f.
    EXPECT_EQ(line(TextChooserInstrumentLine), "Swap ins. 10 with 1");
    EXPECT_EQ(line(TextChooserSampleLine), "Swap smp. f with 0");
    rig.screen.setModalControl(nullptr, false);

    rig.tracker->listBoxInstruments->setSelectedIndex(2);
    rig.tracker->listBoxSamples->setSelectedIndex(0);
    rig.press(S::ButtonCopy);
    box = static_cast<KwMessageBoxContainer*>(rig.screen.getModalControl());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), S::BoxCopyChooser);
    EXPECT_EQ(line(TextChooserInstrumentLine), "Copy ins. 3 to 1");
    EXPECT_EQ(line(TextChooserSampleLine), "Copy smp. 0 to 0");
}

// A new song's envelope lists are full: the first new instrument grows them
// and they move. The shown envelope is still edited, through the main
// screen's "+" and through the "+" buttons of the copy and swap boxes.
TEST(SectionInstruments, EditsReachTheEnvelopeAfterANewInstrumentMovedItsList)
{
    // A click on a button of the box that is open.
    auto inBox = [](zt_test::TrackerRig& r, kw_int32 id) {
        // A fatal assertion in here leaves only the lambda, not the test. The caller then goes on
        // and checks for itself that no box is open and that an instrument was added.
        KwControl* box = r.screen.getModalControl();
        ASSERT_NE(box, nullptr);
        KwControl* button = static_cast<KwContainer*>(box)->getControlByID(id);
        ASSERT_NE(button, nullptr) << id;
        r.click(button);
    };
    struct Case
    {
        const char* name;
        // The three ways end with one instrument more. In the boxes it is added by the plus button
        // at once, so Cancel drops the copy or swap but keeps the instrument.
        std::function<void(zt_test::TrackerRig&)> addInstrument;
    } cases[] = {
        {"Instruments +", [](zt_test::TrackerRig& r) { r.click(r.control(ButtonInstrumentAdd)); }},
        {"copy box, From +",
         [&](zt_test::TrackerRig& r) {
             r.click(r.tracker->sectionInstruments->getSectionContainer()->getControlByID(S::ButtonCopy));
             inBox(r, ButtonChooserSourceAdd);
             inBox(r, MessageBoxButtonCancel);
         }},
        {"swap box, To +",
         [&](zt_test::TrackerRig& r) {
             r.click(r.tracker->sectionInstruments->getSectionContainer()->getControlByID(S::ButtonSwap));
             inBox(r, ButtonChooserTargetAdd);
             inBox(r, MessageBoxButtonCancel);
         }},
    };
    for (const Case& c : cases) {
        zt_test::TrackerRig rig;
        XModule* module = rig.tracker->moduleEditor->getModule();
        rig.click(ContainerMainOptions, ButtonInstrumentEditor);
        S* section = rig.tracker->sectionInstruments;
        EnvelopeEditor* editor = rig.tracker->getEnvelopeEditor();
        ASSERT_NE(editor->getEnvelope(), nullptr) << c.name;
        // The index stays valid when the list moves, unlike a pointer into it, so the checks below
        // look up the envelope in the list by this number.
        const kw_int32 index = editor->getEnvelopeRef().index;
        ASSERT_EQ(module->numVEnvs, module->numVEnvsAllocated) << "the list is full";
        // Kept only to be compared. Once the list has moved this address must not be read.
        const TEnvelope* before = module->venvs;

        c.addInstrument(rig);
        // A box left open would stand in the way of the clicks on Add below, so the case stops
        // here if one is.
        ASSERT_EQ(rig.screen.getModalControl(), nullptr) << c.name;
        EXPECT_EQ(module->header.insnum, 129) << c.name;
        EXPECT_NE(module->venvs, before) << c.name << ": the list moved";

        for (int i = 0; i < 3; i++)
            rig.click(section->getSectionContainer()->getControlByID(S::ButtonEnvelopeAdd));
        // Three clicks from two points make five. If an edit went to the old place of the list,
        // the count in the module would stay lower.
        EXPECT_EQ(module->venvs[index].num, 5) << c.name << ": every Add reaches the module";
        EXPECT_EQ(editor->getEnvelope(), &module->venvs[index]) << c.name;
        rig.click(section->getSectionContainer()->getControlByID(S::ButtonEnvelopeUndo));
        // One Undo takes back one point, again in the moved list, so four are left.
        EXPECT_EQ(module->venvs[index].num, 4) << c.name;
        // The view draws the envelope from the module's list as it is now.
        rig.screen.paint();
    }
}

// On the 320 x 240 screen the lines of the boxes stay inside the frame,
// with their buttons beside them, whatever the numbers they show.
TEST(SectionInstruments, TheCopyAndSwapBoxLinesStayInsideTheFrame)
{
    SectionRig rig;
    for (kw_int32 button : {S::ButtonCopy, S::ButtonSwap}) {
        // Index 15 gives the longer instrument line, with 10 in place of 1, so the narrow and the
        // wide text are both measured in both boxes.
        for (kw_int32 instrument : {0, 15}) {
            rig.tracker->listBoxInstruments->setSelectedIndex(instrument);
            rig.tracker->listBoxSamples->setSelectedIndex(instrument);
            rig.press(button);
            KwMessageBoxContainer* box = static_cast<KwMessageBoxContainer*>(rig.screen.getModalControl());
            ASSERT_NE(box, nullptr);
            // The frame is taken as three pixels wide at the left and right, and the contents have
            // to fit between.
            const KwRect inside(box->getLocation().x + 3, box->getLocation().y,
                                box->getLocation().x + box->getSize().width - 3,
                                box->getLocation().y + box->getSize().height);
            const struct
            {
                kw_int32 text, button, step;
            } lines[] = {{TextChooserInstrumentLine, ButtonChooserInstrument, ButtonChooserInstrumentStep},
                         {TextChooserSampleLine, ButtonChooserSample, ButtonChooserSampleStep}};
            for (const auto& l : lines) {
                const KwControl* text = box->getControlByID(l.text);
                const KwControl* first = box->getControlByID(l.button);
                const KwControl* step = box->getControlByID(l.step);
                ASSERT_TRUE(text != nullptr && first != nullptr && step != nullptr);
                EXPECT_GE(text->getLocation().x, inside.x1) << button << " " << instrument << " " << l.text;
                EXPECT_LE(step->getLocation().x + step->getSize().width, inside.x2) << button << " " << l.text;
                // Strictly less, so at least one free column separates the text from its button,
                // and the same holds between the two buttons.
                EXPECT_LT(text->getLocation().x + text->getSize().width, first->getLocation().x)
                    << button << " " << instrument << " " << l.text;
                EXPECT_LT(first->getLocation().x + first->getSize().width, step->getLocation().x);
            }
            // The line's text leaves the frame's pixels as they are without it.
            KwControl* text = box->getControlByID(TextChooserInstrumentLine);
            // Collects the three columns of the left frame over eleven rows around the line. It
            // paints first, so that a change of visibility is in the pixels it reads.
            auto frameColumns = [&]() {
                rig.screen.paint();
                std::vector<kw_uint32> pixels;
                for (kw_int32 y = text->getLocation().y - 1; y < text->getLocation().y + 10; y++)
                    for (kw_int32 x = box->getLocation().x; x < inside.x1; x++)
                        pixels.push_back(rig.device.getRawPixel(x, y));
                return pixels;
            };
            const std::vector<kw_uint32> withText = frameColumns();
            text->show(false);
            // Comparing the frame with and without the text catches letters drawn outside the
            // text's own rectangle, which the position checks above cannot see.
            EXPECT_EQ(withText, frameColumns()) << button << " " << instrument;
            text->show(true);
            rig.screen.setModalControl(nullptr, false);
        }
    }
}

TEST(SectionInstruments, PredefinedEnvelopesInTheirTextForm)
{
    zt_test::TrackerRig rig;
    // The section's envelope texts can be reached without opening it, so no click on its button is
    // needed here.
    S* section = rig.tracker->sectionInstruments;
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getNumPredefinedEnvelopes(), 10);
    EXPECT_STREQ(section->getEncodedEnvelope(S::EnvelopeTypeVolume, 9).getStrBuffer(),
                 "060203050700000000C000040100000800B0000E00200018005800200020");
    EXPECT_STREQ(section->getEncodedEnvelope(S::EnvelopeTypePanning, 0).getStrBuffer(),
                 "06020305000000000080000A00A0001E006000320080003C008000460080");
    // The text has to come back exactly as it was stored, character for character.
    section->setEncodedEnvelope(S::EnvelopeTypePanning, 3, "0200000000010000000000100100");
    EXPECT_STREQ(section->getEncodedEnvelope(S::EnvelopeTypePanning, 3).getStrBuffer(),
                 "0200000000010000000000100100");
    // Valid indexes run from 0 to 9. Both 12 and -1 are ignored, and the first slot still has its
    // old text afterwards.
    section->setEncodedEnvelope(S::EnvelopeTypeVolume, 12, "00");
    section->setEncodedEnvelope(S::EnvelopeTypeVolume, -1, "00");
    EXPECT_STREQ(section->getEncodedEnvelope(S::EnvelopeTypeVolume, 0).getStrBuffer(),
                 "060203050700000000C000040100000800B0000E00200018005800200020");
}

} // namespace

namespace {

TEST(SectionInstrumentsSettings, ZoomAndPredefinedEnvelopesComeFromAndGoBackToTheFile)
{
    // The last argument holds back the start, so that the settings file can be written first; the
    // application reads it in startUp.
    zt_test::TrackerRig rig(320, 240, 32, false);
    {
        TrackerSettingsDatabase file;
        file.store("VERSION", 36997);
        file.store("ENVELOPEEDITORSCALE", 512);
        file.store("PREDEFENVELOPEVOLUME_4", "0200000001000000400000100100");
        // There is no slot 12. The entry is there to show that the start gets past an index out of
        // range.
        file.store("PREDEFENVELOPEPANNING_12", "00");
        ASSERT_TRUE(file.writeFile(rig.home.configFile().c_str()));
    }
    rig.startUp();
    S* section = rig.tracker->sectionInstruments;
    EXPECT_EQ(section->getEnvelopeEditorControl()->getScale(), 512);
    EXPECT_STREQ(section->getEncodedEnvelope(S::EnvelopeTypeVolume, 4).getStrBuffer(),
                 "0200000001000000400000100100");

    // Changed after the start, so that the value found in the file later can come neither from the
    // 512 written above nor from a default.
    section->getEnvelopeEditorControl()->setScale(64);
    ASSERT_TRUE(rig.tracker->shutDown());
    // A second database reads the file from disk, so the checks see what shutting down wrote and
    // not what the application held in memory.
    TrackerSettingsDatabase written(-1);
    ASSERT_TRUE(written.readFile(rig.home.configFile().c_str()));
    EXPECT_EQ(written.restore("ENVELOPEEDITORSCALE")->getIntValue(), 64u);
    EXPECT_STREQ(written.restore("PREDEFENVELOPEVOLUME_4")->getStringValue().getStrBuffer(),
                 "0200000001000000400000100100");
    // The file written at first had no entry for this slot. Shutting down writes it all the same,
    // with the text the slot had from the start.
    EXPECT_STREQ(written.restore("PREDEFENVELOPEPANNING_9")->getStringValue().getStrBuffer(),
                 "06020305000000000080000A00A0001E006000320080003C008000460080");
}

} // namespace
