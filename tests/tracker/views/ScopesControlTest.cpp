// The channel scopes on the memory display: the cell layout and hit test,
// clicks in every mode, the marks and numbers, the waveform of a channel that
// plays a known square wave through a real player controller, and the
// repaint decisions.

#include "views/ScopesControl.h"

#include "config/TrackerConfig.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "fonts/KwFont.h"
#include "support/KwTestSupport.h"
#include "tracker/playback/ControllerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <set>
#include <vector>

using namespace zt_test;

namespace {

const KwColor black(0, 0, 0);

// A screen of any width with a scopes control at the main screen's place.
struct ScopesRig
{
    // Two listeners are kept apart: app belongs to the screen, while listener receives what the
    // scopes send, so its event list holds no screen traffic.
    explicit ScopesRig(kw_int32 screenWidth = 320, kw_int32 width = 294, kw_int32 height = 64)
        : device(screenWidth, 240, 32), screen(&device, &app), dump(device),
          scopes(new ScopesControl(10004, &screen, &listener, KwPoint(0, 160), KwSize(width, height), true))
    {
        screen.addControl(scopes);
    }

    void paint() { screen.paintControl(scopes, false); }

    // Members are constructed in this order, whatever the initialiser list says. The device and
    // app must precede the screen, and the screen and listener must precede the scopes that are
    // given their addresses.
    KwDisplayDeviceMemory device;
    RecordingListener app;
    KwScreen screen;
    FrameDumpOnFailure dump;
    RecordingListener listener;
    ScopesControl* scopes;
};

// A song whose channel 0 plays a square wave; the other channels stay silent.
struct SquareSong : ControllerSong
{
    explicit SquareSong(int channels) : ControllerSong(64, 1, channels)
    {
        TXMSample& s = m.smp[0];
        // Sixteen samples at 40 alternate with sixteen at -40, a period of 32. The cast goes
        // through the signed type first, so -40 is stored as the byte 216.
        for (zp_uint32 i = 0; i < s.samplen; i++)
            s.sample[i] = (zp_ubyte)(zp_sbyte)((i / 16) % 2 ? -40 : 40);
        // Has to follow the loop, since it works on the sample data that was just written.
        s.postProcessSamples();
        for (int c = 1; c < channels; c++)
            set({{0, c, 0, 0, 0, 0, 0, 0}}, 0);
    }
};

// The song is declared before the player because the player's constructor takes song.m.
// Constructing the rig starts no playback; a test that needs a waveform must call play() before
// paint().
struct PlayingRig : ScopesRig
{
    explicit PlayingRig(int channels = 4) : song(channels), player(song.m)
    {
        scopes->attachSource(&player.controller);
        scopes->setNumChannels(channels);
    }

    // Starts with no channel muted and then advances the player, so that the controller has sample
    // data for channel 0 by the time a test paints.
    void play()
    {
        const kw_uint8 mute[32] = {};
        player.controller.playSong(0, 0, mute);
        player.advance(4);
    }

    SquareSong song;
    ControllerRig player;
};

// The text a font draws at (x, y) in colour, as a set of points.
std::set<std::pair<int, int>> textPoints(const char* text, KwFont* font, int x, int y)
{
    KwDisplayDeviceMemory ref(320, 240, 32);
    KwGraphicsAbstract* g = ref.open();
    g->setRect(KwRect(0, 0, 320, 240));
    g->validateRect();
    g->setColor(black);
    g->fill();
    g->setFont(font);
    g->setColor(255, 255, 255);
    g->drawString(text, x, y);
    ref.close();
    std::set<std::pair<int, int>> points;
    for (int py = 0; py < 240; py++)
        for (int px = 0; px < 320; px++)
            if (ref.getPixel(px, py) != black)
                points.insert({px, py});
    return points;
}

// Matches one exact colour within a half-open rectangle: x2 and y2 are outside. Blended or shadow
// pixels are therefore left out of the set.
std::set<std::pair<int, int>> pointsOf(const KwDisplayDeviceMemory& d, const KwRect& r, const KwColor& c)
{
    std::set<std::pair<int, int>> points;
    for (int y = r.y1; y < r.y2; y++)
        for (int x = r.x1; x < r.x2; x++)
            if (d.getPixel(x, y) == c)
                points.insert({x, y});
    return points;
}

std::vector<kw_uint8> flagsOf(const ScopesControl& s, bool record, int n)
{
    std::vector<kw_uint8> v;
    for (int c = 0; c < n; c++)
        v.push_back(record ? s.getRecordFlag(c) : s.getMuteFlag(c));
    return v;
}

} // namespace

TEST(ScopesControl, LayoutSpreadsTheRemainderOverTheColumns)
{
    struct Case
    {
        kw_int32 screenWidth, channels;
        std::vector<int> firstRowWidened; // columns of the first row that got an extra pixel
        int firstRow, secondRow;
    };
    // The row width of 292 rarely divides evenly. With 20 channels 292 / 20 = 14 leaves 12, so
    // twelve columns get a 15th pixel; with 31 channels the first row has 15 cells of 19 and seven
    // wider ones.
    const Case cases[] = {
        {800, 20, {0, 1, 3, 5, 6, 8, 10, 11, 13, 15, 16, 18}, 20, 0},
        {320, 16, {0, 4, 8, 12}, 16, 0},
        {320, 18, {0, 2, 4, 6}, 9, 9},
        {320, 17, {0, 2, 4, 6}, 8, 9},
        {320, 31, {0, 2, 4, 6, 8, 10, 12}, 15, 16},
        {320, 2, {}, 2, 0},
        {1280, 32, {0, 8, 16, 24}, 32, 0},
    };
    for (const Case& c : cases) {
        ScopesRig rig(c.screenWidth);
        PlayingRig dummy; // a source so the layout is the one paint uses
        rig.scopes->attachSource(&dummy.player.controller);
        rig.scopes->setNumChannels(c.channels);
        const ScopesControl::Cell* cells = rig.scopes->layout();
        ASSERT_NE(cells, nullptr);
        // The control is 294 by 64; the cells share 292 by 60 of it. Two rows get 30 pixels of
        // height each.
        const int W = 292, H = 60;
        const int h = c.secondRow ? H / 2 : H;
        int channel = 0;
        for (int row = 0; row < 2; row++) {
            const int k = row == 0 ? c.firstRow : c.secondRow;
            // Each row starts again at x = 2, while channel keeps counting across the rows.
            int x = 2, total = 0;
            for (int j = 0; j < k; j++, channel++) {
                const ScopesControl::Cell& cell = cells[channel];
                SCOPED_TRACE(testing::Message() << c.channels << " channels, channel " << channel);
                EXPECT_EQ(cell.row, row);
                EXPECT_EQ(cell.x, x);
                EXPECT_EQ(cell.top, 160 + 2 + row * h);
                EXPECT_EQ(cell.yCentre, cell.top + h / 2);
                const bool widened =
                    std::count(c.firstRowWidened.begin(), c.firstRowWidened.end(), j) != 0;
                if (row == 0) {
                    EXPECT_EQ(cell.tableWidth, W / k + (widened ? 1 : 0));
                }
                // The last cell of a row draws two pixels less than its table width. With 2
                // channels it starts at 148, so it draws 292 - 2 - 146 = 144 of its 146 pixels.
                EXPECT_EQ(cell.drawWidth, j == k - 1 ? W - 2 - (x - 2) : cell.tableWidth);
                x += cell.tableWidth;
                total += cell.tableWidth;
            }
            // A single-row layout has no cells in its second row, so there is no width to add up.
            if (k) {
                EXPECT_EQ(total, W) << c.channels << " row " << row;
            }
        }
        EXPECT_EQ(channel, c.channels);
    }
    // Fewer than two channels have no layout.
    ScopesRig rig;
    rig.scopes->setNumChannels(1);
    // Callers must be ready for a null layout: below two channels there are no cells, and every
    // hit test in that state has to miss.
    EXPECT_EQ(rig.scopes->layout(), nullptr);
    EXPECT_EQ(rig.scopes->pointToChannel(KwPoint(100, 190)), -1);
    // The wrap limit depends on the screen's width, not the control's. At 320 pixels the 17th
    // channel forces a second row, and the odd channel goes to that row, giving 8 and 9.
    EXPECT_EQ(ScopesControl::wrapChannelsForWidth(320), 16);
    EXPECT_EQ(ScopesControl::wrapChannelsForWidth(1023), 20);
    EXPECT_EQ(ScopesControl::wrapChannelsForWidth(1279), 22);
    EXPECT_EQ(ScopesControl::wrapChannelsForWidth(1280), 32);
}

TEST(ScopesControl, HitTestAtTheCellEdges)
{
    ScopesRig rig;
    rig.scopes->setNumChannels(18); // two rows of 9, cells 60 x 30 from y 162
    const ScopesControl::Cell* cells = rig.scopes->layout();
    ASSERT_NE(cells, nullptr);
    // Copied by value, because the layout is asked for again further down with another channel
    // count. Here 292 / 9 = 32 leaves 4, so cell 0 is 33 wide and cell 1 starts at x = 35 with a
    // width of 32.
    const ScopesControl::Cell c1 = cells[1];
    ScopesControl& s = *rig.scopes;
    // For cell 1 the hits run from x = 37 to 65 and from y = 162 to 190. The gap around each cell
    // belongs to no channel, so 36, 66 and 191 all return -1.
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 1, c1.top + 5)), -1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 2, c1.top + 5)), 1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + c1.tableWidth - 2, c1.top + 5)), 1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + c1.tableWidth - 1, c1.top + 5)), -1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 5, c1.top)), 1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 5, c1.top - 1)), -1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 5, c1.top + 28)), 1);
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 5, c1.top + 29)), -1);
    // 162 + 31 = 193 is just inside the second row, which starts at 192; its second cell is
    // channel 9 + 1 = 10.
    EXPECT_EQ(s.pointToChannel(KwPoint(c1.x + 5, c1.top + 31)), 10); // second row
    // The last cell of a row reaches the control's right edge.
    EXPECT_EQ(s.pointToChannel(KwPoint(292, cells[8].top + 5)), 8);
    EXPECT_EQ(s.pointToChannel(KwPoint(293, cells[17].top + 5)), 17);
    EXPECT_EQ(s.pointToChannel(KwPoint(294, cells[17].top + 5)), -1);

    // An odd count: the second row's ninth channel has a cell of its own.
    s.setNumChannels(17);
    // The cells have to be fetched again after the channel count changes, since the ones read for
    // 18 channels no longer describe the rows.
    cells = s.layout();
    EXPECT_EQ(s.pointToChannel(KwPoint(cells[16].x + 3, cells[16].top + 3)), 16);
    EXPECT_EQ(s.pointToChannel(KwPoint(cells[7].x + 3, cells[7].top + 3)), 7);
}

TEST(ScopesControl, ClicksMuteSoloAndRecordEnable)
{
    enum Step
    {
        LD,
        LU,
        RD,
        RU,
        ShiftRU
    };
    struct Action
    {
        Step step;
        int channel;
    };
    struct Case
    {
        const char* name;
        int mode;
        std::vector<Action> actions;
        std::vector<kw_uint8> mute, record; // the four shown channels afterwards
        // Metadata 0 marks an event for the mute table and 1 one for the record table. An empty
        // list means that the clicks must not send anything.
        std::vector<int> events;            // metadata of the flag events, in order
    };
    const std::vector<kw_uint8> none = {0, 0, 0, 0}, all = {1, 1, 1, 1};
    // Solo is expressed through the mute flags: soloing channel 2 of four gives {1, 1, 0, 1}, and
    // soloing it again clears them. Single record works on the record flags, but its second click
    // sets all four instead of none.
    const Case cases[] = {
        {"mute", 0, {{LD, 1}, {LU, 1}}, {0, 1, 0, 0}, none, {0}},
        {"mute toggles back", 0, {{LD, 1}, {LU, 1}, {LD, 1}, {LU, 1}}, none, none, {0, 0}},
        {"release elsewhere", 0, {{LD, 1}, {LU, 2}}, none, none, {}},
        {"solo", 1, {{LD, 2}, {LU, 2}}, {1, 1, 0, 1}, none, {0}},
        {"solo toggles back", 1, {{LD, 2}, {LU, 2}, {LD, 2}, {LU, 2}}, none, none, {0, 0}},
        {"solo a muted channel", 1, {{LD, 2}, {LU, 2}, {LD, 1}, {LU, 1}}, {1, 0, 1, 1}, none, {0, 0}},
        {"record", 2, {{LD, 0}, {LU, 0}}, none, {1, 0, 0, 0}, {1}},
        {"single record", 3, {{LD, 3}, {LU, 3}}, none, {0, 0, 0, 1}, {1}},
        {"single record toggles back to all", 3, {{LD, 3}, {LU, 3}, {LD, 3}, {LU, 3}}, none, all, {1, 1}},
        {"right click records in any mode", 0, {{RD, 1}, {RU, 1}}, none, {0, 1, 0, 0}, {1}},
        {"right click twice", 1, {{RD, 1}, {RU, 1}, {RD, 1}, {RU, 1}}, none, none, {1, 1}},
        {"shift right click single records", 0, {{RD, 2}, {ShiftRU, 2}}, none, {0, 0, 1, 0}, {1}},
        {"shift right click twice", 0, {{RD, 2}, {ShiftRU, 2}, {RD, 2}, {ShiftRU, 2}}, none, all, {1, 1}},
        {"two-button solo", 2, {{LD, 2}, {RD, 2}, {LU, 2}, {RU, 2}}, {1, 1, 0, 1}, none, {0}},
        {"two-button solo, right first", 0, {{RD, 1}, {LD, 1}, {LU, 1}, {RU, 1}}, {1, 0, 1, 1}, none, {0}},
        {"right released while left held", 0, {{LD, 1}, {RD, 1}, {RU, 1}, {LU, 1}}, {0, 1, 0, 0}, none, {0}},
        // The left click on another channel does nothing; the right release still records.
        {"other channel held", 0, {{RD, 0}, {LD, 1}, {LU, 1}, {RU, 0}}, none, {1, 0, 0, 0}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopesRig rig;
        PlatformInput input(rig.screen);
        rig.scopes->setNumChannels(4);
        rig.scopes->setClickMode(c.mode);
        const ScopesControl::Cell* cells = rig.scopes->layout();
        // The cells are copied before the first click, so the click positions stay fixed whatever
        // the control does with its layout in between.
        std::vector<ScopesControl::Cell> copy(cells, cells + 4);
        for (const Action& a : c.actions) {
            // Ten pixels in and on the centre line is well inside the part of a cell that the hit
            // test accepts.
            const int x = copy[a.channel].x + 10, y = copy[a.channel].yCentre;
            switch (a.step) {
            case LD: input.leftDown(x, y); break;
            case LU: input.leftUp(x, y); break;
            case RD: input.rightDown(x, y); break;
            case RU: input.rightUp(x, y); break;
            case ShiftRU:
                // Shift is forced only around the release, so it is the state at button-up that
                // selects single record. The modifier is global to the test process and must be
                // cleared again, or later cases would see it.
                setForceKeyModifier(ModShift);
                input.rightUp(x, y);
                clearForceKeyModifier(ModShift);
                break;
            }
        }
        EXPECT_EQ(flagsOf(*rig.scopes, false, 4), c.mute);
        EXPECT_EQ(flagsOf(*rig.scopes, true, 4), c.record);
        std::vector<int> metas;
        for (const RecordedEvent& e : rig.listener.events) {
            ASSERT_EQ(e.id, evContentUpdated);
            ASSERT_EQ(e.sender, rig.scopes);
            // The payload has 256 entries even though only four channels are shown.
            ASSERT_EQ(e.payload.size(), 256u);
            metas.push_back(e.metaData);
        }
        EXPECT_EQ(metas, c.events);
        // The payload is the whole table of its kind.
        if (!rig.listener.events.empty()) {
            // Only the last event can be compared with the flags as they stand now; earlier ones
            // describe states that later clicks have replaced. Entries are compared as zero or
            // non-zero.
            const RecordedEvent& last = rig.listener.events.back();
            for (int ch = 0; ch < 256; ch++)
                ASSERT_EQ(last.payload[ch] != 0, last.metaData == 0 ? rig.scopes->getMuteFlag(ch)
                                                                      : rig.scopes->getRecordFlag(ch));
        }
    }
}

TEST(ScopesControl, SoloAndSingleRecordQueriesAndUnmuteAll)
{
    ScopesRig rig;
    ScopesControl& s = *rig.scopes;
    s.setNumChannels(4);
    // Muting every shown channel but number 2 through the setters is enough to make it solo; the
    // query looks at the flags, not at how they came about.
    for (int c : {0, 1, 3})
        s.setMuteFlag(c, true);
    EXPECT_TRUE(s.isSoloChannel(2));
    EXPECT_FALSE(s.isSoloChannel(1));
    s.setRecordFlag(1, true);
    EXPECT_TRUE(s.isSingleRecChannel(1));
    // A second record flag ends the single record state of channel 1, although its own flag is
    // still set.
    s.setRecordFlag(3, true);
    EXPECT_FALSE(s.isSingleRecChannel(1));
    EXPECT_TRUE(rig.listener.events.empty()); // the setters send nothing

    s.handleUnmuteAll();
    EXPECT_EQ(flagsOf(s, false, 4), std::vector<kw_uint8>(4, 0));
    // Unmuting everything is reported as one event for the whole table, not one per channel.
    ASSERT_EQ(rig.listener.events.size(), 1u);
    EXPECT_EQ(rig.listener.events[0].metaData, 0);

    // With one channel, clicks are ignored; without a listener nothing is handled.
    s.setNumChannels(1);
    PlatformInput input(rig.screen);
    input.leftDown(50, 190);
    input.leftUp(50, 190);
    // The count is still the one left by handleUnmuteAll, so neither the press nor the release
    // added an event.
    EXPECT_EQ(rig.listener.events.size(), 1u);
    ScopesControl orphan(1, &rig.screen, nullptr, KwPoint(0, 0), KwSize(100, 40));
    KwEvent e = pointEvent(evLeftDown, 10, 10);
    // The return value tells the two situations apart: -1 when no listener is set, and 0 from the
    // control that has one, even though its single channel makes it ignore the click.
    EXPECT_EQ(orphan.dispatchEvent(&e), -1);
    EXPECT_EQ(s.dispatchEvent(&e), 0);
}

TEST(ScopesControl, MuteTextRecordMarkAndNumbers)
{
    struct Case
    {
        kw_int32 channels;
        bool systemMute; // "MUTE" in the system font
        const char* muteText;
        bool systemNumbers;
    };
    KwFont* system = KwFont::getFont(KwFont::FONT_SYSTEM);
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    // The text depends on the cell width: 292 / 4 = 73 and 292 / 8 = 36 have room for the system
    // font, 292 / 16 = 18 needs the short form, and 18 channels wrap into two rows of nine, where
    // the tiny font fits the full word.
    const Case cases[] = {
        {4, true, "MUTE", true},    // 73-pixel cells
        {8, true, "MUTE", false},   // 36-pixel cells: numbers in the tiny font
        {16, false, "<M>", false},  // 18-pixel cells
        {18, false, "MUTE", false}, // two rows of 32-pixel cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        PlayingRig rig(c.channels);
        ScopesControl& s = *rig.scopes;
        s.setMuteFlag(1, true);
        // Channel 1 is both muted and record enabled and channel 2 only record enabled, which
        // shows that the mark does not depend on the mute text.
        s.setRecordFlag(1, true);
        s.setRecordFlag(2, true);
        rig.paint();
        const ScopesControl::Cell* cells = s.layout();
        const ScopesControl::Cell muted = cells[1];
        const int h = c.channels > 16 ? 30 : 60;
        // Twelve rows are cut off at the top and the bottom to keep the number and the record mark
        // out of the comparison. In a 30-pixel cell that leaves six rows around the centre.
        const KwRect cellRect(muted.x + 1, muted.top + 12, muted.x + muted.tableWidth - 1, muted.top + h - 12);

        KwFont* mf = c.systemMute ? system : tiny;
        const int tw = (int)mf->getStrWidth(c.muteText);
        // The width and the height are halved separately in integers, as in the expected position;
        // rounding the difference once instead could shift the text by a pixel.
        EXPECT_EQ(pointsOf(rig.device, cellRect, TrackerConfig::colorHighLight_1),
                  textPoints(c.muteText, mf, muted.x + muted.tableWidth / 2 - tw / 2,
                             muted.yCentre - (int)mf->getCharHeight() / 2));

        // The number, white over its black shadow.
        KwFont* nf = c.systemNumbers ? system : tiny;
        const KwRect numberRect(muted.x + 1, muted.top, muted.x + 12, muted.top + 12);
        // Numbers on screen count from one, so channel 1 shows "2". Only white is collected, which
        // leaves the shadow out.
        EXPECT_EQ(pointsOf(rig.device, numberRect, KwColor(255, 255, 255)),
                  textPoints("2", nf, muted.x + 3, muted.top + 3));

        // The record mark in red at the cell's bottom left, on channel 2 too.
        for (int ch : {1, 2}) {
            const ScopesControl::Cell cell = cells[ch];
            const int y = cell.yCentre + h / 2 - (int)tiny->getCharHeight() - 1;
            const KwRect markRect(cell.x, y - 2, cell.x + 12, y + 10);
            // The reference glyph is drawn in white on a scratch display at the same place, then
            // its shape is compared with the red pixels of the real one.
            const std::set<std::pair<int, int>> expected = [&] {
                KwDisplayDeviceMemory ref(320, 240, 32);
                KwGraphicsAbstract* g = ref.open();
                g->setRect(KwRect(0, 0, 320, 240));
                g->validateRect();
                g->setFont(tiny);
                g->setColor(255, 255, 255);
                g->drawChar(240, cell.x + 2, y);
                ref.close();
                return pointsOf(ref, markRect, KwColor(255, 255, 255));
            }();
            // Without this check a glyph that drew nothing would match an empty cell and the
            // comparison would pass.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(pointsOf(rig.device, markRect, TrackerConfig::colorRecordModeButtonText), expected) << ch;
        }
    }
}

TEST(ScopesControl, SquareWaveInEachAppearanceAndFlatWhenDisabled)
{
    PlayingRig rig(4);
    rig.play();
    // Stops here if the player produced no data, since the waveform checks below would otherwise
    // fail for an unrelated reason.
    ASSERT_TRUE(rig.player.controller.hasSampleData(0));
    ScopesControl& s = *rig.scopes;
    const ScopesControl::Cell cell = s.layout()[0];
    const int w = cell.drawWidth;

    // The ramp: dim at the left edge, the scope colour in the middle, dim again.
    const KwColor& bg = KwUIConfig::color(KwUIConfig::ColorListBoxBackground);
    // Averages the two colours and keeps about three quarters of the result. For 200 and 100 that
    // is (100 + 50) * 49192 >> 16 = 112.
    auto dimOf = [](int sc, int b) { return ((sc >> 1) + (b >> 1)) * 49192 >> 16; };
    const KwColor bright = TrackerConfig::colorScopes;
    const KwColor dim(dimOf(bright.r, bg.r), dimOf(bright.g, bg.g), dimOf(bright.b, bg.b));
    std::vector<KwColor> ramp;
    {
        // Half the ramp's length, never below 1, so the divisions by m are defined. The 73-pixel
        // cell gives (73 - 3) / 2 = 35.
        const int m = (w - 3 > 2 ? w - 3 : 2) / 2;
        // The channels are kept in 16.16 fixed point, so that steps smaller than one colour level
        // still add up along the ramp.
        int r = dim.r << 16, g = dim.g << 16, b = dim.b << 16;
        int sr = (bright.r - dim.r) * 65536 / m, sg = (bright.g - dim.g) * 65536 / m, sb = (bright.b - dim.b) * 65536 / m;
        for (int k = 0; k < w; k++) {
            ramp.push_back(KwColor(std::min(r >> 16, 255), std::min(g >> 16, 255), std::min(b >> 16, 255)));
            r += sr, g += sg, b += sb;
            // Turns the ramp round once. With m = 35 the step flips after k = 34, so column 35 is
            // the brightest; testing sr > 0 keeps the falling half from flipping back.
            if (k >= m - 1 && sr > 0)
                sr = -sr, sg = -sg, sb = -sb;
        }
    }
    ASSERT_EQ(ramp.front(), dim);
    EXPECT_GT(ramp[w / 2].r, ramp[2].r);

    // Returns the rows of column k that hold exactly its ramp colour. It reads the display at the
    // time of the call, so it reflects the latest paint.
    auto rowsOf = [&](int k) {
        std::vector<int> rows;
        for (int y = cell.top; y < cell.top + 60; y++)
            if (rig.device.getPixel(cell.x + k, y) == ramp[k])
                rows.push_back(y);
        return rows;
    };

    // Dots: one pixel per point with black below; the square's two levels
    // lie either side of the centre.
    // The last column lies under the separator.
    const int shown = w - 1;
    s.setAppearance(ScopesControl::AppearanceDots);
    rig.paint();
    int above = 0, below = 0;
    // Kept as the reference for the solid drawing below. The player is not advanced between the
    // paints, so both show the same waveform.
    std::vector<int> dotY(w);
    for (int k = 0; k < shown; k++) {
        const std::vector<int> rows = rowsOf(k);
        ASSERT_EQ(rows.size(), 1u) << k;
        dotY[k] = rows[0];
        EXPECT_EQ(rig.device.getPixel(cell.x + k, rows[0] + 1), black) << k;
        // Two pixels of tolerance around the centre keep near-zero points out of both counts; each
        // level must then fill more than a quarter of the cell.
        above += rows[0] < cell.yCentre - 2;
        below += rows[0] > cell.yCentre + 2;
    }
    EXPECT_GT(above, w / 4);
    EXPECT_GT(below, w / 4);

    // Solid: a column from each point to the centre line.
    s.setAppearance(ScopesControl::AppearanceSolid);
    rig.paint();
    for (int k = 0; k < shown; k++) {
        const std::vector<int> rows = rowsOf(k);
        const int y = dotY[k];
        // Above the centre the column runs from y to the row before the centre: ten rows for a
        // point ten pixels up. Below it, it starts on the centre row and stops before y, so the
        // same distance gives the same count.
        if (y < cell.yCentre) {
            ASSERT_EQ(rows.size(), (size_t)(cell.yCentre - y)) << k;
            EXPECT_EQ(rows.front(), y);
            EXPECT_EQ(rig.device.getPixel(cell.x + k, cell.yCentre), black);
        } else if (y > cell.yCentre) {
            ASSERT_EQ(rows.size(), (size_t)(y - cell.yCentre)) << k;
            EXPECT_EQ(rows.front(), cell.yCentre);
            EXPECT_EQ(rig.device.getPixel(cell.x + k, y), black);
        } else {
            EXPECT_EQ(rows, std::vector<int>{y});
        }
    }

    // Smooth lines: joined, so nearly every column has ink, and the square's
    // steps draw runs taller than its level.
    s.setNumChannels(1); // background only
    rig.paint();
    std::vector<KwColor> background;
    for (int y = cell.top; y < cell.top + 60; y++)
        for (int k = 0; k < w; k++)
            background.push_back(rig.device.getPixel(cell.x + k, y));
    s.setNumChannels(4);
    s.setAppearance(ScopesControl::AppearanceSmoothLines);
    rig.paint();
    int inked = 0, tallest = 0;
    for (int k = 1; k < shown; k++) {
        int n = 0;
        // Starts twelve rows down to leave out the channel number. Any difference from the
        // background counts as ink, because smooth lines need not hit the exact ramp colour.
        for (int y = cell.top + 12; y < cell.top + 58; y++)
            n += rig.device.getPixel(cell.x + k, y) != background[(y - cell.top) * w + k];
        inked += n > 0;
        tallest = std::max(tallest, n);
    }
    EXPECT_GT(inked, w * 9 / 10);
    // The distance from the centre to one level is all that a single half of the wave could span;
    // a taller run shows that the steps between the levels are joined.
    EXPECT_GT(tallest, std::abs(dotY[0] - cell.yCentre));

    // Silent channels and a disabled control draw flat lines on the centre.
    s.setAppearance(ScopesControl::AppearanceDots);
    // Channel 2 is as wide as channel 0, 73 pixels, so the ramp computed above holds for it too.
    const ScopesControl::Cell silent = s.layout()[2];
    rig.paint();
    EXPECT_EQ(rig.device.getPixel(silent.x + 5, silent.yCentre), KwColor(ramp[5]));
    // Channel 0 still has its square wave, so a flat line here comes from the disabled state
    // alone.
    s.enable(false);
    rig.paint();
    for (int k = 0; k < shown; k++) {
        EXPECT_EQ(rowsOf(k), std::vector<int>{cell.yCentre}) << k;
        EXPECT_EQ(rig.device.getPixel(cell.x + k, cell.yCentre + 1), black);
    }
}

TEST(ScopesControl, NeedsUpdateFollowsChangesAndSound)
{
    ScopesRig bare;
    bare.scopes->setNumChannels(4);
    EXPECT_FALSE(bare.scopes->needsUpdate()); // no source

    PlayingRig rig(4);
    ScopesControl& s = *rig.scopes;
    // A change is reported once: the call that returns true also clears it, so the order and
    // number of the calls in this test matter.
    EXPECT_TRUE(s.needsUpdate()); // a new source: full refresh
    EXPECT_FALSE(s.needsUpdate());
    s.setMuteFlag(2, true);
    EXPECT_TRUE(s.needsUpdate());
    EXPECT_FALSE(s.needsUpdate());
    s.setRecordFlag(3, true);
    EXPECT_TRUE(s.needsUpdate());
    EXPECT_FALSE(s.needsUpdate());

    rig.play();
    for (int i = 0; i < 3; i++) {
        // Sound differs from a flag change in that asking does not use it up; the answer stays
        // true for as long as the channel plays.
        EXPECT_TRUE(s.needsUpdate()) << i; // every tick while a channel sounds
        rig.player.advance(1);
    }
    rig.player.controller.stop(false);
    rig.player.advance(8);
    // The extra true lets the last waveform be replaced by a flat line; without it the old picture
    // would stay on the display.
    EXPECT_TRUE(s.needsUpdate()); // once more after it fell silent
    EXPECT_FALSE(s.needsUpdate());

    s.setNumChannels(6);
    EXPECT_TRUE(s.needsUpdate());
    EXPECT_FALSE(s.needsUpdate());
    // Dropping to no channels also needs a repaint, since the cells drawn before have to
    // disappear.
    s.setNumChannels(0);
    EXPECT_TRUE(s.needsUpdate());
    EXPECT_FALSE(s.needsUpdate());
    s.setNumChannels(6);
    // Attaching the source that is already in use still asks for a refresh.
    s.attachSource(&rig.player.controller);
    EXPECT_TRUE(s.needsUpdate());
}

TEST(ScopesControl, PaintAllocatesNothing)
{
    if (std::getenv("ZT_SANITIZED") != nullptr)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
    // With 32 channels on a 320-pixel screen both rows are full, 16 cells each, so the paints
    // measured below go through the largest number of scopes.
    PlayingRig rig(32);
    rig.scopes->setAppearance(ScopesControl::AppearanceSmoothLines);
    rig.play();
    rig.paint(); // the controller sizes its point buffer once
    // Taken after the first paint, so memory that is allocated once and kept is already counted.
    // mallinfo2 belongs to glibc and describes the heap; uordblks is the number of bytes in use.
    const size_t before = mallinfo2().uordblks;
    // The number of free blocks can also reveal memory that a paint takes and gives back, which
    // leaves the bytes in use unchanged.
    const size_t blocksBefore = mallinfo2().ordblks;
    for (int i = 0; i < 5; i++)
        rig.paint();
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_EQ(mallinfo2().ordblks, blocksBefore);
}
