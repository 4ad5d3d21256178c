// The grid's pixels: the cursor row and cursor in each focus state, the
// row highlights, the play mark, the selection per inner column, the cell
// texts with their dots, muted channels, the menu's heading and the rows of
// the neighbouring patterns.

#include "GridTestSupport.h"

#include "core/KwUIConfig.h"
#include "module/Effects.h"

#include <gtest/gtest.h>

#include <string>

using namespace grid_test;

namespace {

// Halves each component, rounding down. It gives the shade expected on the line below the cursor
// row and on the play mark.
KwColor half(const KwColor& c)
{
    return KwColor(c.r >> 1, c.g >> 1, c.b >> 1);
}

KwColor bright(const KwColor& c)
{
    // The factor counts in 65536ths, so 87163 is about 1.33: a component of 64 becomes 85.
    return c.scaled(87163);
}

// Whether the text stands at (x, y) in the colour: every ink pixel of its
// glyphs has the colour and no blank pixel has it.
::testing::AssertionResult textAt(const KwDisplayDeviceMemory& d, int x, int y, const std::string& text,
                                  const KwColor& colour)
{
    const KwFont* font = KwFont::getFont(KwFont::FONT_TINY);
    const int w = static_cast<int>(font->getCharWidth()), h = static_cast<int>(font->getCharHeight());
    // Compares pixel by pixel and stops at the first mismatch, naming the character and the
    // position. A mismatch is an ink pixel without the colour or a blank pixel with it, so the
    // text colour has to differ from the background, while other background colours don't matter.
    for (size_t i = 0; i < text.size(); i++)
        for (int gy = 0; gy < h; gy++)
            for (int gx = 0; gx < w; gx++) {
                // Strings draw the empty-field dot as the cell's centre pixel.
                const unsigned char code = static_cast<unsigned char>(text[i]);
                const bool ink = code == 0xF4 ? gx == w / 2 && gy == h / 2 : font->getPixelBit(code, gx, gy);
                const KwColor p = d.getPixel(x + static_cast<int>(i) * w + gx, y + gy);
                if (ink != (p == colour))
                    return ::testing::AssertionFailure()
                           << "character " << i << " pixel (" << gx << ", " << gy << ") is (" << p.r << ", " << p.g
                           << ", " << p.b << ")";
            }
    return ::testing::AssertionSuccess();
}

// A string rather than a char, so that expected texts can be joined with +, as in dot + "5".
const std::string dot(1, static_cast<char>(0xF4));

// Starts from a cleared pattern: every cell shows empty fields until a test puts something there.
struct PaintRig : GridRig
{
    explicit PaintRig(int rows = 64, int channels = 8) : GridRig(rows, channels)
    {
        editor()->clearPattern();
        grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
        grid->setRow(0);
    }
    // Screen coordinates of channel c's left edge and of row r's slot top.
    int xc(int c) const { return cellsX() + (c - grid->getFirstVisibleChannel()) * grid->getChannelWidth(); }
    // The row goes through slotOf(), which takes the scroll position into account, so the result
    // holds only for the view at the time of the call.
    int yk(int r) const { return cellsY() + slotOf(r) * fh(); }
    // A pixel of the row's background: the one-pixel gap after the note.
    KwColor gap(int c, int r) const { return device.getPixel(xc(c) + 3 * fw(), yk(r) + 1); }
};

TEST(GridPaint, TheCursorRowInEachFocusState)
{
    struct Case
    {
        const char* name;
        bool focused;
        EditModes mode;
        bool recording;
        KwColor base, cursor;
    };
    // The grey row appears only without the focus in the first edit mode. In the other mode
    // showFocus is off below, so losing the focus leaves the colours alone; recording changes the
    // row's colour but not the cursor's.
    const Case cases[] = {
        {"focused", true, EditModeZarvoTracker, false, TrackerConfig::colorPatternEditorCursorLine,
         TrackerConfig::colorPatternEditorCursor},
        {"unfocused", false, EditModeZarvoTracker, false, KwColor(64, 64, 64),
         KwUIConfig::color(KwUIConfig::ColorGrayedOutSelection)},
        {"unfocusedFT2", false, EditModeFastTracker, false, TrackerConfig::colorPatternEditorCursorLine,
         TrackerConfig::colorPatternEditorCursor},
        {"recording", true, EditModeFastTracker, true, TrackerConfig::colorPatternEditorCursorLineHighLight,
         TrackerConfig::colorPatternEditorCursor},
    };
    for (const Case& c : cases) {
        PaintRig rig;
        rig.grid->switchEditMode(c.mode);
        rig.grid->showFocus = c.mode == EditModeZarvoTracker;
        rig.grid->setRecordMode(c.recording);
        if (!c.focused)
            rig.screen.setFocus(nullptr, false);
        // The cursor box is in channel 0 and the row's own colour is sampled in channel 1, so the
        // box can't cover the sample.
        rig.editor()->setCursor(Position{0, 3, 0});
        rig.paint();
        EXPECT_EQ(rig.gap(1, 3), c.base) << c.name;
        // The cursor row is drawn one pixel beyond its slot on both sides: a brighter line above
        // it and a darker one below.
        EXPECT_EQ(rig.device.getPixel(rig.xc(1) + 3 * rig.fw(), rig.yk(3) - 1), bright(c.base)) << c.name;
        EXPECT_EQ(rig.device.getPixel(rig.xc(1) + 3 * rig.fw(), rig.yk(3) + rig.fh()), half(c.base)) << c.name;
        // The cursor box over the note column; its own lines above and below.
        EXPECT_EQ(rig.device.getPixel(rig.xc(0), rig.yk(3)), c.cursor) << c.name;
        // The box over the note is 15 pixels wide, offsets 0 to 14; offset 15 is the gap and shows
        // the row's colour again.
        EXPECT_EQ(rig.device.getPixel(rig.xc(0) + 14, rig.yk(3) + 5), c.cursor) << c.name;
        EXPECT_EQ(rig.device.getPixel(rig.xc(0) + 15, rig.yk(3)), c.base) << c.name << ": the box ends";
        EXPECT_EQ(rig.device.getPixel(rig.xc(0), rig.yk(3) - 1), bright(c.cursor)) << c.name;
        EXPECT_EQ(rig.device.getPixel(rig.xc(0), rig.yk(3) + rig.fh()), half(c.cursor)) << c.name;
    }
    // The grey cursor row's shades, as the numbers say.
    EXPECT_EQ(bright(KwColor(64, 64, 64)), KwColor(85, 85, 85));
    EXPECT_EQ(half(KwColor(64, 64, 64)), KwColor(32, 32, 32));
}

TEST(GridPaint, TheCursorFollowsItsInnerColumn)
{
    PaintRig rig;
    // Taking the place and width of each inner column from the grid checks both edges of the box:
    // the first and last pixels inside have the cursor colour, the neighbours outside don't.
    for (int inner = 0; inner < 8; inner++) {
        rig.editor()->setCursor(Position{2, 3, inner});
        rig.paint();
        const int x = rig.xc(2) + rig.grid->getInnerColumnX(inner);
        const int w = rig.grid->getInnerColumnWidth(inner);
        EXPECT_EQ(rig.device.getPixel(x, rig.yk(3)), TrackerConfig::colorPatternEditorCursor) << inner;
        EXPECT_EQ(rig.device.getPixel(x + w - 1, rig.yk(3)), TrackerConfig::colorPatternEditorCursor) << inner;
        EXPECT_NE(rig.device.getPixel(x + w, rig.yk(3)), TrackerConfig::colorPatternEditorCursor) << inner;
        EXPECT_NE(rig.device.getPixel(x - 1, rig.yk(3)), TrackerConfig::colorPatternEditorCursor) << inner;
    }
}

TEST(GridPaint, HighlightedRowsAndTheirNumbers)
{
    PaintRig rig;
    // With intervals of 4 and 3, row 12 is a multiple of both and so decides which one takes
    // precedence; rows 4 and 3 each belong to one, row 5 to neither.
    rig.grid->highlightModulo1 = 4;
    rig.grid->highlightModulo2 = 3;
    rig.grid->highlightRow1 = true;
    rig.grid->highlightRow2 = true;
    // The cursor row has its own colour, so it is kept on row 13, away from the rows being
    // sampled.
    rig.editor()->setCursor(Position{0, 13, 0});
    rig.paint();
    EXPECT_EQ(rig.gap(1, 4), TrackerConfig::colorRowHighLight_1);
    EXPECT_EQ(rig.gap(1, 12), TrackerConfig::colorRowHighLight_1) << "the first interval wins";
    EXPECT_EQ(rig.gap(1, 3), TrackerConfig::colorRowHighLight_2);
    EXPECT_EQ(rig.gap(1, 5), TrackerConfig::colorPatternEditorBackground);
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(4), "04", TrackerConfig::colorHighLight_1));
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(3), "03", TrackerConfig::colorHighLight_2));
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(5), "05", KwUIConfig::color(KwUIConfig::ColorStaticText)));

    // Without the row flags only the numbers are coloured; an interval of
    // 0 highlights nothing.
    rig.grid->highlightRow1 = rig.grid->highlightRow2 = false;
    rig.grid->highlightModulo2 = 0;
    // Row 4 loses its background but keeps its coloured number, since the first interval is still
    // 4. Row 3 loses both because its interval is now 0.
    rig.paint();
    EXPECT_EQ(rig.gap(1, 4), TrackerConfig::colorPatternEditorBackground);
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(4), "04", TrackerConfig::colorHighLight_1));
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(3), "03", KwUIConfig::color(KwUIConfig::ColorStaticText)));
    rig.grid->highlightModulo1 = -3;
    rig.paint();
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(4), "04", KwUIConfig::color(KwUIConfig::ColorStaticText)));
}

TEST(GridPaint, RowNumbersInDecimal)
{
    // The last row of 101 is number 100, so decimal numbers take three digits and the smaller ones
    // get leading zeros.
    PaintRig rig(101, 8);
    rig.grid->hexCount = false;
    rig.editor()->setCursor(Position{0, 14, 0});
    rig.paint();
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(10), "010", KwUIConfig::color(KwUIConfig::ColorStaticText)));
    // The highlight intervals are left as the rig sets them up; row 12 falls on one and row 10
    // does not.
    EXPECT_TRUE(textAt(rig.device, 10, rig.yk(12), "012", TrackerConfig::colorHighLight_1));
}

TEST(GridPaint, ThePlayMark)
{
    PaintRig rig;
    rig.grid->songPositionRow = 5;
    rig.paint();
    EXPECT_EQ(rig.gap(1, 5), half(TrackerConfig::colorThemeMain));
    // Of another order position: not this pattern's row.
    rig.grid->currentOrderIndex = 0;
    // The mark belongs to an order position as well as a row. With the grid showing order 0 and
    // the song playing order 2, row 5 stays plain until the two agree.
    rig.grid->songPositionOrder = 2;
    rig.paint();
    EXPECT_EQ(rig.gap(1, 5), TrackerConfig::colorPatternEditorBackground);
    rig.grid->songPositionOrder = 0;
    rig.paint();
    EXPECT_EQ(rig.gap(1, 5), half(TrackerConfig::colorThemeMain));
}

TEST(GridPaint, TheSelectionCoversWholeFields)
{
    struct Case
    {
        int from, to; // inner columns in one channel
        int x1, x2;   // the inner columns whose span it covers
    };
    // Instrument (1, 2) and volume (3, 4) are selected as whole fields, so touching either digit
    // covers both. Effect 5 and the operand digits 6 and 7 stay single. From 2 to 5, for example,
    // the start widens to 1 and the span becomes 1 to 5. Reversed pairs such as 7 to 6 are put in
    // order first.
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 2}, {2, 2, 1, 2}, {2, 1, 1, 2}, {3, 4, 3, 4},
                          {4, 3, 3, 4}, {4, 4, 3, 4}, {5, 5, 5, 5}, {6, 6, 6, 6}, {7, 6, 6, 7},
                          {0, 7, 0, 7}, {2, 5, 1, 5}};
    for (const Case& c : cases) {
        PaintRig rig;
        // Row 20 keeps the cursor clear of the selected rows 4 to 6, where its colour would mix
        // with the selection's.
        rig.editor()->setCursor(Position{0, 20, 0});
        rig.editor()->setSelectionStart(Position{2, 4, c.from});
        rig.editor()->setSelectionEnd(Position{2, 6, c.to});
        rig.paint();
        const KwColor& s = TrackerConfig::colorPatternEditorSelection;
        // left is the first covered pixel and right the first one past the end, which is why the
        // checks use right - 1 inside and left - 1 outside.
        const int left = rig.xc(2) + rig.grid->getInnerColumnX(c.x1);
        const int right = rig.xc(2) + rig.grid->getInnerColumnX(c.x2) + rig.grid->getInnerColumnWidth(c.x2);
        const std::string what = std::to_string(c.from) + "-" + std::to_string(c.to);
        EXPECT_EQ(rig.device.getPixel(left, rig.yk(5)), s) << what;
        EXPECT_EQ(rig.device.getPixel(right - 1, rig.yk(5)), s) << what;
        EXPECT_NE(rig.device.getPixel(left - 1, rig.yk(5)), s) << what;
        EXPECT_NE(rig.device.getPixel(right, rig.yk(5)), s) << what;
        EXPECT_EQ(rig.device.getPixel(left, rig.yk(4)), s) << what;
        EXPECT_NE(rig.device.getPixel(left, rig.yk(7)), s) << what;
        // Five pixels down is the last line of row 3, directly above the selection, so a selection
        // starting one pixel too high would be caught.
        EXPECT_NE(rig.device.getPixel(left, rig.yk(3) + 5), s) << what;
    }
}

TEST(GridPaint, ASelectionAcrossChannelsAndOnTheCursorRow)
{
    PaintRig rig;
    rig.editor()->setCursor(Position{0, 5, 0});
    // The corners are given back to front: the start is to the right of and below the end. The
    // grid has to order them into channels 1 to 2 and rows 4 to 6 before drawing.
    rig.editor()->setSelectionStart(Position{2, 6, 1});
    rig.editor()->setSelectionEnd(Position{1, 4, 6});
    rig.paint();
    const KwColor& s = TrackerConfig::colorPatternEditorSelection;
    // Channel 1 from its operand to its end, channel 2 from its start to its
    // instrument.
    const int x1 = rig.xc(1) + rig.grid->getInnerColumnX(6);
    EXPECT_EQ(rig.device.getPixel(x1, rig.yk(4)), s);
    EXPECT_NE(rig.device.getPixel(x1 - 1, rig.yk(4)), s);
    EXPECT_EQ(rig.device.getPixel(rig.xc(2) - 4, rig.yk(4)), s) << "to the channel's separator";
    EXPECT_EQ(rig.device.getPixel(rig.xc(2) - 1, rig.yk(4)), half(TrackerConfig::colorThemeMain))
        << "the separator is drawn over it";
    EXPECT_EQ(rig.device.getPixel(rig.xc(2), rig.yk(6)), s);
    // The selection ends on inner column 1 of channel 2, the first instrument digit, and widens to
    // the second. One character past the start of column 2 is thus the first pixel outside.
    const int x2 = rig.xc(2) + rig.grid->getInnerColumnX(2) + rig.fw();
    EXPECT_EQ(rig.device.getPixel(x2 - 1, rig.yk(6)), s);
    EXPECT_NE(rig.device.getPixel(x2, rig.yk(6)), s);
    // On the cursor row the cursor-row colour adds, one pixel higher and lower.
    KwColor onCursorRow(std::min(255, s.r + TrackerConfig::colorPatternEditorCursorLine.r),
                        std::min(255, s.g + TrackerConfig::colorPatternEditorCursorLine.g),
                        std::min(255, s.b + TrackerConfig::colorPatternEditorCursorLine.b));
    // The two colours are added component by component and capped at 255: 200 and 100 would give
    // 255, not 300.
    EXPECT_EQ(rig.device.getPixel(x1, rig.yk(5)), onCursorRow);
    EXPECT_EQ(rig.device.getPixel(x1, rig.yk(5) - 1), onCursorRow);
    // On the play-mark row it mixes with the desktop colour.
    rig.grid->songPositionRow = 6;
    rig.paint();
    const KwColor& t = TrackerConfig::colorThemeMain;
    // The play-mark row averages the two colours instead of adding them. Row 6 is inside the
    // selection but isn't the cursor row, so only these two colours meet here.
    EXPECT_EQ(rig.device.getPixel(rig.xc(2), rig.yk(6)), KwColor((s.r + t.r) / 2, (s.g + t.g) / 2, (s.b + t.b) / 2));
}

TEST(GridPaint, CellTextsAndTheirDots)
{
    PaintRig rig;
    // Notes count from 1 in steps of 12 to the octave: 49 is 48 semitones above the first, four
    // full octaves, hence "C-4".
    pattern_test::put(rig.pattern(), 0, 1, Cell{49, 5, 0, 0, 0, 0});
    // The first effect pair of a cell appears in the volume column when it sets the volume, and
    // the second pair in the effect and operand columns.
    pattern_test::put(rig.pattern(), 0, 2, Cell{121, 0x1A, Effects::SetVolume, 0xFF, Effects::Arpeggio, 5});
    pattern_test::put(rig.pattern(), 0, 3, Cell{0, 0, 0, 0, Effects::PortamentoUp, 0x2B});
    // Channel 4, row 30 is far from the cells read below, so neither the cursor nor its row
    // recolours them.
    rig.editor()->setCursor(Position{4, 30, 0});
    rig.paint();
    const int x = rig.xc(0);
    const int i1 = x + rig.grid->getInnerColumnX(1), i3 = x + rig.grid->getInnerColumnX(3);
    const int i5 = x + rig.grid->getInnerColumnX(5), i6 = x + rig.grid->getInnerColumnX(6);
    const KwColor& note = TrackerConfig::colorPatternEditorNote;
    const KwColor& ins = TrackerConfig::colorPatternEditorInstrument;
    const KwColor& vol = TrackerConfig::colorPatternEditorVolume;
    const KwColor& eff = TrackerConfig::colorPatternEditorEffect;
    const KwColor& op = TrackerConfig::colorPatternEditorOperand;

    EXPECT_TRUE(textAt(rig.device, x, rig.yk(0), dot + dot + dot, note));
    EXPECT_TRUE(textAt(rig.device, i1, rig.yk(0), dot + dot, ins));
    EXPECT_TRUE(textAt(rig.device, i3, rig.yk(0), dot + dot, vol));
    EXPECT_TRUE(textAt(rig.device, i5, rig.yk(0), dot, eff));
    EXPECT_TRUE(textAt(rig.device, i6, rig.yk(0), dot + dot, op));

    EXPECT_TRUE(textAt(rig.device, x, rig.yk(1), "C-4", note));
    // An instrument below 16 has no leading zero; a dot takes the place of its first digit.
    EXPECT_TRUE(textAt(rig.device, i1, rig.yk(1), dot + "5", ins));

    EXPECT_TRUE(textAt(rig.device, x, rig.yk(2), "\xf1\xf2\xf3", note));
    EXPECT_TRUE(textAt(rig.device, i1, rig.yk(2), "1A", ins));
    // The stored volume 0xFF is drawn as 40, hexadecimal for 64, and not as FF.
    EXPECT_TRUE(textAt(rig.device, i3, rig.yk(2), "40", vol));
    // An arpeggio with an operand is drawn as 0, whereas the empty effect in row 0 is drawn as a
    // dot.
    EXPECT_TRUE(textAt(rig.device, i5, rig.yk(2), "0", eff)) << "an arpeggio";
    EXPECT_TRUE(textAt(rig.device, i6, rig.yk(2), "05", op));

    EXPECT_TRUE(textAt(rig.device, i5, rig.yk(3), "1", eff));
    EXPECT_TRUE(textAt(rig.device, i6, rig.yk(3), "2B", op));

    // The zero-effect glyph of the settings.
    rig.grid->zeroEffectGlyph = '0';
    // The glyph replaces the dots of empty effects and operands only.
    rig.paint();
    EXPECT_TRUE(textAt(rig.device, i5, rig.yk(0), "0", eff));
    EXPECT_TRUE(textAt(rig.device, i6, rig.yk(0), "00", op));
    EXPECT_TRUE(textAt(rig.device, i3, rig.yk(0), dot + dot, vol)) << "the volume column keeps its dots";
}

TEST(GridPaint, AMutedChannelFadesAndSaysSo)
{
    PaintRig rig;
    pattern_test::put(rig.pattern(), 2, 1, Cell{49, 5, 0, 0, 0, 0});
    // The fade counts in 65536ths: 50 percent is 32768, the same factor the expected colours are
    // scaled by.
    rig.grid->muteFade = 50 * 65536 / 100;
    rig.grid->muteChannels[2] = 1;
    rig.editor()->setCursor(Position{4, 30, 0});
    rig.paint();
    EXPECT_TRUE(textAt(rig.device, rig.xc(2), rig.yk(1), "C-4", TrackerConfig::colorPatternEditorNote.scaled(32768)));
    EXPECT_TRUE(textAt(rig.device, rig.xc(2) + rig.grid->getInnerColumnX(1), rig.yk(1), dot + "5",
                       TrackerConfig::colorPatternEditorInstrument.scaled(32768)));
    // "3 <Mute>" centred on its heading, in grey.
    const std::string heading = "3 <Mute>";
    // Headings count from 1, so channel 2 is labelled 3. The text starts half its own length, 8
    // characters, left of the channel's middle.
    const int hx = rig.xc(2) + rig.grid->getChannelWidth() / 2 - static_cast<int>(heading.size()) * rig.fw() / 2;
    EXPECT_TRUE(textAt(rig.device, hx, 11, heading, KwColor(128, 128, 128)));
    // The other headings: even channels highlighted, odd ones plain.
    const int h1 = rig.xc(1) + rig.grid->getChannelWidth() / 2 - rig.fw() / 2;
    const int h0 = rig.xc(0) + rig.grid->getChannelWidth() / 2 - rig.fw() / 2;
    EXPECT_TRUE(textAt(rig.device, h1, 11, "2", KwUIConfig::color(KwUIConfig::ColorStaticText)));
    EXPECT_TRUE(textAt(rig.device, h0, 11, "1", TrackerConfig::colorHighLight_1));
    // A fade of 0 draws muted cells black; of 65536 not faded at all.
    rig.grid->muteFade = 0;
    rig.paint();
    EXPECT_EQ(zt_test::inkCount(rig.device, KwRect(rig.xc(2), rig.yk(1), rig.xc(2) + 30, rig.yk(1) + 6),
                                KwColor(0, 0, 0)),
              0);
    rig.grid->muteFade = 65536;
    rig.paint();
    EXPECT_TRUE(textAt(rig.device, rig.xc(2), rig.yk(1), "C-4", TrackerConfig::colorPatternEditorNote));
}

TEST(GridPaint, TheHeadingOfTheMenuChannelIsInverted)
{
    PaintRig rig;
    rig.click(rig.headingPoint(1));
    ASSERT_EQ(rig.grid->getMenuChannel(), 1);
    const KwColor base = half(TrackerConfig::colorThemeMain);
    // The inverse is taken component by component from 255, so a base component of 50 becomes 205.
    const KwColor inverse(255 - base.r, 255 - base.g, 255 - base.b);
    // Both headings are sampled at the same offset. The factors lie on either side of 65536: the
    // inverted heading is darker than its base colour here, about 0.92 times, the plain one
    // lighter, about 1.22 times.
    EXPECT_EQ(rig.device.getPixel(rig.xc(1) + 2, 10), inverse.scaled(60000));
    EXPECT_EQ(rig.device.getPixel(rig.xc(0) + 2, 10), base.scaled(80000));
    // Its text: the foreground less the plain colour (white less white).
    const int h1 = rig.xc(1) + rig.grid->getChannelWidth() / 2 - rig.fw() / 2;
    EXPECT_TRUE(textAt(rig.device, h1, 11, "2", KwColor(0, 0, 0)));
    // Closing the menu by a click elsewhere gives the heading back.
    rig.click(KwPoint(rig.xc(3), rig.yk(40)));
    rig.paint();
    // The channel is back to -1 once the menu closes, and the heading is drawn from that value, so
    // it returns to its plain shade.
    EXPECT_EQ(rig.grid->getMenuChannel(), -1);
    EXPECT_EQ(rig.device.getPixel(rig.xc(1) + 2, 10), base.scaled(80000));
}

TEST(GridPaint, NeighbouringPatternsInProspectiveMode)
{
    // Uses the base rig, because PaintRig would clear a pattern, and the test needs notes to
    // compare in the neighbouring one.
    GridRig rig(16, 8);
    rig.editor()->attachPattern(&rig.pattern(1), rig.song.module.get());
    // The second pattern is shown at order 1, so that order 0 supplies the rows above it.
    rig.grid->currentOrderIndex = 1;
    rig.grid->prospective = true;
    // Centring row 0 leaves slots above it free, which makes the first visible row negative. The
    // assertion below makes sure of that before slot -1 is looked up.
    rig.grid->scrollMode = PatternEditorControl::ScrollModeAlwaysCentered;
    rig.grid->setRow(0);
    rig.paint();
    ASSERT_LT(rig.grid->getFirstVisibleRow(), 0);
    // The slot above row 0 is row 15 of order 0's pattern, in the desktop colour.
    const int slot = rig.slotOf(-1);
    // Three characters of the note name and the terminating zero.
    char name[4];
    // Row -1 counts back from the end of a 16-row pattern: 16 - 1 = 15, which the row number shows
    // as 0F.
    PatternTools::getNoteName(name, pattern_test::get(rig.pattern(0), 0, 15).note);
    const int x = rig.cellsX();
    const int y = rig.cellsY() + slot * rig.fh();
    EXPECT_TRUE(textAt(rig.device, x, y, name, TrackerConfig::colorThemeMain));
    EXPECT_TRUE(textAt(rig.device, 10, y, "0F", KwUIConfig::color(KwUIConfig::ColorStaticText)));

    // In scroll mode 0 the rows outside stay empty (here: with the view
    // pulled above the pattern by hand).
    rig.grid->scrollMode = PatternEditorControl::ScrollModeToEnd;
    rig.grid->setRow(0);
    rig.paint();
    // This mode doesn't centre the cursor, so row 0 sits at the top and no slot is left above it
    // for the previous pattern.
    EXPECT_EQ(rig.grid->getFirstVisibleRow(), 0);
}

TEST(GridPaint, APatternWithoutCellsShowsEmptyFields)
{
    PaintRig rig;
    delete[] rig.pattern().patdata;
    // Set to null right after the delete, so that nothing reads the freed cells and a later
    // delete[] of the pointer does nothing.
    rig.pattern().patdata = nullptr;
    rig.paint();
    // Painting without cell data has to give the same dots as an empty cell rather than read
    // through the null pointer.
    EXPECT_TRUE(textAt(rig.device, rig.xc(0), rig.yk(1), dot + dot + dot, TrackerConfig::colorPatternEditorNote));
}

} // namespace
