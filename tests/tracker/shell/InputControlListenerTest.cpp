// The on-screen keyboards, clicked on the memory display: every key makes
// the events a physical key would, the sticky toggles shift what they type
// and relabel the extended panel, and the pianos' notes become note keys.
#include "controls/KwButton.h"
#include "core/KwContainer.h"
#include "instrument/PianoControl.h"
#include "pattern/PatternEditor.h"
#include "shell/InputControlListener.h"
#include "shell/TrackerControlIDs.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zt_test;

namespace {

// One key event as the recorder saw it or as a test expects it. For a press or release, `a`, `b`
// and `c` hold key code, scan code and character; a character event carries its character in `a`
// and 0 in `c`, so 'b' typed with scan code 48 gives {evCharacter, 98, 48, 0}.
struct Key
{
    EEventDescriptor id;
    kw_uint16 a, b, c;
    kw_uint32 modifiers;

    // Leaves `modifiers` out, so expected lists can carry 0 there even for keys typed shifted. A
    // test that cares about the modifiers has to compare them on its own, event by event.
    bool operator==(const Key& o) const { return id == o.id && a == o.a && b == o.b && c == o.c; }
};

// Lets gtest print a mismatch readably. The modifiers are printed too, though they never cause the
// mismatch.
std::ostream& operator<<(std::ostream& os, const Key& k)
{
    return os << "{" << k.id << ": " << k.a << ", " << k.b << ", " << k.c << " mods " << k.modifiers << "}";
}

// Sits in front of the Tracker as the screen's application listener and
// notes every key event, with the modifiers in force as it passes.
class KeyRecorder : public EventListenerInterface
{
public:
    // Takes the Tracker's place as listener, which the destructor gives back. The rig must
    // therefore outlive the recorder: declare it first.
    explicit KeyRecorder(TrackerRig& r) : rig(r) { rig.screen.setApplicationListener(this); }
    ~KeyRecorder() { rig.screen.setApplicationListener(rig.tracker); }

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override
    {
        // The event is noted before the Tracker handles it, so modifiers and octave are those in
        // force when it arrives, not what its handling leaves behind. It is then passed on, so the
        // program still reacts as usual.
        const EEventDescriptor id = event->getID();
        if (id == evKeyPress || id == evKeyRelease || id == evCharacter) {
            const KwKeyData& d = event->getKey();
            keys.push_back({id, d.keyCode, d.scanCode, d.character, static_cast<kw_uint32>(getKeyModifier())});
            octaves.push_back(rig.tracker->getPatternEditor()->getCurrentOctave());
        }
        return rig.tracker->handleEvent(sender, event);
    }

    // Hands over the events since the last call and leaves `keys` empty, so each click can be
    // compared alone. `octaves` is not emptied: its indexes count from the recorder's
    // construction.
    std::vector<Key> take()
    {
        std::vector<Key> k;
        k.swap(keys);
        return k;
    }

    TrackerRig& rig;
    std::vector<Key> keys;
    std::vector<kw_int32> octaves;
};

// The sequence for a key that makes a character. Only the character event has `c` in the key
// code's place; the press and release carry it as their character.
std::vector<Key> typed(kw_uint16 vk, kw_uint16 scan, kw_uint16 c)
{
    return {{evKeyPress, vk, scan, c, 0}, {evCharacter, c, scan, 0, 0}, {evKeyRelease, vk, scan, c, 0}};
}

// The sequence for a key that makes no character: no character event, and 0 as the character of
// both others.
std::vector<Key> downUp(kw_uint16 vk, kw_uint16 scan)
{
    return {{evKeyPress, vk, scan, 0, 0}, {evKeyRelease, vk, scan, 0, 0}};
}

// The extended keyboard with a recorder already listening when the panel is switched in. Buttons
// are looked up in that panel only; keys of the default panel must be clicked through the rig.
struct Panel
{
    explicit Panel(TrackerRig& r) : rig(r), keys(r)
    {
        rig.tracker->setInputControl(Tracker::SIPExtended);
        rig.screen.paint();
    }

    KwButton* button(kw_int32 id) { return rig.button(ContainerInputExtended, id); }

    std::vector<Key> click(kw_int32 id)
    {
        // A missing button is an EXPECT, since gtest's ASSERT cannot be used in a function that
        // returns a value. The click is then skipped, and the list returned lacks the events the
        // caller waits for.
        KwButton* b = button(id);
        EXPECT_NE(b, nullptr) << id;
        if (b != nullptr)
            rig.click(b);
        return keys.take();
    }

    std::string label(kw_int32 id) { return button(id)->getText().getStrBuffer(); }

    TrackerRig& rig;
    KeyRecorder keys;
};

// A button with the key it stands for and the character it types without and with Shift.
struct TypedRow
{
    kw_int32 id;
    kw_uint16 vk, scan, plain, shifted;
};

std::vector<TypedRow> typedRows()
{
    std::vector<TypedRow> rows;
    // Indexed by digit, not by place on the keyboard, so 0 comes first with scan code 11. Button
    // 401 is d = 1: key '1', scan code 2, shifted '!'.
    const kw_uint16 digitScans[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const char digitShifted[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; d++)
        rows.push_back({400 + d, kw_uint16('0' + d), digitScans[d], kw_uint16('0' + d), kw_uint16(digitShifted[d])});
    // In alphabetical order: button 410 is 'A' with scan code 30, 411 is 'B' with 48, and so on to
    // 435 for 'Z'.
    const kw_uint16 letterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int l = 0; l < 26; l++)
        rows.push_back({410 + l, kw_uint16('A' + l), letterScans[l], kw_uint16('a' + l), kw_uint16('A' + l)});
    // Keys that follow no formula. The two last rows type the same character with and without
    // Shift, so for them the shifted pass shows only that the toggle is used up.
    const std::vector<TypedRow> rest = {
        {457, 189, 12, '-', '_'},  {458, 187, 13, '=', '+'},  {460, 219, 26, '[', '{'},  {461, 221, 27, ']', '}'},
        {462, 186, 39, ';', ':'},  {463, 222, 40, '\'', '"'}, {464, 220, 43, '\\', '|'}, {465, 226, 86, '~', '|'},
        {466, 188, 51, ',', '<'},  {467, 190, 52, '.', '>'},  {468, 191, 53, '/', '?'},  {474, 13, 777, 10, 10},
        {475, 32, 666, ' ', ' '},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

} // namespace

TEST(InputControlListener, EveryTypedKeySendsDownCharacterUp)
{
    TrackerRig rig;
    Panel panel(rig);
    for (const TypedRow& r : typedRows()) {
        // The plain pass relies on the row before having used up its Shift, which the check at the
        // end of each round confirms.
        EXPECT_EQ(panel.click(r.id), typed(r.vk, r.scan, r.plain)) << r.id;
        // Shifted by the one-shot "Sh": it acts once.
        panel.click(KeyShift);
        EXPECT_EQ(panel.click(r.id), typed(r.vk, r.scan, r.shifted)) << r.id << " shifted";
        EXPECT_FALSE(rig.tracker->inputControlListener->getShiftToggle()) << r.id;
    }
    // Tab makes no character: control byte 8 would land in names.
    EXPECT_EQ(panel.click(KeyTab), downUp(VK_TAB, 888));
}

TEST(InputControlListener, TheOtherKeys)
{
    TrackerRig rig;
    Panel panel(rig);
    // Written out because `typed` cannot build it: the character event has scan code 53, the press
    // and release 41.
    const std::vector<Key> backQuote = {
        {evKeyPress, 192, 41, 96, 0}, {evCharacter, 96, 53, 0, 0}, {evKeyRelease, 192, 41, 96, 0}};
    EXPECT_EQ(panel.click(KeyBackQuote), backQuote);
    EXPECT_EQ(panel.click(KeyDelete), downUp(VK_DELETE, 0));
    EXPECT_EQ(panel.click(KeyInsert), downUp(VK_INSERT, 0));
    EXPECT_EQ(panel.click(KeyBackspace), downUp(VK_BACK, 0));

    // "Backline" and "Insline" are Backspace and Insert with Shift forced
    // on, and leave the modifiers as they were.
    for (kw_int32 id : {KeyBackspaceLine, KeyInsertLine}) {
        const kw_uint16 vk = id == KeyBackspaceLine ? VK_BACK : VK_INSERT;
        const std::vector<Key> got = panel.click(id);
        // Shift's own press arrives before the modifier is set and its release after it is
        // cleared, so both expect 0, and only the two events between them expect ModShift.
        const std::vector<Key> expected = {{evKeyPress, VK_SHIFT, 0, 0, 0},
                                           {evKeyPress, vk, 0, 0, ModShift},
                                           {evKeyRelease, vk, 0, 0, ModShift},
                                           {evKeyRelease, VK_SHIFT, 0, 0, 0}};
        ASSERT_EQ(got, expected) << id;
        // Needed because comparing the lists ignores modifiers. The ASSERT above has made sure
        // both are equally long, so the index fits `expected` too.
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i].modifiers, expected[i].modifiers) << id << " event " << i;
        EXPECT_EQ(getKeyModifier(), ModNone);
    }

    // The key-off key of each layout, on the default panel.
    rig.tracker->setInputControl(Tracker::SIPDefault);
    // Clicked through the rig, as `panel.click` looks only in the extended panel. The recorder
    // hears the default panel as well, since it listens to the whole screen.
    rig.click(ContainerInputDefault, KeyNoteOff);
    EXPECT_EQ(panel.keys.take(), downUp(VK_OEM_3, 41));
    rig.tracker->switchEditMode(EditModeFastTracker);
    rig.click(ContainerInputDefault, KeyNoteOff);
    // Same key code as in the other layout; only the scan code, 86 instead of 41, tells the two
    // apart.
    EXPECT_EQ(panel.keys.take(), downUp(VK_OEM_3, 86));
    rig.tracker->switchEditMode(EditModeZarvoTracker);
    rig.tracker->setInputControl(Tracker::SIPExtended);

    // Shifted, the grave accent comes with a Shift key around it.
    panel.click(KeyShift);
    const std::vector<Key> shifted = panel.click(KeyBackQuote);
    // Unlike the rows of `typedRows`, which send three events even when shifted, this key is
    // wrapped in a Shift press and release, and its character stays 96.
    const std::vector<Key> expected = {{evKeyPress, VK_SHIFT, 0, 0, 0},   {evKeyPress, 192, 41, 96, 0},
                                       {evCharacter, 96, 53, 0, 0},       {evKeyRelease, 192, 41, 96, 0},
                                       {evKeyRelease, VK_SHIFT, 0, 0, 0}};
    ASSERT_EQ(shifted, expected);
    EXPECT_EQ(shifted[1].modifiers, static_cast<kw_uint32>(ModShift));
    EXPECT_EQ(getKeyModifier(), ModNone);
}

TEST(InputControlListener, ShiftActsOnceAndCapsStays)
{
    TrackerRig rig;
    Panel panel(rig);
    InputControlListener* listener = rig.tracker->inputControlListener;
    EXPECT_EQ(panel.label(410), "a");

    // The toggle makes no key event of its own; it only changes state and labels until the next
    // typed key.
    EXPECT_TRUE(panel.click(KeyShift).empty());
    EXPECT_TRUE(listener->getShiftToggle());
    EXPECT_TRUE(panel.button(KeyShift)->isPressed());
    EXPECT_EQ(panel.label(410), "A");
    EXPECT_EQ(panel.label(401), "!");
    EXPECT_EQ(panel.label(KeyTilde), "|");

    EXPECT_EQ(panel.click(410), typed('A', 30, 'A'));
    EXPECT_FALSE(listener->getShiftToggle());
    EXPECT_FALSE(panel.button(KeyShift)->isPressed());
    EXPECT_EQ(panel.label(410), "a");
    EXPECT_EQ(panel.label(KeyTilde), "~");

    panel.click(KeyCapsLock);
    EXPECT_TRUE(panel.button(KeyCapsLock)->isPressed());
    // Caps works on digits too, giving '!' and not '1'. The second click shows that typing does
    // not use it up, as it does Shift.
    EXPECT_EQ(panel.click(401), typed('1', 2, '!'));
    EXPECT_EQ(panel.click(401), typed('1', 2, '!'));
    EXPECT_TRUE(listener->getCapsLockToggle());
    EXPECT_EQ(panel.label(401), "!");
    EXPECT_EQ(panel.label(KeyBackQuote), "`");
    panel.click(KeyCapsLock);
    EXPECT_EQ(panel.label(401), "1");
}

TEST(InputControlListener, TheRelabelledPanelOnItsPixels)
{
    TrackerRig rig;
    Panel panel(rig);
    KwControl* extended = rig.control(ContainerInputExtended);
    // Paints first, so that the pixels read are those of the current state, then copies the
    // control's rectangle row by row, right and bottom edges excluded.
    auto pixels = [&](const KwControl* c) {
        rig.screen.paint();
        const KwRect r = TrackerRig::rectOf(c);
        std::vector<std::vector<KwColor>> rows;
        for (kw_int32 y = r.y1; y < r.y2; y++) {
            rows.emplace_back();
            for (kw_int32 x = r.x1; x < r.x2; x++)
                rows.back().push_back(rig.device.getPixel(x, y));
        }
        return rows;
    };
    const auto plain = pixels(extended);
    const auto plainA = pixels(panel.button(410));
    panel.click(KeyShift);
    const auto shiftedA = pixels(panel.button(410));
    EXPECT_NE(plainA, shiftedA);
    EXPECT_NE(pixels(extended), plain);
    // Typing the letter uses up Shift, so the whole panel must return to exactly the pixels it
    // started with.
    panel.click(410);
    EXPECT_EQ(pixels(extended), plain);
}

TEST(InputControlListener, AHeldKeyRepeatsItsWholeSequence)
{
    TrackerRig rig;
    Panel panel(rig);
    rig.hold(panel.button(411), 30);
    const std::vector<Key> got = panel.keys.take();
    // Six events are two full rounds, so at least one repeat came. The multiple of three rules out
    // a cut-off round and keeps the slices below within the list.
    ASSERT_GE(got.size(), 6u);
    ASSERT_EQ(got.size() % 3, 0u);
    for (size_t i = 0; i < got.size(); i += 3)
        EXPECT_EQ(std::vector<Key>(got.begin() + long(i), got.begin() + long(i) + 3), typed('B', 48, 'b')) << i;
}

TEST(InputControlListener, PanelsSwitchAndTheDefaultPanelTypesLowerCase)
{
    TrackerRig rig;
    // A bare recorder and not a `Panel`, which would switch to the extended keyboard at once.
    KeyRecorder keys(rig);
    ASSERT_TRUE(rig.shown(ContainerInputDefault));
    for (kw_int32 id = 410; id <= 415; id++) {
        rig.click(ContainerInputDefault, id);
        EXPECT_EQ(keys.take(), typed(kw_uint16('A' + id - 410), InputControlListener::scanCodesLetters[id - 410],
                                     kw_uint16('a' + id - 410)))
            << id;
    }
    rig.click(ContainerInputDefault, ButtonInputExpand);
    EXPECT_TRUE(rig.shown(ContainerInputExtended));
    EXPECT_FALSE(rig.shown(ContainerInputDefault));
    EXPECT_EQ(rig.tracker->inputControl, rig.tracker->inputContainerExtended);
    rig.click(ContainerInputExtended, ButtonInputShrink);
    EXPECT_TRUE(rig.shown(ContainerInputDefault));
    EXPECT_EQ(rig.tracker->inputControl, rig.tracker->inputContainerDefault);
    // Nothing was taken since the last letter, so this covers both switching buttons: neither
    // sends a key.
    EXPECT_TRUE(keys.take().empty());
}

TEST(InputControlListener, NotesBecomeNoteKeys)
{
    TrackerRig rig;
    KeyRecorder keys(rig);
    PatternEditor* editor = rig.tracker->getPatternEditor();
    editor->setCurrentOctave(5);
    // 25 is two octaves of 12 and one semitone: it becomes the 'S' key, played at octave 3
    // whatever octave the editor is set to.
    rig.tracker->inputControlListener->sendNote(25, -1);
    // The key is played with the note's octave, and the editor's comes back.
    ASSERT_EQ(keys.octaves.size(), 1u);
    EXPECT_EQ(keys.octaves[0], 3);
    EXPECT_EQ(editor->getCurrentOctave(), 5);
    // The same note with bit 0x10000 set is its release. No character event comes between the two,
    // although the keys carry the character.
    rig.tracker->inputControlListener->sendNote(25 | 0x10000, -1);
    const std::vector<Key> expected = {{evKeyPress, 83, 31, 115, 0}, {evKeyRelease, 83, 31, 115, 0}};
    EXPECT_EQ(keys.take(), expected);
    // The platform's note events come the same way.
    rig.tracker->sendNoteDown(12, -1);
    rig.tracker->sendNoteUp(12);
    // Note 12 leaves no semitone over, so it is the 'Z' key.
    const std::vector<Key> z = {{evKeyPress, 90, 44, 122, 0}, {evKeyRelease, 90, 44, 122, 0}};
    EXPECT_EQ(keys.take(), z);
}

TEST(InputControlListener, EachPanelAndTheJamPageHaveAPlayingPiano)
{
    TrackerRig rig;
    const kw_int32 w = rig.screen.getWidth();
    struct Row
    {
        kw_int32 container, x, y, width, height, xScale, yScale;
    };
    // Places are relative to the container's corner and widths follow the screen's. On the default
    // panel the piano ends at 113 + w - 138 = w - 25, on the extended one at w - 1, on the jam
    // page at w - 2.
    const Row rows[] = {
        {ContainerInputDefault, 113, 1, w - 138, 37, 2, 1},
        {ContainerInputExtended, 170, 1, w - 171, 37, 2, 1},
        {ContainerJam, 2, 1, w - 4, 87, 6, 3},
    };
    for (const Row& r : rows) {
        KwControl* container = rig.control(r.container);
        ASSERT_NE(container, nullptr) << r.container;
        PianoControl* piano = static_cast<PianoControl*>(rig.control(r.container, ControlPiano));
        ASSERT_NE(piano, nullptr) << r.container;
        const KwPoint at = container->getLocation();
        EXPECT_EQ(TrackerRig::rectOf(piano), KwRect(KwPoint(at.x + r.x, at.y + r.y), KwSize(r.width, r.height)))
            << r.container;
        EXPECT_EQ(piano->getNumNotes(), 96) << r.container;
        EXPECT_EQ(piano->mode, PianoControl::ModePlay) << r.container;
        EXPECT_EQ(piano->getxScale(), r.xScale) << r.container;
        EXPECT_EQ(piano->getyScale(), r.yScale) << r.container;
    }

    // A key pressed and released on the default panel's piano is a note key
    // pressed and released.
    KeyRecorder keys(rig);
    rig.screen.paint();
    PianoControl* piano = static_cast<PianoControl*>(rig.control(ContainerInputDefault, ControlPiano));
    const KwPoint at = piano->getLocation();
    // -1 means no key found yet. The scan goes right along a row 20 pixels down the piano and
    // stops at the first point that gives a note, so the test depends on no key's exact place.
    KwPoint key(-1, -1);
    for (kw_int32 x = at.x + 2; x < at.x + piano->getSize().width - 2 && key.x < 0; x++)
        if (piano->positionToNote(KwPoint(x, at.y + 20)) >= 0)
            key = KwPoint(x, at.y + 20);
    ASSERT_GE(key.x, 0);
    rig.input.leftDown(key.x, key.y);
    rig.input.leftUp(key.x, key.y);
    const std::vector<Key> got = keys.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, evKeyPress);
    EXPECT_EQ(got[1].id, evKeyRelease);
    // Which note was hit is left open; press and release need only name the same key.
    EXPECT_EQ(got[0].a, got[1].a);
}
