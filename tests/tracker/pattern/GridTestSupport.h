// The pattern grid on a memory display: a song of the model's tests, a
// recording stand-in for the application that answers the grid's codes 0
// to 6, and input raised through KwScreen::raiseEvent as the platform
// raises it (modifier keys set the held modifiers around their events).
#pragma once

#include "PatternTestSupport.h"
#include "pattern/PatternEditorControl.h"
#include "support/KwTestSupport.h"

#include "config/TrackerConfig.h"
#include "fonts/KwFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace grid_test {

using pattern_test::Cell;
using pattern_test::Position;

// The application's side of the grid: it records what the grid reports and
// answers each notification code from a table (0 when unset) or a function.
class StandIn : public EventListenerInterface
{
public:
    kw_int32 handleEvent(KwObject*, KwEvent* event) override
    {
        switch (event->getID()) {
        case evEditorNotification: {
            const kw_int32 code = event->getInt();
            codes.push_back(code);
            if (onCode)
                return onCode(code);
            const auto it = answers.find(code);
            return it != answers.end() ? it->second : 0;
        }
        case evContentUpdated: {
            const kw_uint8* bytes = static_cast<const kw_uint8*>(event->getDataPtr());
            muteTables.emplace_back(bytes, bytes + event->getDataSize());
            return 0;
        }
        case evChangesNotified: changes++; return 0;
        default: return 0;
        }
    }

    void clear()
    {
        codes.clear();
        muteTables.clear();
        changes = 0;
    }

    std::vector<kw_int32> codes;
    std::map<kw_int32, kw_int32> answers;
    std::function<kw_int32(kw_int32)> onCode;
    std::vector<std::vector<kw_uint8>> muteTables;
    kw_int32 changes = 0;
};

// Key caps of a US keyboard: virtual key, PC set-1 scan code, character.
struct Key
{
    kw_uint16 vk, scan, character;
};

inline Key letter(char c)
{
    static const kw_uint16 scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    const char lower = static_cast<char>(c | 0x20);
    return Key{static_cast<kw_uint16>('A' + (lower - 'a')), scans[lower - 'a'], static_cast<kw_uint16>(c)};
}

inline Key digit(char c)
{
    static const kw_uint16 scans[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    return Key{static_cast<kw_uint16>(c), scans[c - '0'], static_cast<kw_uint16>(c)};
}

inline Key special(kw_uint16 vk, kw_uint16 scan = 0, kw_uint16 character = 0)
{
    return Key{vk, scan, character};
}

// The modifier keys: virtual key, scan code and bit.
struct Modifier
{
    kw_uint16 vk, scan;
    KeyModifiers bit;
};

const Modifier shiftKey = {VK_SHIFT, 0x2A, ModShift};
const Modifier ctrlKey = {VK_CONTROL, 0x1D, ModCtrl};
const Modifier altKey = {VK_ALT, 0x38, ModAlt};

struct GridRig
{
    explicit GridRig(int rows = 64, int channels = 8, KwSize size = KwSize(320, 121))
        : device(320, 240, 32), screen(&device, &app), input(screen), dump(device), song(rows, channels)
    {
        clearKeyModifier(static_cast<KeyModifiers>(ModAlt | ModShift | ModCtrl));
        grid = new PatternEditorControl(10000, &screen, &standIn, KwPoint(0, 0), size, true);
        grid->attachPatternEditor(editor());
        grid->backgroundColor = TrackerConfig::colorPatternEditorBackground;
        screen.addControl(grid);
        screen.setFocus(grid, false);
        standIn.clear();
    }

    ~GridRig() { clearKeyModifier(static_cast<KeyModifiers>(ModAlt | ModShift | ModCtrl)); }

    GridRig(const GridRig&) = delete;
    GridRig& operator=(const GridRig&) = delete;

    PatternEditor* editor() { return song.editor.get(); }
    TXMPattern& pattern(int i = 0) { return song.pattern(i); }
    const Position& cursor() { return editor()->getCursor(); }
    Cell cell(int channel, int row) { return pattern_test::get(pattern(), channel, row); }

    // One key stroke under the modifiers held now.
    void key(const Key& k)
    {
        KwEvent down = zt_test::keyEvent(evKeyPress, k.vk, k.scan, k.character);
        screen.raiseEvent(&down);
        // The platform raises characters for printable keys only.
        if (k.character >= 32 && k.character < 127) {
            const kw_uint16 c = k.character;
            KwEvent ch(evCharacter, &c, sizeof(c));
            screen.raiseEvent(&ch);
        }
        KwEvent up = zt_test::keyEvent(evKeyRelease, k.vk, k.scan, k.character);
        screen.raiseEvent(&up);
    }

    void press(const Modifier& m)
    {
        setKeyModifier(m.bit);
        KwEvent down = zt_test::keyEvent(evKeyPress, m.vk, m.scan, 0);
        screen.raiseEvent(&down);
    }

    void release(const Modifier& m)
    {
        KwEvent up = zt_test::keyEvent(evKeyRelease, m.vk, m.scan, 0);
        screen.raiseEvent(&up);
        clearKeyModifier(m.bit);
    }

    // A stroke with the modifiers pressed before and released after, in the
    // order given.
    void chord(std::initializer_list<Modifier> modifiers, const Key& k)
    {
        chord(std::vector<Modifier>(modifiers), k);
    }

    void chord(const std::vector<Modifier>& modifiers, const Key& k)
    {
        for (const Modifier& m : modifiers)
            press(m);
        key(k);
        for (const Modifier& m : modifiers)
            release(m);
    }

    void type(const char* text)
    {
        for (const char* p = text; *p; p++)
            key(*p >= '0' && *p <= '9' ? digit(*p) : letter(*p));
    }

    // Screen positions of the layout, for the font in use.
    int fw() const { return static_cast<int>(grid->getFont()->getCharWidth()); }
    int fh() const { return static_cast<int>(grid->getFont()->getCharHeight()); }
    int cellsX() const { return grid->getLocation().x + grid->getRowCountWidth() + 14; }
    int cellsY() const { return grid->getLocation().y + fh() + 14; }
    // The centre of an inner column of a channel in a row slot.
    KwPoint cellPoint(int channel, int slot, int inner = 0) const
    {
        const int x = cellsX() + (channel - grid->getFirstVisibleChannel()) * grid->getChannelWidth() +
                      grid->getInnerColumnX(inner) + grid->getInnerColumnWidth(inner) / 2;
        return KwPoint(x, cellsY() + slot * fh() + fh() / 2);
    }
    // The slot showing a row.
    int slotOf(int row) const { return row - grid->getFirstVisibleRow(); }
    KwPoint headingPoint(int channel) const
    {
        return KwPoint(cellsX() + (channel - grid->getFirstVisibleChannel()) * grid->getChannelWidth() + 4,
                       grid->getLocation().y + 11 + fh() / 2);
    }

    void click(const KwPoint& p)
    {
        input.leftDown(p.x, p.y);
        input.leftUp(p.x, p.y);
    }

    void paint() { screen.paint(); }

    zt_test::RecordingListener app;
    KwDisplayDeviceMemory device;
    KwScreen screen;
    zt_test::PlatformInput input;
    zt_test::FrameDumpOnFailure dump;
    pattern_test::Rig song;
    StandIn standIn;
    PatternEditorControl* grid;
};

} // namespace grid_test
