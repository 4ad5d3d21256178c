// The on-screen piano through the screen: its key pictures against the key
// layout, the hit test, the events of play and edit mode, scrolling and the
// colours of pressed and muted keys.
#include "instrument/PianoControl.h"

#include "config/TrackerConfig.h"
#include "core/KwSingleton.h"
#include "instrument/PianoBitmap.h"
#include "support/KwTestSupport.h"

#include <cstring>
#include <vector>

namespace {

using zt_test::pointEvent;

// Per band of rows, the last column of each key (inclusive), -1 a border.
struct Span
{
    int last, key;
};

// Rows 0 to 13, where the black keys lie between the white ones. The spans ascend and the last one
// ends at column 55, so a column of the 56-wide octave falls into one of them: column 11 is past
// 10 but not past 12, which makes it D.
const std::vector<Span> upperRows = {{4, 0},   {10, 1},  {12, 2},  {18, 3}, {22, 4},  {23, -1}, {28, 5},
                                     {34, 6},  {36, 7},  {42, 8},  {44, 9}, {50, 10}, {54, 11}, {55, -1}};
// Row 14 has bounds of its own. Column 10 is still C# in the rows above but already D here,
// because the span of C# ends at column 9.
const std::vector<Span> lastBlackRow = {{5, 0},  {9, 1},   {13, 2},  {17, 3}, {22, 4},  {23, -1}, {29, 5},
                                        {33, 6}, {37, 7},  {41, 8},  {45, 9}, {49, 10}, {54, 11}, {55, -1}};
// Below the black keys a one-column border follows each white key, so column 7 between C and D
// belongs to no key and gives -1.
const std::vector<Span> lowerRows = {{6, 0},   {7, -1},  {14, 2}, {15, -1}, {22, 4},  {23, -1}, {30, 5},
                                     {31, -1}, {38, 7},  {39, -1}, {46, 9}, {47, -1}, {54, 11}, {55, -1}};

// The first span that reaches the column wins, so the tables must stay in ascending order. A
// column above 55 gives -2, which a caller testing for a negative key treats like a border.
int keyInLayout(int row, int column)
{
    const std::vector<Span>& spans = row <= 13 ? upperRows : row == 14 ? lastBlackRow : lowerRows;
    for (const Span& s : spans)
        if (column <= s.last)
            return s.key;
    return -2;
}

TEST(PianoBitmap, TheLookUpPictureFollowsTheKeyLayout)
{
    const kw_uint8* lut = PianoBitmapSmall::PIANO_LUT;
    for (int row = 0; row < PianoBitmapSmall::Height; row++)
        for (int column = 0; column < PianoBitmapSmall::LUTWidth; column++) {
            const kw_uint8* p = lut + (row * PianoBitmapSmall::LUTWidth + column) * 3;
            const int key = keyInLayout(row, column);
            if (key < 0) {
                EXPECT_TRUE(p[0] == 255 && p[1] == 0 && p[2] == 0) << row << "/" << column;
                continue;
            }
            // A key is a grey whose low four bits are its place in the octave, with 0xF0 added for
            // white keys: C# is 1, E is 0xF4 and B is 0xFB. The highest white value thus stays
            // below the 255 in the red of a border.
            const int white = PianoControl::blackKeys[key] ? 0 : 0xF0;
            EXPECT_TRUE(p[0] == key + white && p[1] == p[0] && p[2] == p[0]) << row << "/" << column;
        }
}

TEST(PianoBitmap, TheGreyPictureShadesKeysAndGaps)
{
    const PianoBitmapSmall* b = KwSingleton<PianoBitmapSmall>::getInstance();
    // The two tables split a keyboard column into octave and place. Column 447 is in octave 7,
    // whose first note is 7 * 12 = 84; column 57 is one pixel into the second octave, which is
    // byte 3 in a picture of three bytes a pixel.
    EXPECT_EQ(b->getDIVLUT()[0], 0);
    EXPECT_EQ(b->getDIVLUT()[56], 12);
    EXPECT_EQ(b->getDIVLUT()[447], 84);
    EXPECT_EQ(b->getMODLUT()[57], 3);
    // In every octave: white keys light, black keys dark, gaps between.
    for (int octave = 0; octave < 8; octave++) {
        // This picture has one byte a pixel and holds the eight octaves side by side, 56 columns
        // each. In row 20 column 3 is C and column 7 the gap after it; in row 5 column 8 is C#.
        const kw_uint8* row20 = b->getBitmap() + 20 * PianoBitmapSmall::Width + octave * 56;
        const kw_uint8* row5 = b->getBitmap() + 5 * PianoBitmapSmall::Width + octave * 56;
        EXPECT_GT(row20[3], 0xC0) << octave;
        EXPECT_LT(row20[7], row20[3] - 0x40) << octave;
        EXPECT_LT(row5[8], 0x60) << octave;
    }
}

struct PianoRig : zt_test::ScreenRig
{
    PianoRig()
    {
        // Of the 302 pixels 300 show keys, with a border line on either side. The 96 keys are
        // eight octaves of twelve.
        piano = new PianoControl(50, &screen, &owner, KwPoint(x0, y0), KwSize(302, 37), 96, true);
        screen.addControl(piano);
        piano->mode = PianoControl::ModePlay;
    }

    // A screen point at bitmap pixel (column, row) at startPos 0.
    KwPoint at(int column, int row) const
    {
        // The 1 steps over the border line. At two screen pixels a column, column 8 starts at x =
        // 9 + 1 + 16 = 26.
        return KwPoint(x0 + 1 + column * piano->getxScale(), y0 + 1 + row * piano->getyScale());
    }

    void raise(EEventDescriptor id, const KwPoint& p)
    {
        // The event enters through the screen and not the control, so the screen's own routing of
        // presses, drags and releases is tested too.
        KwEvent e = pointEvent(id, p.x, p.y);
        screen.raiseEvent(&e);
    }

    std::vector<int> notes() const
    {
        std::vector<int> v;
        for (const zt_test::RecordedEvent& e : owner.events)
            if (e.id == evSelectionChanged) {
                // The payload is kept as bytes, so the number is copied out. A note-on is the bare
                // note, a note-off the note plus 0x10000.
                int n;
                std::memcpy(&n, e.payload.data(), sizeof n);
                v.push_back(n);
            }
        return v;
    }

    static constexpr int x0 = 9, y0 = 100;
    zt_test::RecordingListener owner;
    PianoControl* piano;
};

TEST(PianoControl, HitTable)
{
    PianoRig rig;
    ASSERT_EQ(rig.piano->getStartPos(), 0);
    // Points come from at(), except where a case needs a pixel that no column starts on. For the
    // B, column 106 is 50 columns into the second octave, key 11 there, so the note is 12 + 11 =
    // 23.
    struct Case
    {
        const char* name;
        KwPoint point;
        int note;
    } cases[] = {
        {"C low", rig.at(0, 20), 0},
        {"D in the white rows", rig.at(8, 20), 2},
        {"C# over it", rig.at(8, 5), 1},
        {"the black keys' last row", rig.at(6, 14), 1},
        {"border column 23", rig.at(23, 5), -1},
        {"border column 55", rig.at(55, 20), -1},
        {"gap between C and D", rig.at(7, 20), -1},
        {"second octave's B", rig.at(56 + 50, 20), 23},
        {"second pixel of a scaled column", KwPoint(rig.at(8, 20).x + 1, rig.at(8, 20).y), 2},
        {"the border line", KwPoint(PianoRig::x0, PianoRig::y0 + 5), -1},
        {"below the keys", KwPoint(PianoRig::x0 + 10, PianoRig::y0 + 1 + 25), -1},
        {"right of the keys", KwPoint(PianoRig::x0 + 301, PianoRig::y0 + 5), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.piano->positionToNote(c.point), c.note) << c.name;

    rig.piano->currentSample = -1;
    EXPECT_EQ(rig.piano->positionToNote(rig.at(0, 20)), -1) << "no sample: no key";
    rig.piano->currentSample = 0;

    // With one pixel a column the same D is only 8 pixels from the border line, so the point is
    // written out here. The scroll to note 0 makes sure the keyboard starts at its left end under
    // the new scale.
    rig.piano->setxScale(1);
    rig.piano->assureNoteVisible(0);
    EXPECT_EQ(rig.piano->positionToNote(KwPoint(PianoRig::x0 + 1 + 8, PianoRig::y0 + 21)), 2);
}

TEST(PianoControl, PlayModeDragSendsNoteOnAndOff)
{
    PianoRig rig;
    rig.raise(evLeftDown, rig.at(0, 20));
    rig.raise(evLeftDrag, rig.at(2, 20));  // the same key: nothing new
    rig.raise(evLeftDrag, rig.at(7, 20));  // a gap: nothing
    rig.raise(evLeftDrag, rig.at(10, 20));
    rig.raise(evLeftUp, rig.at(10, 20));
    // Moving from C to D ends the old note before it starts the new one, and the release ends D.
    // The gap in between sends nothing, so C sounds on until the drag reaches D.
    EXPECT_EQ(rig.notes(), (std::vector<int>{0, 0x10000, 2, 0x10002}));
    EXPECT_EQ(rig.piano->getCurrentNote(), 2) << "kept after the note-off";

    rig.owner.events.clear();
    rig.raise(evRightDown, rig.at(0, 20));
    rig.raise(evRightUp, rig.at(0, 20));
    EXPECT_TRUE(rig.notes().empty()) << "the right button plays nothing";
}

TEST(PianoControl, EditModeWritesTheSampleAndReportsTheTable)
{
    PianoRig rig;
    rig.piano->mode = PianoControl::ModeEdit;
    rig.piano->currentSample = 18;
    rig.raise(evLeftDown, rig.at(17, 20));
    ASSERT_EQ(rig.owner.count(evContentUpdated), 1u);
    // Column 17 in row 20 is E, key 4. Sample 18 is 0x12, of which the low four bits leave 2.
    EXPECT_EQ(rig.piano->getSampleTable()[4], 2) << "only the low four bits";
    const zt_test::RecordedEvent& e = rig.owner.events.back();
    ASSERT_EQ(e.payload.size(), sizeof(kw_uint8*));
    const kw_uint8* reported;
    // The payload is the address of the table, not its contents, and it must be the control's own
    // table.
    std::memcpy(&reported, e.payload.data(), sizeof reported);
    EXPECT_EQ(reported, rig.piano->getSampleTable());

    // A drag draws over every key passed; the release sends nothing.
    rig.piano->currentSample = 5;
    // The button is still down from the press on E. Columns 25 and 33 are F and G, which adds two
    // reports to the first and makes three.
    rig.raise(evLeftDrag, rig.at(25, 20));
    rig.raise(evLeftDrag, rig.at(33, 20));
    rig.raise(evLeftUp, rig.at(33, 20));
    EXPECT_EQ(rig.piano->getSampleTable()[5], 5);
    EXPECT_EQ(rig.piano->getSampleTable()[7], 5);
    EXPECT_EQ(rig.owner.count(evContentUpdated), 3u);
    EXPECT_EQ(rig.owner.count(evSelectionChanged), 0u);
}

TEST(PianoControl, ScrollingToNotesAndWithTheWheel)
{
    PianoRig rig;
    // 448 columns at two pixels each are 896, of which 300 are visible, so the start position runs
    // from 0 to 596.
    const int range = rig.piano->getMaxWidth() - rig.piano->getVisibleWidth();
    ASSERT_EQ(range, 896 - 300);

    const KwWheelData w = {KwPoint(20, 110), 1};
    KwEvent up(evWheel, &w, sizeof w);
    rig.screen.raiseEvent(&up);
    EXPECT_EQ(rig.piano->getStartPos(), 0);

    rig.piano->assureNoteVisible(48);
    // The position passes through a scroll bar value of 0 to 65536 and is cut to a whole number
    // both ways: 450 becomes 49481 and comes back as 449. Hence the same arithmetic here, and the
    // tolerance of one pixel below.
    const int bar = static_cast<int>(450 * (65536.0f / range));
    EXPECT_EQ(rig.piano->getStartPos(), static_cast<int>(bar / 65536.0f * range));
    EXPECT_NEAR(rig.piano->getStartPos(), 450, 1);
    // After the scroll C-4 lies at the left edge.
    EXPECT_EQ(rig.piano->positionToNote(KwPoint(PianoRig::x0 + 2, PianoRig::y0 + 21)), 48);

    rig.piano->assureNoteVisible(95);
    EXPECT_EQ(rig.piano->getStartPos(), range) << "the right end";
    // The wanted position is held at the right end. The point is 295 pixels into the view, so (596
    // + 295) / 2 gives column 445, which is column 53 of the last octave and thus B.
    EXPECT_EQ(rig.piano->positionToNote(KwPoint(PianoRig::x0 + 300 - 4, PianoRig::y0 + 21)), 95);
}

TEST(PianoControl, PressedKeysTakeTheThemeAndMutedOnesStayGrey)
{
    PianoRig rig;
    rig.piano->pressNote(0, true);
    rig.piano->pressNote(1, true);
    rig.piano->pressNote(2, true, true);
    rig.piano->pressNote(200, true);  // ignored
    EXPECT_EQ(rig.piano->getNoteState(0), 1);
    EXPECT_EQ(rig.piano->getNoteState(200), 0);
    rig.screen.paint();

    const KwColor theme = TrackerConfig::colorThemeMain;
    const kw_uint8* grey = KwSingleton<PianoBitmapSmall>::getInstance()->getBitmap();
    auto picture = [&](int column, int row) { return static_cast<int>(grey[row * 448 + column]); };
    auto cap = [](int v) { return v > 255 ? 255 : v; };

    // C, white, pressed: the grey times the brightened theme.
    const int p = picture(3, 20);
    // The factors are applied and cut to whole numbers before the cap, and the product is shifted
    // down afterwards. A grey of 200 under a full 255 gives 200 * 255 >> 8 = 199. Another order of
    // rounding would miss the exact pixel.
    const int r1 = cap(static_cast<int>(theme.r * 1.5f)), g1 = cap(static_cast<int>(theme.g * 1.5f)),
              b1 = cap(static_cast<int>(theme.b * 1.6f));
    const KwPoint c = rig.at(3, 20);
    EXPECT_EQ(rig.device.getPixel(c.x, c.y), KwColor(cap(p * r1 >> 8), cap(p * g1 >> 8), cap(p * b1 >> 8)));
    // C#, black, pressed: the grey plus the theme.
    const int pb = picture(8, 2);
    const KwPoint cs = rig.at(8, 2);
    EXPECT_EQ(rig.device.getPixel(cs.x, cs.y), KwColor(cap(pb + theme.r), cap(pb + theme.g), cap(pb + theme.b)));
    // D, muted: a grey.
    const int pd = picture(11, 20);
    // The muted key uses the mean of the brightened channels, so it lights up about as much as a
    // pressed one but loses the hue.
    const int average = (r1 + g1 + b1) / 3;
    const int l = cap(pd * average >> 8);
    const KwPoint d = rig.at(11, 20);
    EXPECT_EQ(rig.device.getPixel(d.x, d.y), KwColor(l, l, l));
    // E, not pressed: the picture itself.
    const KwPoint e = rig.at(19, 20);
    const int pe = picture(19, 20);
    EXPECT_EQ(rig.device.getPixel(e.x, e.y), KwColor(pe, pe, pe));
}

TEST(PianoControl, EditModeLabelsEveryKeyWithItsSample)
{
    PianoRig rig;
    rig.piano->mode = PianoControl::ModeEdit;
    std::vector<kw_uint8> table(96, 255);
    table[0] = 0xA;
    rig.piano->setSampleTable(table.data());
    rig.screen.paint();
    // The label of C sits at (1, 17) of the octave, shifted by 2 and -1.
    const KwRect labelC(PianoRig::x0 + 1 + 2 + 2, PianoRig::y0 + 1 + 16, PianoRig::x0 + 1 + 2 + 2 + 8,
                        PianoRig::y0 + 1 + 16 + 8);
    // The count takes exact black only, since the white key under the digit is light. The square
    // is the 8 by 8 cell of the label.
    int black = 0;
    for (int y = labelC.y1; y < labelC.y2; y++)
        for (int x = labelC.x1; x < labelC.x2; x++)
            black += rig.device.getPixel(x, y) == KwColor(0, 0, 0);
    EXPECT_GT(black, 4) << "a dark digit on the white key";

    // A null table resets the entries: the 0xA set above gives way to 0, and the table can still
    // be read.
    rig.piano->setSampleTable(nullptr);
    EXPECT_EQ(rig.piano->getSampleTable()[0], 0);
}

} // namespace
