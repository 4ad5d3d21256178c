// The samples section in the running application: its layout, the buttons
// that follow the sample and the selection, the waveform under the mouse,
// the menu and the confirmations.
#include "SamplesRig.h"

#include "controls/KwButton.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "core/KwDictionary.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "sample/DialogEQ.h"
#include "sample/DialogResample.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "shell/dialogs/DialogWithValues.h"
#include "support/TrackerRig.h"

#include <cmath>

using namespace sample_test;

namespace {

typedef SectionSamples S;

TEST(SectionSamples, LayoutOfTheGroupsAndTheWaveform)
{
    SamplesRig rig;
    ASSERT_TRUE(rig.section->isVisible());
    // The groups fill the screen without gaps. The row at y 148 is 87 + 138 + 47 + 48 = 320 wide,
    // and the one below is 17 + 65 + 50 + 16 + 172 = 320. Changing one width means moving its
    // neighbours and this table.
    const struct
    {
        kw_int32 id, x, y, w, h;
    } groups[] = {{S::ContainerWaveform, 0, 56, 320, 92},    {S::ContainerPlay, 0, 148, 87, 40},
                  {S::ContainerView, 87, 148, 138, 40},      {S::ContainerClipboard, 225, 148, 47, 40},
                  {S::ContainerCropVolDraw, 272, 148, 48, 40}, {S::ContainerMenu, 0, 188, 17, 52},
                  {S::ContainerLoopType, 17, 188, 65, 52},   {S::ContainerBitDepth, 82, 188, 50, 25},
                  {S::ContainerZoom, 132, 188, 16, 25},      {S::ContainerFiles, 82, 213, 66, 27},
                  {S::ContainerOffsets, 148, 188, 172, 52}};
    for (const auto& g : groups) {
        KwControl* c = rig.section->getSectionContainer()->getControlByID(g.id);
        ASSERT_NE(c, nullptr) << g.id;
        EXPECT_EQ(c->getLocation(), KwPoint(g.x, g.y)) << g.id;
        EXPECT_EQ(c->getSize(), KwSize(g.w, g.h)) << g.id;
        EXPECT_TRUE(c->isVisible()) << g.id;
    }
    // The waveform sits 2 pixels inside its container on every side: 320 - 4 = 316 wide and 92 - 4
    // = 88 high. The area that shows the sample is smaller still.
    EXPECT_EQ(rig.waveform->getLocation(), KwPoint(2, 58));
    EXPECT_EQ(rig.waveform->getSize(), KwSize(316, 88));
    EXPECT_EQ(rig.waveform->getVisibleWidth(), 312);
    EXPECT_EQ(rig.waveform->getVisibleHeight(), 74);
    EXPECT_EQ(rig.sectionButton(S::ButtonMenu)->getSize(), KwSize(12, 47));
    EXPECT_EQ(rig.sectionText(S::TextPlayNote)->getText(), KwString("C-4"));
    EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("00000FA0"));
    EXPECT_EQ(rig.sectionText(S::TextRepeat)->getText(), KwString("000003E8"));
    zt_test::dumpFrame(rig.device, "SectionSamples.Layout");
}

TEST(SectionSamples, ButtonsFollowTheSampleAndTheSelection)
{
    SamplesRig rig;
    // The state expected of each button with and without a selection. Ids equal on both sides
    // depend on something else: undo, for one, stays off until a step exists.
    struct Clickable
    {
        kw_int32 id;
        bool withSelection, withoutSelection;
    };
    const Clickable table[] = {
        {S::ButtonShowRange, true, false}, {S::ButtonCrop, true, false},   {S::ButtonPlayRange, true, false},
        {S::ButtonCut, true, false},       {S::ButtonCopy, true, false},   {S::ButtonRangeAll, true, true},
        {S::ButtonShowAll, true, true},    {S::ButtonVolume, true, true},  {S::ButtonDraw, true, true},
        {S::ButtonSave, true, true},       {S::ButtonUndo, false, false},  {S::ButtonRedoFilter, false, false},
        {S::ButtonZoomOut, false, false},
    };
    // A fresh rig has nothing selected, so the right-hand column applies until the drag below.
    for (const Clickable& c : table)
        EXPECT_EQ(rig.sectionButton(c.id)->isClickable(), c.withoutSelection) << c.id;
    rig.drag(rig.at(1000), rig.at(2000));
    // The 312 visible pixels show 4000 frames, almost 13 to a pixel, so a mouse position can't hit
    // a frame exactly. The allowance of 15 is a little over one pixel.
    EXPECT_NEAR(rig.editor->getSelectionStart(), 1000, 15);
    EXPECT_NEAR(rig.editor->getSelectionEnd(), 2000, 15);
    for (const Clickable& c : table)
        EXPECT_EQ(rig.sectionButton(c.id)->isClickable(), c.withSelection) << c.id;

    rig.clickButton(S::ButtonCrop);   // undo is on: no question
    // Either end of the selection may be off by 15 frames, which makes 30 for the length.
    EXPECT_NEAR((int)rig.sample->samplen, 1000, 30);
    EXPECT_TRUE(rig.sectionButton(S::ButtonUndo)->isClickable());
    rig.clickButton(S::ButtonUndo);
    EXPECT_EQ(rig.sample->samplen, 4000u);
    EXPECT_TRUE(rig.sectionButton(S::ButtonRedo)->isClickable());
}

TEST(SectionSamples, OffsetFormatsAndTheRangeDisplay)
{
    // Two seconds of sound at 8363 frames a second, the rate of C-4 with relative note and
    // finetune at zero. It is 16726 frames, or 0x4156.
    SamplesRig rig(8363 * 2, false);
    rig.sample->relnote = 0;
    rig.sample->finetune = 0;
    // The two fields were written behind the section's back, so it has to be refreshed before its
    // texts are read.
    rig.section->refresh(true);
    EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("00004156"));
    // Each click moves to the next of three formats: 0 is hexadecimal, 1 decimal and 2 time. The
    // fourth click further down wraps round to 0.
    rig.clickButton(S::ButtonOffsetFormat);
    EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("00016726"));
    EXPECT_EQ(rig.sectionButton(S::ButtonOffsetFormat)->getText(), KwString("D"));
    rig.clickButton(S::ButtonOffsetFormat);
    EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("  2.000s"));
    EXPECT_EQ(rig.waveform->getOffsetFormat(), 2u);
    // The time follows the note played. A semitone up is faster by 1.0595, and 2 / 1.0595 is
    // 1.8877 seconds, which is cut to 1.887 and not rounded to 1.888.
    rig.clickButton(S::ButtonNoteUp);   // C#4: a little shorter
    EXPECT_EQ(rig.sectionText(S::TextPlayNote)->getText(), KwString("C#4"));
    EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("  1.887s"));
    rig.clickButton(S::ButtonOffsetFormat);
    EXPECT_EQ(rig.section->getOffsetFormat(), 0u);

    // From here the two fields show the selection in place of the loop, and dashes stand for no
    // selection.
    rig.clickButton(S::TextRepeatLabel);
    EXPECT_TRUE(rig.section->isShowingRangeOffsets());
    EXPECT_EQ(rig.sectionText(S::TextRepeat)->getText(), KwString("--------"));
    EXPECT_EQ(rig.sectionButton(S::ButtonOffsetKind)->getText(), KwString("Rng"));
    // The ends are given in reverse and come back sorted: 0xC8 is 200 and 0x1F4 is 500. The second
    // field thus shows the end of the range; its length would be 300, or 0x12C.
    rig.editor->setSelection(500, 200);
    rig.section->refresh(true);
    EXPECT_EQ(rig.sectionText(S::TextRepeat)->getText(), KwString("000000C8"));
    EXPECT_EQ(rig.sectionText(S::TextReplen)->getText(), KwString("000001F4"));

    // The time text and its cuts.
    rig.section->setOffsetFormat(7);   // from a damaged settings file
    // A format beyond the last one is brought down to 2, so a bad stored number can't select a
    // format that doesn't exist.
    EXPECT_EQ(rig.section->getOffsetFormat(), 2u);
    char buffer[32];
    // The unit changes at exactly 1000 and 60000 milliseconds. For 75250 the text takes 60000 off
    // as 1m and leaves 15.250s.
    for (auto c : {std::pair<kw_uint32, const char*>{250, "250ms"}, {999, "999ms"}, {1000, "1.000s"},
                   {1050, "1.050s"}, {60000, "1m0.000s"}, {75250, "1m15.250s"}}) {
        SampleEditorControl::formatMillis(buffer, c.first);
        EXPECT_STREQ(buffer, c.second);
    }
    // The expected texts below count 8363 frames as one second, which is true again once the note
    // is C-4.
    rig.clickButton(S::ButtonNoteDown);   // back to C-4
    // The field is eight characters wide. The full text for 75.12 seconds, with its three
    // decimals, would need nine, so the fraction is dropped and the rest padded on the left. One
    // second fits with its fraction.
    EXPECT_STREQ(rig.section->offsetText((kw_uint32)(8363 * 75.123)).getStrBuffer(), "   1m15s");
    EXPECT_STREQ(rig.section->offsetText(8363).getStrBuffer(), "  1.000s");
}

TEST(SectionSamples, ConfirmationsOnlyWithUndoOff)
{
    SamplesRig rig;
    // With undo on, the crop in the earlier test went ahead without a box. Switching it off is
    // what brings up the question here.
    rig.editor->enableUndoStack(false);
    rig.editor->setSelection(100, 300);
    rig.section->refresh(true);
    rig.clickButton(S::ButtonCrop);
    KwDialogBase* box = rig.section->getMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getID(), S::MessageBoxCrop);
    rig.input.key(VK_ESCAPE, 0x01, 27);   // Escape is No
    EXPECT_EQ(rig.sample->samplen, 4000u);

    rig.clickButton(S::ButtonCrop);
    rig.input.key(VK_RETURN, 0x1C, 13);
    // The selection survived the refused crop, so the second try keeps frames 100 up to but not
    // including 300.
    EXPECT_EQ(rig.sample->samplen, 200u);

    // The bit depth asks whatever the undo setting; Cancel keeps the data.
    KwRadioGroup* depth =
        static_cast<KwRadioGroup*>(rig.section->getSectionContainer()->getControlByID(S::RadioBitDepth));
    // A point 5 pixels under the top edge of the radio group falls on its first choice, 8 bits.
    // The press and release go through the real input path, as a user's would.
    const KwPoint eight(depth->getLocation().x + 8, depth->getLocation().y + 5);
    rig.input.leftDown(eight.x, eight.y);
    rig.input.leftUp(eight.x, eight.y);
    ASSERT_NE(rig.section->getMessageBox(), nullptr);
    EXPECT_EQ(rig.section->getMessageBox()->getID(), S::MessageBoxConvert);
    rig.input.key(VK_ESCAPE, 0x01, 27);
    EXPECT_TRUE(rig.sample->is16Bit());
}

// "No" to converting reads the same bytes at the other width; twice, the
// sample is what it was, the frames behind its loop end included.
TEST(SectionSamples, TheBitDepthTakenWithoutConvertingKeepsEveryByte)
{
    SamplesRig rig;
    const Values before = valuesOf(*rig.sample);
    KwRadioGroup* depth =
        static_cast<KwRadioGroup*>(rig.section->getSectionContainer()->getControlByID(S::RadioBitDepth));
    const KwPoint eight(depth->getLocation().x + 8, depth->getLocation().y + 5);
    // Measured from the bottom edge, to land on the last choice, 16 bits.
    const KwPoint sixteen(depth->getLocation().x + 8, depth->getLocation().y + depth->getSize().height - 6);
    // The order matters: the sample starts at 16 bits, so 8 has to be chosen first for both clicks
    // to change something and ask. The 4000 frames are 8000 bytes, which is where the second
    // reading must find all of them again.
    for (const KwPoint& at : {eight, sixteen}) {
        rig.input.leftDown(at.x, at.y);
        rig.input.leftUp(at.x, at.y);
        ASSERT_NE(rig.section->getMessageBox(), nullptr);
        ASSERT_EQ(rig.section->getMessageBox()->getID(), S::MessageBoxConvert);
        rig.click(rig.section->getMessageBox()->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonNo));
    }
    ASSERT_TRUE(rig.sample->is16Bit());
    ASSERT_EQ(rig.sample->samplen, 4000u);
    EXPECT_EQ(valuesOf(*rig.sample), before);
}

TEST(SectionSamples, TheMenuEnablesWhatTheSampleAllows)
{
    SamplesRig rig;
    SampleEditorControl* w = rig.waveform;
    // Looks an entry up by its id. A missing one records a failure and counts as disabled, so that
    // a removed command can't pass unnoticed in the checks that expect it disabled.
    auto disabled = [](KwContextMenu* m, kw_int32 id) {
        for (kw_int32 i = 0; i < m->getMenu()->getEntries().size(); i++)
            if (m->getMenu()->getEntries().get(i)->identifier == id)
                return (m->getMenu()->getEntries().get(i)->state & KwMenu::StateDisabled) != 0;
        ADD_FAILURE() << "no entry " << id;
        return true;
    };
    // Nothing is selected and nothing has been edited yet, which is why Cut and Undo are expected
    // to be disabled.
    const KwPoint p = rig.at(200);
    rig.input.rightDown(p.x, p.y);
    rig.input.rightUp(p.x, p.y);
    EXPECT_TRUE(rig.screen.hasContextMenu(w->getContextMenu()));
    EXPECT_TRUE(disabled(w->getContextMenu(), SampleEditorControl::MenuCommandIDCut));
    EXPECT_TRUE(disabled(w->getContextMenu(), SampleEditorControl::MenuCommandIDUndo));
    EXPECT_FALSE(disabled(w->getContextMenu(), SampleEditorControl::MenuCommandIDSelectAll));
    EXPECT_FALSE(disabled(w->getSubMenuAdvanced(), SampleEditorControl::MenuCommandIDSwapByteOrder));
    EXPECT_TRUE(disabled(w->getSubMenuAdvanced(), SampleEditorControl::MenuCommandIDXFade));
    EXPECT_FALSE(disabled(w->getSubMenuGenerators(), SampleEditorControl::MenuCommandIDGenerateSine));
    zt_test::dumpFrame(rig.device, "SectionSamples.Menu");
    // The first menu has to be closed here, or the check after the next right press would find it
    // still open.
    rig.screen.setContextMenuControl(nullptr, true);

    // A right press below the waveform area opens nothing.
    const KwPoint below(p.x, w->getLocation().y + w->getVisibleHeight() + 5);
    rig.input.rightDown(below.x, below.y);
    rig.input.rightUp(below.x, below.y);
    EXPECT_FALSE(rig.screen.hasContextMenu(w->getContextMenu()));

    // An empty slot: every tool off, "New" on.
    rig.editor->clearSample();
    // Opened by a direct call this time, after the slot was emptied, so that the entries take
    // their states from the empty sample.
    w->invokeContextMenu(p, true);
    EXPECT_FALSE(disabled(w->getContextMenu(), SampleEditorControl::MenuCommandIDNew));
    EXPECT_TRUE(disabled(w->getContextMenu(), SampleEditorControl::MenuCommandIDSelectAll));
    EXPECT_TRUE(disabled(w->getSubMenuGenerators(), SampleEditorControl::MenuCommandIDGenerateNoise));
    EXPECT_TRUE(disabled(w->getSubMenuProtracker(), SampleEditorControl::MenuCommandIDPTBoost));
}

TEST(SectionSamples, ToolDialogsShowTheirDefaultsAndRememberValues)
{
    SamplesRig rig;
    SampleEditorControl* w = rig.waveform;
    w->executeMenuCommand(SampleEditorControl::MenuCommandIDNew);
    DialogWithValues* d = static_cast<DialogWithValues*>(w->getToolDialog());
    ASSERT_NE(d, nullptr);
    // A first opening shows the built-in default. The value confirmed below then takes its place,
    // and the next opening shows 5000.
    EXPECT_EQ(d->getValueOne(), 100.0f);
    d->setValueOne(5000.0f);
    rig.input.key(VK_RETURN, 0x1C, 13);
    rig.input.key(VK_RETURN, 0x1C, 13);
    EXPECT_EQ(rig.sample->samplen, 5000u);
    EXPECT_EQ(w->getLastValues().newSampleSize, 5000);
    w->executeMenuCommand(SampleEditorControl::MenuCommandIDNew);
    EXPECT_EQ(static_cast<DialogWithValues*>(w->getToolDialog())->getValueOne(), 5000.0f);
    // Escape closes the dialog without applying it, so the sample and the remembered values stay
    // as they are for the next command.
    rig.input.key(VK_ESCAPE, 0x01, 27);

    w->executeMenuCommand(SampleEditorControl::MenuCommandIDVolumeFade);
    d = static_cast<DialogWithValues*>(w->getToolDialog());
    EXPECT_EQ(d->getValueOne(), 100.0f);
    EXPECT_EQ(d->getValueTwo(), 100.0f);
    rig.input.key(VK_ESCAPE, 0x01, 27);
    w->executeMenuCommand(SampleEditorControl::MenuCommandIDDCOffset);
    EXPECT_EQ(static_cast<DialogWithValues*>(w->getToolDialog())->getValueOne(), 0.0f);
    rig.input.key(VK_ESCAPE, 0x01, 27);

    // The remembered values travel as text, keys in any case.
    KwDictionary* text = w->getLastValues().convertToDictionary();
    const KwString serialised = text->serializeToString();
    delete text;
    EXPECT_NE(std::string(serialised.getStrBuffer()).find("newSampleSize=5000"), std::string::npos);
    EXPECT_NE(std::string(serialised.getStrBuffer()).find("boostSampleVolume=-"), std::string::npos);
    SampleEditorControlLastValues restored;
    // A float travels as the integer with the same bits: 1120403456 is 0x42C80000, which is
    // 100.0f. The keys match in upper and lower case alike, and the unknown key is skipped without
    // spoiling the others.
    KwDictionary* parsed = KwDictionary::createFromString("NEWSAMPLESIZE=777;waveformvolume=1120403456;bogus=1");
    ASSERT_NE(parsed, nullptr);
    restored.restoreFromDictionary(*parsed);
    delete parsed;
    EXPECT_EQ(restored.newSampleSize, 777);
    EXPECT_EQ(restored.waveFormVolume, 100.0f);
    // The text held no such key, so the value stays unset and does not become 0, which would be a
    // real offset.
    EXPECT_FALSE(SampleEditorControlLastValues::isSet(restored.DCOffset));
    // NaN counts as unset whatever its bits, so the check can't be a comparison with one
    // particular value.
    EXPECT_FALSE(SampleEditorControlLastValues::isSet(std::nanf("")));

    // The equaliser keeps its bands in single precision, without drift.
    w->executeMenuCommand(SampleEditorControl::MenuCommandIDEQ3Band);
    DialogEQ* eq = static_cast<DialogEQ*>(w->getToolDialog());
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->getBandParam(0), 0.5f);
    eq->setBandParam(1, 0.3f);
    // Compared exactly: a detour through a coarser scale would return something near 0.3f and fail
    // here.
    EXPECT_EQ(eq->getBandParam(1), 0.3f);
    // There is no band 5 among three. The write is ignored and the read gives 0, so a wrong index
    // doesn't disturb a neighbouring band.
    eq->setBandParam(5, 1.0f);
    EXPECT_EQ(eq->getBandParam(5), 0.0f);
    zt_test::dumpFrame(rig.device, "SectionSamples.EQ3");
    rig.input.key(VK_RETURN, 0x1C, 13);
    EXPECT_TRUE(w->getLastValues().hasEQ3BandValues);
    w->executeMenuCommand(SampleEditorControl::MenuCommandIDEQ3Band);
    EXPECT_EQ(static_cast<DialogEQ*>(w->getToolDialog())->getBandParam(1), 0.3f);
    rig.input.key(VK_ESCAPE, 0x01, 27);

    // The resample dialog comes preset from the sample; Ok unchanged does nothing.
    rig.sample->relnote = 60;
    rig.sample->finetune = 0;
    const zp_uint32 length = rig.sample->samplen;
    w->executeMenuCommand(SampleEditorControl::MenuCommandIDResample);
    DialogResample* r = static_cast<DialogResample*>(w->getToolDialog());
    EXPECT_EQ(r->getRelNote(), 48);
    EXPECT_EQ(r->getNewSize(), length);
    zt_test::dumpFrame(rig.device, "SectionSamples.Resample");
    rig.input.key(VK_RETURN, 0x1C, 13);
    rig.input.key(VK_RETURN, 0x1C, 13);
    EXPECT_EQ(rig.sample->samplen, length);
    EXPECT_EQ(rig.sample->relnote, 60);
}

TEST(SectionSamples, ResampleDialogSteps)
{
    // The dialog is tested on a bare screen without the tracker, so events are made by hand and
    // given to the screen directly.
    zt_test::ScreenRig screen;
    DialogResponder responder;
    DialogResample d(&screen.screen, &responder, 305419896);
    d.setRelNote(0);
    d.setFineTune(0);
    d.setSize(10000);
    EXPECT_EQ(d.getC4Speed(), 8363.0f);
    EXPECT_EQ(d.getNewSize(), 10000u);
    d.show(true);
    KwControl* plus = d.getMessageBoxContainer()->getControlByID(DialogResample::ButtonRelNotePlus);
    ASSERT_NE(plus, nullptr);
    // Each press and release raises the note by one. Twelve make an octave, which doubles the rate
    // from 8363 to 16726 and the size with it, from 10000 to 20000 or 0x4E20.
    for (int i = 0; i < 12; i++) {
        const KwPoint p(plus->getLocation().x + 3, plus->getLocation().y + 3);
        KwEvent down = zt_test::pointEvent(evLeftDown, p.x, p.y);
        screen.screen.raiseEvent(&down);
        KwEvent up = zt_test::pointEvent(evLeftUp, p.x, p.y);
        screen.screen.raiseEvent(&up);
    }
    EXPECT_EQ(d.getRelNote(), 12);
    EXPECT_EQ(d.getC4Speed(), 16726.0f);
    EXPECT_EQ(d.getNewSize(), 0x4E20u);
    EXPECT_FALSE(d.isUnchangedFromPreset());
    // The limits: relative note -48..48, finetune -128..127, rate 0..262140.
    d.setRelNote(200);
    EXPECT_EQ(d.getRelNote(), 48);
    d.setRelNote(-200);
    EXPECT_EQ(d.getRelNote(), -48);
    // Four octaves down divide the rate by 16: 8363 / 16 is 522.69, and the dialog keeps the whole
    // part.
    EXPECT_EQ(d.getC4Speed(), 522.0f);
    d.setFineTune(500);
    EXPECT_EQ(d.getFineTune(), 127);
    d.setFineTune(-500);
    EXPECT_EQ(d.getFineTune(), -128);
    // A rate typed far out of range is held at the nearest limit, here the maximum and below it
    // zero for a negative one.
    d.setC4Speed(1e9f);
    EXPECT_EQ(d.getC4Speed(), DialogResample::MaxC4Speed);
    d.setC4Speed(-5.0f);
    EXPECT_EQ(d.getC4Speed(), 0.0f);
    // The rates are compared to the last bit, so any change to the formula or the order of its
    // roundings shows up here. A finetune of -128 is about one semitone down, close to 8363 /
    // 1.0595.
    EXPECT_EQ(DialogResample::rateOf(0, -1), 8358.1162109375f);
    EXPECT_EQ(DialogResample::rateOf(0, -128), 7892.6455078125f);
}

} // namespace
