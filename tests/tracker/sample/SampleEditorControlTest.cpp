// The waveform as the user meets it in the samples section: zoom and scroll
// by buttons, wheel and scroll bar; the view each undo step brings back;
// loop-marker and selection drags with their modifiers; the pen; auto-scroll
// at the edges and the menu from a held button; the pixels of waveform,
// selection, play marks, loop and offsets; the tool dialogs' ranges.
#include "SamplesRig.h"

#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "controls/KwScrollbar.h"
#include "controls/KwSlider.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "config/TrackerConfig.h"
#include "sample/DialogEQ.h"
#include "sample/DialogResample.h"
#include "shell/dialogs/DialogWithValues.h"
#include "support/ControlsTestSupport.h"

#include <cmath>
#include <limits>

using namespace sample_test;

namespace {

typedef SectionSamples S;
typedef SampleEditorControl W;

// Modifier keys held for one scope, as the platform reports them.
struct Held
{
    explicit Held(KeyModifiers m) : bits(m) { setKeyModifier(bits); }
    ~Held() { clearKeyModifier(bits); }
    KeyModifiers bits;
};

bool disabledEntry(KwContextMenu* m, kw_int32 id)
{
    for (kw_int32 i = 0; i < m->getMenu()->getEntries().size(); i++)
        if (m->getMenu()->getEntries().get(i)->identifier == id)
            return (m->getMenu()->getEntries().get(i)->state & KwMenu::StateDisabled) != 0;
    ADD_FAILURE() << "no entry " << id;
    return true;
}

// The view that zoomIn(0.75, c) and zoomOut(1.25, c) give, worked out with
// the same float steps.
struct View
{
    float scale;
    kw_int32 start;
};

View zoomedIn(float scale, kw_int32 centre, kw_int32 length, kw_int32 width)
{
    const float s = 0.75f * scale;
    float left = (float)centre - s * (float)(width / 2);
    if (left < 0)
        left = 0;
    float x = s < 0.05f ? 0.05f : s;
    const float limit = std::max((float)length / (float)width, 0.05f);
    if (limit < x)
        x = limit;
    const float right = (float)width * x + left;
    if (right >= (float)length)
        left = std::max(0.0f, left - (right - (float)length));
    return View{x, (kw_int32)(left / x)};
}

TEST(SampleEditorControl, ZoomAndScrollByButtonsWheelAndScrollBar)
{
    SamplesRig rig;
    W* w = rig.waveform;
    const float whole = 4000.0f / 312.0f;
    EXPECT_FLOAT_EQ(w->getXScale(), whole);
    EXPECT_EQ(w->getMaxWidth(), 312);
    EXPECT_FALSE(w->canZoomOut());
    EXPECT_FALSE(rig.sectionButton(S::ButtonZoomOut)->isClickable());

    // "+": the sample at the left edge becomes the centre, here frame 0.
    rig.clickButton(S::ButtonZoomInSmall);
    EXPECT_FLOAT_EQ(w->getXScale(), 0.75f * whole);
    EXPECT_EQ(w->getStartPos(), 0);
    EXPECT_TRUE(w->canZoomOut());
    EXPECT_TRUE(rig.sectionButton(S::ButtonZoomOut)->isClickable());
    EXPECT_EQ(w->getScrollbar()->getBarSize(), (kw_int32)(312.0f / (float)w->getMaxWidth() * 65536.0f));

    // The wheel zooms around the sample under the pointer and goes no further.
    const KwPoint p = rig.at(2000);
    const kw_int32 under = w->positionToSample(p);
    const View expected = zoomedIn(w->getXScale(), under, 4000, 312);
    EXPECT_EQ(zt_test::wheel(rig.screen, p.x, p.y, -1), 0);
    EXPECT_FLOAT_EQ(w->getXScale(), expected.scale);
    EXPECT_EQ(w->getStartPos(), expected.start);
    EXPECT_NEAR(w->getCurrentPosition() + w->getCurrentDisplayRange() / 2, under, w->getXScale() + 1);
    EXPECT_EQ(zt_test::wheel(rig.screen, p.x, p.y, 0), 0);
    EXPECT_FLOAT_EQ(w->getXScale(), expected.scale);

    // The scroll bar's arrows move by a 64th of the view.
    KwScrollbar* bar = w->getScrollbar();
    const kw_int32 before = w->getStartPos();
    const KwPoint forward(bar->getLocation().x + bar->getSize().width - 3, bar->getLocation().y + 4);
    zt_test::click(rig.input, forward.x, forward.y);
    EXPECT_EQ(w->getStartPos(), before + (312 >> 6));
    const KwPoint back(bar->getLocation().x + 3, bar->getLocation().y + 4);
    zt_test::click(rig.input, back.x, back.y);
    zt_test::click(rig.input, back.x, back.y);
    EXPECT_EQ(w->getStartPos(), before - (312 >> 6));

    // Wheel up zooms out, never beyond the whole sample.
    for (int i = 0; i < 20; i++)
        zt_test::wheel(rig.screen, p.x, p.y, 1);
    EXPECT_FLOAT_EQ(w->getXScale(), whole);
    EXPECT_EQ(w->getStartPos(), 0);
    EXPECT_FALSE(w->canZoomOut());

    // "Show rng" fits the selection, "Zoom out" doubles, "Show all" fits all.
    rig.editor->setSelection(1000, 1312);
    rig.section->refresh(false);
    rig.clickButton(S::ButtonShowRange);
    EXPECT_FLOAT_EQ(w->getXScale(), 1.0f);
    EXPECT_EQ(w->getStartPos(), 1000);
    rig.clickButton(S::ButtonZoomOut);
    EXPECT_FLOAT_EQ(w->getXScale(), 2.0f);
    rig.clickButton(S::ButtonShowAll);
    EXPECT_FLOAT_EQ(w->getXScale(), whole);
    EXPECT_EQ(w->getStartPos(), 0);
}

TEST(SampleEditorControl, AShortSampleShowsTwentyPixelsPerFrame)
{
    SamplesRig rig(10, false);
    W* w = rig.waveform;
    EXPECT_FLOAT_EQ(w->getXScale(), 0.05f);
    EXPECT_EQ(w->getMaxWidth(), 200);
    EXPECT_EQ(w->getStartPos(), 0);
    rig.clickButton(S::ButtonZoomInSmall);
    EXPECT_FLOAT_EQ(w->getXScale(), 0.05f);
    EXPECT_EQ(w->positionToSample(rig.at(7)), 7);
    // Beyond the sample's right end the position stays on its length.
    EXPECT_EQ(w->positionToSample(KwPoint(300, 100)), 10);
}

TEST(SampleEditorControl, UndoAndRedoBringBackTheViewOfTheirStep)
{
    SamplesRig rig;
    W* w = rig.waveform;
    rig.clickButton(S::ButtonZoomInSmall);
    rig.clickButton(S::ButtonZoomInSmall);
    const KwPoint p = rig.at(1500);
    zt_test::wheel(rig.screen, p.x, p.y, -1);
    const float scale = w->getXScale();
    const kw_int32 start = w->getStartPos();
    const kw_int32 bar = w->getScrollbar()->getBarPosition();
    ASSERT_GT(start, 0);
    w->executeMenuCommand(W::MenuCommandIDReverse);
    rig.clickButton(S::ButtonShowAll);
    ASSERT_NE(w->getXScale(), scale);

    rig.clickButton(S::ButtonUndo);
    EXPECT_FLOAT_EQ(w->getXScale(), scale);
    EXPECT_EQ(w->getStartPos(), start);
    EXPECT_EQ(w->getScrollbar()->getBarPosition(), bar);
    rig.clickButton(S::ButtonShowAll);
    rig.clickButton(S::ButtonRedo);
    EXPECT_FLOAT_EQ(w->getXScale(), scale);
    EXPECT_EQ(w->getStartPos(), start);

    // A crop that leaves the view beyond the sample's end refits it.
    rig.editor->setSelection(0, 300);
    rig.section->refresh(false);
    rig.clickButton(S::ButtonCrop);
    EXPECT_EQ(rig.sample->samplen, 300u);
    EXPECT_EQ(w->getStartPos(), 0);
    EXPECT_FLOAT_EQ(w->getXScale(), 300.0f / 312.0f);
}

struct MarkerCase
{
    const char* name;
    bool endMarker;
    KeyModifiers modifiers;
    kw_int32 to;
    kw_int32 loopStart, loopLength;
};

TEST(SampleEditorControl, LoopMarkerDragsAndTheirModifiers)
{
    // The loop runs 1000..3000 in 4000 frames; positions are whole pixels of
    // about 13 frames, so the expectations allow one pixel.
    const MarkerCase cases[] = {
        {"start left, end stays", false, ModNone, 500, 500, 2500},
        {"start past the end: nothing", false, ModNone, 3500, 1000, 2000},
        {"start with Alt: the loop moves", false, ModAlt, 1500, 1500, 2000},
        {"start with Ctrl: nothing", false, ModCtrl, 500, 1000, 2000},
        {"end right", true, ModNone, 3500, 1000, 2500},
        {"end before the start: nothing", true, ModNone, 500, 1000, 2000},
        {"end with Alt: the loop moves", true, ModAlt, 2500, 500, 2000},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        SamplesRig rig;
        W* w = rig.waveform;
        const kw_int32 x = w->getLocation().x, y = w->getLocation().y;
        const float scale = w->getXScale();
        const kw_int32 column =
            c.endMarker ? (kw_int32)((float)x + 3000.0f / scale) : (kw_int32)((float)x + 1000.0f / scale);
        const KwPoint press(column, c.endMarker ? y + w->getVisibleHeight() - 4 : y + 6);
        EXPECT_TRUE(c.endMarker ? w->hitsLoopend(&press) : w->hitsLoopstart(&press));
        const KwPoint target = rig.at(c.to, press.y - y);
        {
            Held held(c.modifiers);
            rig.input.leftDown(press.x, press.y);
            EXPECT_EQ(w->getMarkerDragState(), c.endMarker ? W::MarkerDragLoopEnd : W::MarkerDragLoopStart);
            rig.input.move(target.x, target.y);
            // The markers follow the mouse; the sample keeps its loop until the release.
            EXPECT_NEAR(w->getRepeatStart(), c.loopStart, scale + 1);
            EXPECT_EQ(rig.sample->loopstart, 1000u);
            rig.input.leftUp(target.x, target.y);
        }
        EXPECT_NEAR((double)rig.sample->loopstart, c.loopStart, scale + 1);
        EXPECT_NEAR((double)rig.sample->looplen, c.loopLength, scale + 1);
        EXPECT_EQ(w->getMarkerDragState(), W::MarkerDragNone);
    }
}

TEST(SampleEditorControl, SelectionEdgesWithCtrlMovesWithAltAndShiftDraws)
{
    SamplesRig rig(4000, false);
    W* w = rig.waveform;
    const float scale = w->getXScale();
    rig.drag(rig.at(1000), rig.at(2000));
    ASSERT_NEAR(rig.editor->getSelectionStart(), 1000, scale + 1);
    ASSERT_NEAR(rig.editor->getSelectionEnd(), 2000, scale + 1);
    const kw_int32 left = rig.editor->getSelectionStart(), right = rig.editor->getSelectionEnd();
    const KwPoint leftEdge((kw_int32)((float)left / scale) + w->getLocation().x + 2, 100);
    const KwPoint rightEdge((kw_int32)((float)right / scale) + w->getLocation().x + 2, 100);

    // Ctrl on an edge drags that edge.
    {
        Held ctrl(ModCtrl);
        rig.input.move(leftEdge.x, leftEdge.y);
        EXPECT_EQ(rig.screen.getCurrentActiveMouseCursor(), CursorResizeLeft);
        rig.drag(leftEdge, rig.at(600, 42));
    }
    EXPECT_NEAR(rig.editor->getSelectionStart(), 600, scale + 1);
    EXPECT_EQ(rig.editor->getSelectionEnd(), right);
    {
        Held ctrl(ModCtrl);
        rig.input.move(rightEdge.x, rightEdge.y);
        EXPECT_EQ(rig.screen.getCurrentActiveMouseCursor(), CursorResizeRight);
        rig.drag(rightEdge, rig.at(2400, 42));
    }
    EXPECT_NEAR(rig.editor->getSelectionEnd(), 2400, scale + 1);
    EXPECT_EQ(rig.screen.getCurrentActiveMouseCursor(), CursorDefault);

    // Alt inside the selection moves it whole.
    const kw_int32 s0 = rig.editor->getSelectionStart(), e0 = rig.editor->getSelectionEnd();
    {
        Held alt(ModAlt);
        rig.input.move(rig.at(1500).x, 100);
        EXPECT_EQ(rig.screen.getCurrentActiveMouseCursor(), CursorHand);
        rig.drag(KwPoint(rig.at(1500).x, 100), KwPoint(rig.at(1800).x, 100));
    }
    EXPECT_EQ(rig.editor->getSelectionEnd() - rig.editor->getSelectionStart(), e0 - s0);
    EXPECT_NEAR(rig.editor->getSelectionStart() - s0, 300, scale + 1);

    // A Ctrl click away from the edges changes nothing.
    const kw_int32 s1 = rig.editor->getSelectionStart(), e1 = rig.editor->getSelectionEnd();
    {
        Held ctrl(ModCtrl);
        rig.input.move(rig.at(3500).x, 100);
        zt_test::click(rig.input, rig.at(3500).x, 100);
    }
    EXPECT_EQ(rig.editor->getSelectionStart(), s1);
    EXPECT_EQ(rig.editor->getSelectionEnd(), e1);

    // Shift draws one stroke: a flat line at full scale from the top row, one undo step.
    const SamplePicture before = SamplePicture::of(*rig.sample);
    const kw_int32 untouched = rig.sample->getSampleValue(500);
    {
        Held shift(ModShift);
        const kw_int32 top = w->getLocation().y + 1;
        rig.drag(KwPoint(rig.at(3000).x, top), KwPoint(rig.at(3200).x, top));
    }
    EXPECT_EQ(rig.editor->getSelectionStart(), s1);
    const float value = rig.editor->getFloatSampleFromWaveform(3100);
    EXPECT_NEAR(value, 1.0f, 0.01f);
    EXPECT_NEAR(rig.editor->getFloatSampleFromWaveform(3050), value, 1e-6f);
    EXPECT_EQ(rig.sample->getSampleValue(500), untouched);
    rig.clickButton(S::ButtonUndo);
    EXPECT_TRUE(SamplePicture::of(*rig.sample) == before);
}

TEST(SampleEditorControl, AutoScrollAtTheEdgesAndTheMenuFromAHeldButton)
{
    SamplesRig rig(4000, false);
    W* w = rig.waveform;
    for (int i = 0; i < 4; i++)
        rig.clickButton(S::ButtonZoomInSmall);
    ASSERT_EQ(w->getStartPos(), 0);
    const kw_int32 x = w->getLocation().x, y = w->getLocation().y, width = w->getSize().width;
    // Press in the middle, drag into the right edge zone and hold: every
    // repeat after the 26th tick scrolls by a 64th of the view.
    rig.input.leftDown(x + 100, y + 40);
    rig.input.move(x + 150, y + 40);
    rig.input.move(x + width - 5, y + 40);
    rig.input.ticks(25);
    EXPECT_EQ(w->getStartPos(), 0);
    rig.input.ticks(5);
    EXPECT_EQ(w->getStartPos(), 5 * (312 >> 6));
    EXPECT_EQ(rig.editor->getSelectionEnd(), w->positionToSample(KwPoint(x + width - 5, y + 40)));
    // The left zone scrolls back; the middle holds still.
    rig.input.move(x + 2 + 5, y + 40);
    rig.input.ticks(2);
    EXPECT_EQ(w->getStartPos(), 3 * (312 >> 6));
    rig.input.move(x + 150, y + 40);
    rig.input.ticks(3);
    EXPECT_EQ(w->getStartPos(), 3 * (312 >> 6));
    rig.input.leftUp(x + 150, y + 40);
    EXPECT_FALSE(rig.screen.hasContextMenu(w->getContextMenu()));
    EXPECT_TRUE(w->hasValidSelection());

    // Held still, the button opens the menu at the pointer; the press has
    // collapsed the selection, so its entries are off.
    rig.input.leftDown(x + 60, y + 40);
    rig.input.ticks(26);
    EXPECT_TRUE(rig.screen.hasContextMenu(w->getContextMenu()));
    EXPECT_EQ(w->getContextMenu()->getLocation(), KwPoint(x + 60, y + 40));
    EXPECT_EQ(rig.editor->getSelectionStart(), rig.editor->getSelectionEnd());
    EXPECT_TRUE(disabledEntry(w->getContextMenu(), W::MenuCommandIDCut));
    rig.input.leftUp(x + 60, y + 40);
    rig.screen.setContextMenuControl(nullptr, true);
}

TEST(SampleEditorControl, PixelsOfTheWaveformSelectionMarksLoopAndOffsets)
{
    SamplesRig rig(3120, true);   // 10 frames per column
    W* w = rig.waveform;
    // A full-scale square: +32767 in the first half, -32768 in the second.
    for (kw_int32 i = 0; i < 3120; i++)
        rig.editor->setFloatSampleInWaveform(i, i < 1560 ? 1.0f : -1.0f);
    rig.editor->setSelection(400, 800);
    W::ShowMark* marks = w->getShowMarks();
    marks[0].pos = 1000;
    marks[0].intensity = 255;
    marks[0].panning = 0;
    marks[1].pos = 2000;
    marks[1].intensity = 255;
    marks[1].panning = 255;
    marks[2].pos = 2500;
    marks[2].intensity = 0;   // hidden
    marks[2].panning = 128;
    EXPECT_TRUE(w->showMarksVisible());
    rig.section->refresh(false);
    rig.screen.paint();
    const KwDisplayDeviceMemory& d = rig.device;
    const kw_int32 x = w->getLocation().x, y = w->getLocation().y, vh = w->getVisibleHeight();
    const kw_int32 centre = y + 2 + vh / 2;
    const float ys = (float)((vh - 4) / 2) / 32768.0f;
    const kw_int32 high = centre - (kw_int32)(ys * 32767.0f);
    const kw_int32 low = centre + (kw_int32)(ys * 32768.0f);
    const KwColor outside(255, 255, 128), white(255, 255, 255);
    // Column i shows frame 10 i: high in the first half, low in the second.
    EXPECT_EQ(d.getPixel(x + 2 + 20, high), outside);
    EXPECT_EQ(d.getPixel(x + 2 + 250, low), outside);
    for (kw_int32 row = y + 2; row < high; row++)
        EXPECT_NE(d.getPixel(x + 2 + 20, row), outside) << row;
    // Inside the selection the line is white, the centre line inverse-dark.
    EXPECT_EQ(d.getPixel(x + 2 + 60, high), white);
    const KwColor& border = TrackerConfig::colorThemeMain;
    EXPECT_EQ(d.getPixel(x + 2 + 60, centre),
              KwColor(255 - border.r / 2, 255 - border.g / 2, 255 - border.b / 2));
    EXPECT_EQ(d.getPixel(x + 2 + 250, centre), border);
    // The selection band is shaded, brightest at the centre line.
    EXPECT_NE(d.getPixel(x + 2 + 60, y + 10), KwColor(0, 0, 0));
    EXPECT_EQ(d.getPixel(x + 2 + 120, y + 10), KwColor(0, 0, 0));
    // Play marks by panning; the hidden one leaves no line.
    const kw_int32 row = centre + 10;
    EXPECT_EQ(d.getPixel(x + 2 + 100, row), KwColor(255, 255, 0));
    EXPECT_EQ(d.getPixel(x + 2 + 200, row), KwColor(255, 0, 255));
    EXPECT_EQ(d.getPixel(x + 2 + 250, row), KwColor(0, 0, 0));
    // The loop's lines: 780..2340.
    EXPECT_EQ(d.getPixel(x + 2 + 78, row), KwColor(255, 128, 64));
    EXPECT_EQ(d.getPixel(x + 2 + 234, row), KwColor(255, 128, 64));

    // The end offset in the top right corner, magenta, in each format.
    const KwRect corner(x + w->getVisibleWidth() - 40, y + 2, x + w->getVisibleWidth() + 2, y + 10);
    std::vector<std::vector<KwColor>> texts;
    for (kw_uint32 format = 0; format < 3; format++) {
        rig.section->setOffsetFormat(format);
        rig.section->refresh(false);
        rig.screen.paint();
        std::vector<KwColor> picture;
        bool magenta = false;
        for (kw_int32 py = corner.y1; py < corner.y2; py++)
            for (kw_int32 px = corner.x1; px < corner.x2; px++) {
                picture.push_back(d.getPixel(px, py));
                magenta = magenta || d.getPixel(px, py) == KwColor(255, 0, 255);
            }
        EXPECT_TRUE(magenta) << format;
        texts.push_back(picture);
    }
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1], texts[2]);
    EXPECT_NE(texts[0], texts[2]);
}

struct DialogCase
{
    kw_int32 command;
    float one, two;       // defaults; NaN without a second value
    float min1, max1, min2, max2;
    float remembered;     // entered in the first field
};

TEST(SampleEditorControl, ToolDialogsRangesDefaultsAndRememberedValues)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    const DialogCase cases[] = {
        {W::MenuCommandIDVolumeBoost, 100, none, -10000, 10000, 0, 0, 150},
        {W::MenuCommandIDVolumeFade, 100, 100, -10000, 10000, -10000, 10000, 50},
        {W::MenuCommandIDDCOffset, 0, none, -100, 100, 0, 0, 10},
        {W::MenuCommandIDGenerateSine, 100, 1, -1000, 1000, 0, 1000, 80},
        {W::MenuCommandIDGenerateSquare, 80, 1, -1000, 1000, 0, 1000, 70},
        {W::MenuCommandIDGenerateTriangle, 70, 1, -1000, 1000, 0, 1000, 60},
        {W::MenuCommandIDGenerateSawtooth, 60, 1, -1000, 1000, 0, 1000, 50},
        {W::MenuCommandIDGenerateSilence, 100, none, 3, 10485759, 0, 0, 20},
        {W::MenuCommandIDNew, 100, none, 3, 10485759, 0, 0, 500},
    };
    SamplesRig rig;
    W* w = rig.waveform;
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.command);
        w->executeMenuCommand(c.command);
        DialogWithValues* d = static_cast<DialogWithValues*>(w->getToolDialog());
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(rig.screen.getModalControl() != nullptr);
        EXPECT_EQ(d->getValueOne(), c.one);
        if (!std::isnan(c.two)) {
            EXPECT_EQ(d->getValueTwo(), c.two);
            d->setValueTwo(-1e9f);
            EXPECT_EQ(d->getValueTwo(), c.min2);
            d->setValueTwo(1e9f);
            EXPECT_EQ(d->getValueTwo(), c.max2);
            d->setValueTwo(c.two);
        }
        d->setValueOne(-1e9f);
        EXPECT_EQ(d->getValueOne(), c.min1);
        d->setValueOne(1e9f);
        EXPECT_EQ(d->getValueOne(), c.max1);
        d->setValueOne(c.remembered);
        rig.input.key(VK_RETURN, 0x1C, 13);
        rig.input.key(VK_RETURN, 0x1C, 13);
        EXPECT_EQ(rig.screen.getModalControl(), nullptr);
        w->executeMenuCommand(c.command);
        EXPECT_EQ(static_cast<DialogWithValues*>(w->getToolDialog())->getValueOne(), c.remembered);
        rig.input.key(VK_ESCAPE, 0x01, 27);
    }
    // The waveform generators share their values.
    EXPECT_EQ(w->getLastValues().waveFormVolume, 50.0f);
    EXPECT_EQ(rig.sample->samplen, 500u);

    // An equaliser band travels through its slider without drift.
    w->executeMenuCommand(W::MenuCommandIDEQ10Band);
    DialogEQ* eq = static_cast<DialogEQ*>(w->getToolDialog());
    ASSERT_NE(eq, nullptr);
    eq->setBandParam(1, 0.3f);
    KwSlider* slider =
        static_cast<KwSlider*>(eq->getMessageBoxContainer()->getControlByID(DialogEQ::SliderFirst + 1));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getCurrentValue(), 168u);
    EXPECT_EQ(eq->getBandParam(1), 0.3f);
    zt_test::click(rig.input, zt_test::TrackerRig::centreOf(eq->getMessageBoxContainer()->getControlByID(DialogEQ::ButtonReset)).x,
                   zt_test::TrackerRig::centreOf(eq->getMessageBoxContainer()->getControlByID(DialogEQ::ButtonReset)).y);
    EXPECT_EQ(eq->getBandParam(1), 0.5f);
    rig.input.key(VK_ESCAPE, 0x01, 27);
    EXPECT_FALSE(w->getLastValues().hasEQ10BandValues);
}

// Menu, Advanced, "Volume fade...": a click into the end field and "0"
// typed there, Ok: the sample fades from 100 % to 0 %.
TEST(SampleEditorControl, AClickIntoTheFadesEndFieldEditsTheEnd)
{
    SamplesRig rig(Values(1001, 20000), true, 0, 0, 0);
    W* w = rig.waveform;
    w->executeMenuCommand(W::MenuCommandIDVolumeFade);
    DialogWithValues* d = static_cast<DialogWithValues*>(w->getToolDialog());
    ASSERT_NE(d, nullptr);
    KwContainer* box = d->getMessageBoxContainer();
    rig.click(box->getControlByID(DialogWithValues::ListValueTwo));
    rig.input.key(VK_END, 0x4F, 0);
    for (int i = 0; i < 8; i++)
        rig.input.key(VK_BACK, 0x0E, 0);
    rig.input.key('0', 0x0B, '0');
    rig.click(box->getControlByID(KwDialogBase::ButtonOkay));
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
    EXPECT_EQ(w->getLastValues().fadeSampleVolumeStart, 100.0f);
    EXPECT_EQ(w->getLastValues().fadeSampleVolumeEnd, 0.0f);
    const Values after = valuesOf(*rig.sample);
    ASSERT_EQ(after.size(), 1001u);
    EXPECT_NEAR(after[0], 20000, 40);
    EXPECT_NEAR(after[500], 10000, 40);
    EXPECT_NEAR(after[1000], 0, 40);
}

// The resample dialog's three fields: a click into any of them edits it,
// and Tab goes on from the field clicked.
TEST(SampleEditorControl, AClickIntoAResampleFieldEditsIt)
{
    SamplesRig rig;
    rig.sample->relnote = 0;
    rig.sample->finetune = 0;
    W* w = rig.waveform;
    w->executeMenuCommand(W::MenuCommandIDResample);
    DialogResample* r = static_cast<DialogResample*>(w->getToolDialog());
    ASSERT_NE(r, nullptr);
    KwContainer* box = r->getMessageBoxContainer();
    const auto field = [&](kw_int32 id) { return static_cast<KwListBox*>(box->getControlByID(id)); };
    const auto retype = [&](kw_int32 id, const std::string& text) {
        rig.click(field(id));
        ASSERT_TRUE(field(id)->isEditing()) << id;
        rig.input.key(VK_END, 0x4F, 0);
        for (int i = 0; i < 10; i++)
            rig.input.key(VK_BACK, 0x0E, 0);
        for (char c : text)
            rig.input.key(static_cast<kw_uint16>(c == '.' ? 190 : c), 0, static_cast<kw_uint16>(c));
    };
    retype(DialogResample::ListC4Speed, "16726");
    EXPECT_FALSE(field(DialogResample::ListRelNote)->isEditing());
    rig.click(field(DialogResample::ListRelNote));
    EXPECT_EQ(r->getC4Speed(), 16726.0f) << "the rate typed was taken as the click left it";
    EXPECT_EQ(r->getRelNote(), 12);
    EXPECT_TRUE(field(DialogResample::ListRelNote)->isEditing());
    EXPECT_FALSE(field(DialogResample::ListC4Speed)->isEditing());
    EXPECT_EQ(std::string(field(DialogResample::ListRelNote)->getItem(0)->getStrBuffer()), "12")
        << "the field clicked shows the note that follows from the rate";
    retype(DialogResample::ListFineTune, "5");
    EXPECT_EQ(std::string(field(DialogResample::ListFineTune)->getItem(0)->getStrBuffer()), "5");
    rig.input.key(VK_TAB, 0x0F, 0);
    EXPECT_EQ(r->getFineTune(), 5);
    EXPECT_TRUE(field(DialogResample::ListC4Speed)->isEditing()) << "Tab goes on from the fine tune";
    rig.input.key(VK_ESCAPE, 0x01, 0);
    rig.input.key(VK_ESCAPE, 0x01, 0);
    EXPECT_EQ(rig.screen.getModalControl(), nullptr);
}

} // namespace
