// The pages of the settings screen, control by control: what a click
// stores in the live database and which texts and positions the controls
// then show; values from a damaged configuration (out of range, absent)
// shown safely and left alone until a control moves.

#include "SettingsTestSupport.h"

#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"
#include "settings/TabPages.h"
#include "support/PanelScript.h"

#include <functional>
#include <map>
#include <vector>

using namespace zt_test;

namespace {

// Table-driven and step-by-step tests drive the settings screen with simulated clicks and compare
// the live database with what the controls show. A row of PageCase holds the starting keys, an
// optional action and the expected results, and runCases plays each row on a new SettingsRig so
// that no row inherits another's state. Keys go into the database before the screen opens when a
// test is about what opening shows. Tests that need list boxes, note panels, a held button or the
// song itself build their own rig after or instead of the table.
typedef std::map<std::string, std::string> Values;

// The live database with these keys dropped, as a file without them reads.
void dropKeys(Tracker& t, const std::vector<std::string>& keys)
{
    // The keys to keep are copied into a second database, so nothing is removed from the one being
    // enumerated.
    TrackerSettingsDatabase* kept = new TrackerSettingsDatabase(-1);
    // The enumeration position lives in the database itself, so the loop body must not start
    // another enumeration of the same database.
    for (KwDictionaryKey* k = t.settingsDatabase->getFirstKey(); k != nullptr; k = t.settingsDatabase->getNextKey()) {
        bool drop = false;
        for (const std::string& d : keys)
            drop = drop || d == k->getKey().getStrBuffer();
        if (!drop)
            kept->store(k->getKey(), k->getStringValue());
    }
    // The tracker's pointer is replaced, so a reference taken earlier from rig.live() dangles
    // after this call. Calling rig.live() again is fine, because it follows the pointer each time.
    // The callers' order matters too: keys are dropped before the screen opens.
    delete t.settingsDatabase;
    t.settingsDatabase = kept;
}

// A click on the "-" (down false) or "+" end button of a slider.
void stepSlider(SettingsRig& rig, kw_int32 id, bool up)
{
    // A failed ASSERT in a void helper leaves only this helper; the calling test goes on with its
    // own checks.
    KwSlider* s = rig.slider(id);
    ASSERT_NE(s, nullptr) << id;
    // Six pixels in from either end, at half the height, lands on an end button. For a slider at x
    // 100 that is 120 wide, "-" is clicked at 106 and "+" at 214.
    const kw_int32 x = up ? s->getLocation().x + s->getSize().width - 6 : s->getLocation().x + 6;
    const kw_int32 y = s->getLocation().y + s->getSize().height / 2;
    rig.input.leftDown(x, y);
    rig.input.leftUp(x, y);
}

// Rows are filled by position in braces, so the order of these fields is part of every table
// below; a new field belongs at the end. An empty map checks nothing: a row with {} for the stored
// values makes no claim about the database.
struct PageCase
{
    const char* name;
    kw_int32 page;
    // Values are text, as the database also returns them for comparison, so "0" and "00" would
    // differ.
    Values setup;                                   // stored before the screen opens
    std::function<void(SettingsRig&)> act;          // null: only open and look
    Values stored;                                  // live values afterwards
    std::map<kw_int32, std::string> texts;          // static texts shown
    std::map<kw_int32, kw_int32> positions;         // slider values and radio choices
    std::map<kw_int32, bool> checks;                // check boxes
};

// Gives sliders and radio groups one common number, so that a row can list both in the same map.
kw_int32 positionOf(SettingsRig& rig, kw_int32 id)
{
    KwControl* c = rig.pageControl(id);
    // The lookup returns a plain KwControl and static_cast does not check the real type, so the id
    // decides. A slider used in a positions map must be listed here, or it would be read as a
    // radio group.
    if (id == S::SliderBufferSize || id == S::SliderMixerVolume || id == S::SliderSpacing || id == S::SliderMuteFade ||
        id == S::SliderRed || id == S::SliderGreen || id == S::SliderBlue)
        return static_cast<kw_int32>(static_cast<KwSlider*>(c)->getCurrentValue());
    return static_cast<KwRadioGroup*>(c)->getChoice();
}

void runCases(const std::vector<PageCase>& cases)
{
    for (const PageCase& c : cases) {
        // The rig is built inside the loop, so each row starts from fresh defaults plus its own
        // setup.
        SettingsRig rig;
        for (const auto& kv : c.setup)
            rig.live().store(kv.first.c_str(), kv.second.c_str());
        // Opening comes after the setup because the controls take their first values from the
        // database then. The page is brought up next, since a control must be shown to take a
        // click. showPageWith returns quietly when no page has the id.
        rig.open();
        rig.showPageWith(c.page);
        if (c.act)
            c.act(rig);
        // The checks use EXPECT, so one wrong value does not hide the others, and the row's name
        // in each message tells which row failed.
        for (const auto& kv : c.stored)
            EXPECT_EQ(rig.value(kv.first.c_str()), kv.second) << c.name << ": " << kv.first;
        for (const auto& kv : c.texts)
            EXPECT_EQ(rig.shownText(kv.first), kv.second) << c.name << ": text " << kv.first;
        for (const auto& kv : c.positions)
            EXPECT_EQ(positionOf(rig, kv.first), kv.second) << c.name << ": control " << kv.first;
        for (const auto& kv : c.checks)
            EXPECT_EQ(rig.box(kv.first)->isChecked(), kv.second) << c.name << ": box " << kv.first;
    }
}

// Keeps the lambdas in the tables short; the rig checks that the control exists before clicking
// it.
void click(SettingsRig& r, kw_int32 id)
{
    r.clickControl(id);
}

} // namespace

TEST(SettingsPages, AudioOutput)
{
    // The buffer slider counts in steps of 32 frames starting at 32, so frames = (position + 1) *
    // 32. Position 0 is 32, 15 is 512 and 511 is 16384. A size between steps rounds down: 1000 /
    // 32 gives 31, so position 30. With the power of two forced, the text shows 1024 while the
    // slider stays at 30 and BUFFERSIZE is not rewritten by the display.
    runCases({
        {"slider low end", S::PageIO1, {{"MIXERFREQ", "44100"}, {"BUFFERSIZE", "64"}},
         [](SettingsRig& r) {
             // 64 frames is position 1. The first click reaches position 0, and the second must
             // have no effect, so 32 is still stored.
             stepSlider(r, S::SliderBufferSize, false);
             stepSlider(r, S::SliderBufferSize, false);
         },
         {{"BUFFERSIZE", "32"}}, {{S::TextBufferSize, "0.7ms(32)"}}, {{S::SliderBufferSize, 0}}, {}},
        {"slider high end", S::PageIO1, {{"MIXERFREQ", "44100"}, {"BUFFERSIZE", "16352"}},
         [](SettingsRig& r) {
             // 16352 frames is position 510. The first click reaches 511, which is 16384 frames,
             // and the second must not go past it.
             stepSlider(r, S::SliderBufferSize, true);
             stepSlider(r, S::SliderBufferSize, true);
         },
         {{"BUFFERSIZE", "16384"}}, {{S::TextBufferSize, "371ms(16.3k)"}}, {{S::SliderBufferSize, 511}}, {}},
        {"512 frames", S::PageIO1, {{"MIXERFREQ", "44100"}, {"BUFFERSIZE", "512"}}, nullptr, {},
         {{S::TextBufferSize, "11.6ms(512)"}}, {{S::SliderBufferSize, 15}}, {}},
        {"1024 frames", S::PageIO1, {{"MIXERFREQ", "44100"}, {"BUFFERSIZE", "1024"}}, nullptr, {},
         {{S::TextBufferSize, "23.2ms(1.0k)"}}, {{S::SliderBufferSize, 31}}, {}},
        {"force 2^n at 1000", S::PageIO1,
         {{"MIXERFREQ", "44100"}, {"BUFFERSIZE", "1000"}, {"FORCEPOWEROFTWOBUFFERSIZE", "1"}}, nullptr, {},
         {{S::TextBufferSize, "23.2ms(1.0k)"}}, {{S::SliderBufferSize, 30}}, {{S::CheckBoxForcePowerOfTwo, true}}},
        {"force box", S::PageIO1, {{"MIXERFREQ", "44100"}, {"BUFFERSIZE", "1000"}},
         [](SettingsRig& r) { click(r, S::CheckBoxForcePowerOfTwo); }, {{"FORCEPOWEROFTWOBUFFERSIZE", "1"}},
         {{S::TextBufferSize, "23.2ms(1.0k)"}}, {}, {{S::CheckBoxForcePowerOfTwo, true}}},
        {"volume 128", S::PageIO1, {{"MIXERVOLUME", "128"}}, nullptr, {}, {{S::TextMixerVolume, " 50%"}},
         {{S::SliderMixerVolume, 128}}, {}},
        {"volume slider", S::PageIO1, {{"MIXERVOLUME", "255"}},
         [](SettingsRig& r) { stepSlider(r, S::SliderMixerVolume, true); }, {{"MIXERVOLUME", "256"}},
         {{S::TextMixerVolume, "100%"}}, {{S::SliderMixerVolume, 256}}, {}},
        {"amplification", S::PageIO1, {{"MIXERSHIFT", "1"}},
         [](SettingsRig& r) { r.chooseRadio(S::RadioAmplify, 2, true); }, {{"MIXERSHIFT", "2"}}, {},
         {{S::RadioAmplify, 2}}, {}},
        {"ramping", S::PageIO1, {{"RAMPING", "1"}}, [](SettingsRig& r) { click(r, S::CheckBoxRamping); },
         {{"RAMPING", "0"}}, {}, {}, {{S::CheckBoxRamping, false}}},
        // Damaged values are shown within range and not stored back.
        {"out of range", S::PageIO1,
         {{"MIXERFREQ", "0"}, {"BUFFERSIZE", "100000"}, {"MIXERVOLUME", "1000"}, {"MIXERSHIFT", "7"}}, nullptr,
         {{"MIXERFREQ", "0"}, {"BUFFERSIZE", "100000"}, {"MIXERVOLUME", "1000"}, {"MIXERSHIFT", "7"}},
         {{S::TextBufferSize, "1.4s(16.3k)"}, {S::TextMixerVolume, "100%"}},
         {{S::SliderBufferSize, 511}, {S::SliderMixerVolume, 256}, {S::RadioAmplify, 2}}, {}},
        {"negative", S::PageIO1, {{"BUFFERSIZE", "-5"}, {"MIXERVOLUME", "-1"}}, nullptr, {},
         {{S::TextMixerVolume, "  0%"}}, {{S::SliderBufferSize, 0}, {S::SliderMixerVolume, 0}}, {}},
    });
}

TEST(SettingsPages, BufferTextFormats)
{
    // Digits are cut off, not rounded: 8192 frames at 44100 last 185.76 ms and show as 185ms, and
    // 8.192 thousand shows as 8.1k. From 1000 frames on, the count is given in k, and from one
    // second on, the time is given in s. A rate of zero or below gives the same text as 11025: 512
    // / 11025 is 46.4 ms.
    const struct
    {
        kw_int32 frames, rate;
        const char* text;
    } cases[] = {
        {512, 44100, "11.6ms(512)"},   {1024, 44100, "23.2ms(1.0k)"}, {32, 48000, "0.6ms(32)"},
        {999, 100, "9.9s(999)"},       {2048, 44100, "46.4ms(2.0k)"}, {8192, 44100, "185ms(8.1k)"},
        {16384, 11025, "1.4s(16.3k)"}, {512, 0, "46.4ms(512)"},       {512, -7, "46.4ms(512)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(TabPageIO_1::bufferText(c.frames, c.rate).getStrBuffer()), c.text)
            << c.frames << " at " << c.rate;
}

TEST(SettingsPages, MixFrequencyAndJamChannels)
{
    // The jam channel box stores a count, not a flag: ticking it writes 32 and clearing it writes
    // 0, so an earlier count such as 5 is not kept. The count runs from 0 to 99 and is shown with
    // two digits.
    runCases({
        {"48000 Hz", S::PageIO2, {{"MIXERFREQ", "44100"}},
         [](SettingsRig& r) { r.chooseRadio(S::RadioMixFrequency, 3); }, {{"MIXERFREQ", "48000"}}, {},
         {{S::RadioMixFrequency, 3}}, {}},
        {"11025 Hz", S::PageIO2, {{"MIXERFREQ", "44100"}},
         [](SettingsRig& r) { r.chooseRadio(S::RadioMixFrequency, 0); }, {{"MIXERFREQ", "11025"}}, {},
         {{S::RadioMixFrequency, 0}}, {}},
        {"a rate not in the table leaves the choice", S::PageIO2, {{"MIXERFREQ", "22050"}},
         [](SettingsRig& r) {
             // The rate is written behind the open screen and update then makes the controls read
             // it. 32000 matches no radio item, so the choice stays at index 1, the 22050 it was
             // opened with.
             r.live().store("MIXERFREQ", 32000);
             r.settings().update(true);
         },
         {{"MIXERFREQ", "32000"}}, {}, {{S::RadioMixFrequency, 1}}, {}},
        {"jam channels on", S::PageIO3, {{"VIRTUALCHANNELS", "0"}},
         [](SettingsRig& r) { click(r, S::CheckBoxVirtualChannels); }, {{"VIRTUALCHANNELS", "32"}},
         {{S::TextVirtualChannels, "Use 32"}}, {}, {{S::CheckBoxVirtualChannels, true}}},
        {"jam channels off", S::PageIO3, {{"VIRTUALCHANNELS", "5"}},
         [](SettingsRig& r) { click(r, S::CheckBoxVirtualChannels); }, {{"VIRTUALCHANNELS", "0"}},
         {{S::TextVirtualChannels, "Use 00"}}, {}, {{S::CheckBoxVirtualChannels, false}}},
        {"+ at 99", S::PageIO3, {{"VIRTUALCHANNELS", "99"}},
         [](SettingsRig& r) { click(r, S::ButtonVirtualChannelsPlus); }, {{"VIRTUALCHANNELS", "99"}},
         {{S::TextVirtualChannels, "Use 99"}}, {}, {}},
        {"- at 0", S::PageIO3, {{"VIRTUALCHANNELS", "0"}},
         [](SettingsRig& r) { click(r, S::ButtonVirtualChannelsMinus); }, {{"VIRTUALCHANNELS", "0"}}, {}, {}, {}},
        {"multichannel boxes", S::PageIO3,
         {{"MULTICHN_RECORD", "1"}, {"MULTICHN_KEYJAZZ", "0"}, {"MULTICHN_EDIT", "0"}, {"MULTICHN_RECORDKEYOFF", "1"},
          {"MULTICHN_RECORDNOTEDELAY", "0"}},
         [](SettingsRig& r) {
             // The loop relies on the five box ids being consecutive. An id inserted between them
             // would be clicked as well, and a reordering that moves an end would skip boxes. Each
             // key starts at a known value and must come out inverted.
             for (kw_int32 id = S::CheckBoxMultiChannelRecord; id <= S::CheckBoxMultiChannelRecordNoteDelay; id++)
                 click(r, id);
         },
         {{"MULTICHN_RECORD", "0"}, {"MULTICHN_KEYJAZZ", "1"}, {"MULTICHN_EDIT", "1"}, {"MULTICHN_RECORDKEYOFF", "0"},
          {"MULTICHN_RECORDNOTEDELAY", "1"}},
         {}, {}, {}},
        {"jam channels out of range", S::PageIO3, {{"VIRTUALCHANNELS", "500"}}, nullptr, {{"VIRTUALCHANNELS", "500"}},
         {{S::TextVirtualChannels, "Use 99"}}, {}, {{S::CheckBoxVirtualChannels, true}}},
    });

    // Held, "+" counts on by itself.
    SettingsRig rig;
    // Starting at 3, a single click would give 4. Requiring more than 5 means that holding the
    // button must have counted at least three times.
    rig.live().store("VIRTUALCHANNELS", 3);
    rig.open();
    rig.showPageWith(S::PageIO3);
    rig.hold(rig.pageControl(S::ButtonVirtualChannelsPlus), 40);
    EXPECT_GT(rig.live().restore("VIRTUALCHANNELS")->getIntValue(), 5u);
}

TEST(SettingsPages, TheFrequencyTableChangesTheSongAtOnceAndStaysAfterCancel)
{
    SettingsRig rig;
    XModule* module = rig.tracker->moduleEditor->getModule();
    // Only bit 0 of freqtab selects the table, so the other bits are left as they are. It is
    // cleared before opening so that the radio group starts at choice 0.
    module->header.freqtab &= ~1;
    rig.open();
    rig.showPageWith(S::PageIO2);
    EXPECT_EQ(rig.radio(S::RadioFrequencyTable)->getChoice(), 0);
    // Taken after opening, so keys that opening itself may write do not count as a change made by
    // the click.
    const TrackerSettingsDatabase before(rig.live());
    rig.chooseRadio(S::RadioFrequencyTable, 1);
    EXPECT_EQ(module->header.freqtab & 1, 1);
    // sameSettings walks its arguments with their built-in enumeration and so needs non-const
    // databases; the const snapshot is copied for it.
    TrackerSettingsDatabase copy(before);
    EXPECT_TRUE(sameSettings(rig.live(), copy)) << "no key is written";
    // Cancel must leave the song's table alone, because the choice went straight to the module and
    // not through a key.
    rig.clickControl(S::ButtonCancel);
    EXPECT_EQ(module->header.freqtab & 1, 1);
    // Opening again must show the table the module now has. FREQTAB is checked only here, since
    // the click itself wrote no key.
    rig.open();
    rig.showPageWith(S::PageIO2);
    EXPECT_EQ(rig.radio(S::RadioFrequencyTable)->getChoice(), 1);
    EXPECT_EQ(rig.value("FREQTAB"), "1");
}

TEST(SettingsPages, PatternEditorLayout)
{
    // Spacing ends at 31 and mute fade at 100, while a highlight distance runs from 1 to 99. The
    // texts are padded to a fixed width, as in "  5%" and "04 ", and the spaces are part of the
    // comparison.
    runCases({
        {"spacing", S::PageLayout1, {{"SPACING", "30"}}, [](SettingsRig& r) { stepSlider(r, S::SliderSpacing, true); },
         {{"SPACING", "31"}}, {{S::TextSpacing, "31px"}}, {{S::SliderSpacing, 31}}, {}},
        {"mute fade 5", S::PageLayout1, {{"MUTEFADE", "5"}}, nullptr, {}, {{S::TextMuteFade, "  5%"}},
         {{S::SliderMuteFade, 5}}, {}},
        {"mute fade slider", S::PageLayout1, {{"MUTEFADE", "50"}},
         [](SettingsRig& r) { stepSlider(r, S::SliderMuteFade, false); }, {{"MUTEFADE", "49"}},
         {{S::TextMuteFade, " 49%"}}, {}, {}},
        {"highlight 4", S::PageLayout1, {{"HIGHLIGHTMODULO1", "4"}, {"HIGHLIGHTMODULO2", "16"}}, nullptr, {},
         {{S::TextHighlight1, "04 "}, {S::TextHighlight2, "16 "}}, {}, {}},
        {"+ at 99", S::PageLayout1, {{"HIGHLIGHTMODULO1", "99"}},
         [](SettingsRig& r) { click(r, S::ButtonHighlight1Plus); }, {{"HIGHLIGHTMODULO1", "99"}},
         {{S::TextHighlight1, "99 "}}, {}, {}},
        {"- at 1", S::PageLayout1, {{"HIGHLIGHTMODULO2", "1"}},
         [](SettingsRig& r) { click(r, S::ButtonHighlight2Minus); }, {{"HIGHLIGHTMODULO2", "1"}}, {}, {}, {}},
        {"+ and -", S::PageLayout1, {{"HIGHLIGHTMODULO1", "4"}, {"HIGHLIGHTMODULO2", "8"}},
         [](SettingsRig& r) {
             // Both counters are changed in one row to show that they are independent: 4 goes up
             // to 5 and 8 goes down to 7.
             click(r, S::ButtonHighlight1Plus);
             click(r, S::ButtonHighlight2Minus);
         },
         {{"HIGHLIGHTMODULO1", "5"}, {"HIGHLIGHTMODULO2", "7"}}, {{S::TextHighlight1, "05 "}, {S::TextHighlight2, "07 "}},
         {}, {}},
        {"check boxes", S::PageLayout1,
         {{"HEXCOUNT", "1"}, {"SHOWZEROEFFECT", "0"}, {"PROSPECTIVE", "0"}, {"HIGHLIGHTROW1", "0"}, {"HIGHLIGHTROW2", "1"}},
         [](SettingsRig& r) {
             // One click on each box flips its own key. The starting values are mixed, so both
             // directions are covered.
             for (kw_int32 id : {S::CheckBoxHexCount, S::CheckBoxShowZeroEffect, S::CheckBoxProspective,
                                 S::CheckBoxHighlightRow1, S::CheckBoxHighlightRow2})
                 click(r, id);
         },
         {{"HEXCOUNT", "0"}, {"SHOWZEROEFFECT", "1"}, {"PROSPECTIVE", "1"}, {"HIGHLIGHTROW1", "1"}, {"HIGHLIGHTROW2", "0"}},
         {}, {}, {{S::CheckBoxHexCount, false}, {S::CheckBoxHighlightRow1, true}}},
        {"out of range", S::PageLayout1, {{"SPACING", "99"}, {"MUTEFADE", "300"}, {"HIGHLIGHTMODULO1", "0"}}, nullptr,
         {{"SPACING", "99"}, {"MUTEFADE", "300"}, {"HIGHLIGHTMODULO1", "0"}},
         {{S::TextSpacing, "31px"}, {S::TextMuteFade, "100%"}, {S::TextHighlight1, "01 "}},
         {{S::SliderSpacing, 31}, {S::SliderMuteFade, 100}}, {}},
    });

    // "Full:" stores its key but leaves the other controls as they were.
    SettingsRig rig;
    rig.open();
    rig.showPageWith(S::PageLayout1);
    // Changed behind the open screen. If the click on the box refreshed the whole page, the text
    // would turn to "12 "; it must still show the default "04 ".
    rig.live().store("HIGHLIGHTMODULO1", 12);
    rig.clickControl(S::CheckBoxHighlightRow1);
    EXPECT_EQ(rig.value("HIGHLIGHTROW1"), "1");
    EXPECT_EQ(rig.shownText(S::TextHighlight1), "04 ");
}

TEST(SettingsPages, Fonts)
{
    runCases({
        {"pattern font", S::PageFonts1, {{"PATTERNFONT", "1"}},
         [](SettingsRig& r) { r.chooseRadio(S::RadioPatternFont, 3); }, {{"PATTERNFONT", "3"}}, {},
         {{S::RadioPatternFont, 3}}, {}},
        {"pattern font out of range", S::PageFonts1, {{"PATTERNFONT", "9"}}, nullptr, {{"PATTERNFONT", "9"}}, {},
         {{S::RadioPatternFont, 3}}, {}},
    });

    SettingsRig rig;
    rig.open();
    rig.showPageWith(S::PageFonts2);
    // The list boxes are members of the settings screen rather than controls looked up by id.
    KwListBox* families = rig.settings().listBoxFontFamilies;
    KwListBox* faces = rig.settings().listBoxFontEntries;
    // Fatal on a mismatch, because the items at index 0 and 3 are read next.
    ASSERT_EQ(families->getNumItems(), 4);
    EXPECT_EQ(std::string(families->getItem(0)->getStrBuffer()), "Tiny (6x5)");
    EXPECT_EQ(std::string(families->getItem(3)->getStrBuffer()), "Huge (16x16)");

    // Each family lists its own faces, with the stored one selected.
    for (kw_int32 family = 0; family <= KwFont::FONT_LAST; family++) {
        const KwFont::FontID id = static_cast<KwFont::FontID>(family);
        // The expected names come from the font registry in its own order, so the list box must
        // match in order as well as in content.
        std::vector<std::string> expected;
        for (const char* f = KwFont::getFirstFontEntryName(id); f != nullptr; f = KwFont::getNextFontEntryName(id))
            expected.push_back(f);
        // back() on an empty vector is undefined, so an empty family has to stop the test here.
        ASSERT_FALSE(expected.empty()) << family;
        // The last face is stored before the family is clicked. In a family with several faces, a
        // list that merely selected its first row would then fail.
        rig.live().store(KwFont::getFamilyInternalName(id), expected.back().c_str());
        const kw_int32 rowHeight = families->getItemHeight();
        const KwPoint at = families->getLocation();
        // Aims at the middle of the family's row, below a 2 pixel border. With rows 12 high,
        // family 2 is clicked 2 + 24 + 6 = 32 pixels down. This holds while the list is not
        // scrolled.
        rig.input.leftDown(at.x + 10, at.y + 2 + rowHeight * family + rowHeight / 2);
        rig.input.leftUp(at.x + 10, at.y + 2 + rowHeight * family + rowHeight / 2);
        // Fatal, since the face list would otherwise belong to another family and the checks below
        // would mislead.
        ASSERT_EQ(families->getSelectedIndex(), family);
        std::vector<std::string> listed;
        for (kw_int32 i = 0; i < faces->getNumItems(); i++)
            listed.push_back(faces->getItem(i)->getStrBuffer());
        EXPECT_EQ(listed, expected) << family;
        EXPECT_EQ(faces->getSelectedIndex(), faces->getNumItems() - 1) << family;
    }

    // Choosing a face stores it under its family's key.
    families->setSelectedIndex(0, false, true);
    // The family was selected by a call and not by a click, so the face list is filled explicitly,
    // and update follows to bring the controls in line with the database.
    rig.settings().enumerateFontFacesInListBox(0);
    rig.settings().update(true);
    ASSERT_GT(faces->getNumItems(), 1);
    {
        const kw_int32 rowHeight = faces->getItemHeight();
        const KwPoint at = faces->getLocation();
        // Picks a row that is not selected yet, so the click really changes something. The
        // comparison adds 1 when the first visible row is the selected one: with both at 0 the row
        // is 1, and with face 3 selected and row 0 on top it is 0.
        const kw_int32 row = faces->getFirstVisibleRow() + (faces->getSelectedIndex() == faces->getFirstVisibleRow());
        // The list may be scrolled to its selection, so the pixel position counts from the first
        // visible row and not from item 0.
        const kw_int32 y = at.y + 2 + (row - faces->getFirstVisibleRow()) * rowHeight + rowHeight / 2;
        rig.input.leftDown(at.x + 10, y);
        rig.input.leftUp(at.x + 10, y);
        EXPECT_EQ(faces->getSelectedIndex(), row);
        EXPECT_EQ(rig.value("FONT_TINY"), faces->getItem(row)->getStrBuffer());
    }

    // A stored face that the family lacks leaves the first one selected.
    SettingsRig other;
    // Stored before opening, so the screen meets the unknown name when it first fills the list.
    // The name must also survive, because only a choice by the user replaces it.
    other.live().store("FONT_TINY", "No such face");
    other.open();
    other.showPageWith(S::PageFonts2);
    EXPECT_EQ(other.settings().listBoxFontEntries->getSelectedIndex(), 0);
    EXPECT_EQ(other.value("FONT_TINY"), "No such face");
}

TEST(SettingsPages, Miscellaneous)
{
    // SCOPES packs two settings: bit 0 is kept as it was and the style sits above it, so the
    // stored value is style * 2 + bit 0. From 1, style 2 gives 5; from 4, style 0 gives 0. Values
    // outside a radio group's range show the nearest choice, such as EDITMODE 5 as 1.
    runCases({
        {"scroll mode", S::PageMisc1, {{"SCROLLMODE", "2"}}, [](SettingsRig& r) { r.chooseRadio(S::RadioScrollMode, 1); },
         {{"SCROLLMODE", "1"}}, {}, {{S::RadioScrollMode, 1}}, {}},
        {"ZarvoTracker mode without a note", S::PageMisc1, {{"EDITMODE", "1"}},
         [](SettingsRig& r) {
             // Created before the click so that it would record a panel if one came up; this
             // direction of the switch must show none.
             PanelScript panels;
             r.chooseRadio(S::RadioEditMode, 0);
             EXPECT_EQ(panels.seen.size(), 0u);
         },
         {{"EDITMODE", "0"}}, {}, {{S::RadioEditMode, 0}}, {}},
        {"misc 2 boxes", S::PageMisc2,
         {{"PATTERNAUTORESIZE", "0"}, {"INSTRUMENTBACKTRACE", "0"}, {"TABTONOTE", "1"}, {"CLICKTOCURSOR", "1"},
          {"WRAPAROUND", "1"}, {"SAMPLEEDITORUNDOBUFFER", "1"}, {"AUTOMIXDOWNSAMPLES", "0"}},
         [](SettingsRig& r) {
             // The ids are listed one by one, so this loop does not depend on their numbering.
             for (kw_int32 id : {S::CheckBoxAutoResize, S::CheckBoxInstrumentBacktrace, S::CheckBoxTabToNote,
                                 S::CheckBoxClickToCursor, S::CheckBoxWrapAround, S::CheckBoxSampleUndo,
                                 S::CheckBoxAutoMixdown})
                 click(r, id);
         },
         {{"PATTERNAUTORESIZE", "1"}, {"INSTRUMENTBACKTRACE", "1"}, {"TABTONOTE", "0"}, {"CLICKTOCURSOR", "0"},
          {"WRAPAROUND", "0"}, {"SAMPLEEDITORUNDOBUFFER", "0"}, {"AUTOMIXDOWNSAMPLES", "1"}},
         {}, {}, {{S::CheckBoxAutoResize, true}, {S::CheckBoxWrapAround, false}}},
        {"misc 3 boxes", S::PageMisc3, {{"INTERNALDISKBROWSER", "0"}, {"SHOWSPLASH", "1"}, {"AUTOESTPLAYTIME", "0"}},
         [](SettingsRig& r) {
             for (kw_int32 id : {S::CheckBoxInternalBrowser, S::CheckBoxSplash, S::CheckBoxEstimatePlayTime})
                 click(r, id);
         },
         {{"INTERNALDISKBROWSER", "1"}, {"SHOWSPLASH", "0"}, {"AUTOESTPLAYTIME", "1"}}, {}, {},
         {{S::CheckBoxSplash, false}}},
        {"SCOPES 1 and smooth lines", S::PageMisc3, {{"SCOPES", "1"}},
         [](SettingsRig& r) { r.chooseRadio(S::RadioScopeStyle, 2); }, {{"SCOPES", "5"}}, {}, {{S::RadioScopeStyle, 2}},
         {}},
        {"SCOPES 4 and dots", S::PageMisc3, {{"SCOPES", "4"}}, [](SettingsRig& r) { r.chooseRadio(S::RadioScopeStyle, 0); },
         {{"SCOPES", "0"}}, {}, {{S::RadioScopeStyle, 0}}, {}},
        {"out of range", S::PageMisc1, {{"EDITMODE", "5"}, {"SCROLLMODE", "-1"}}, nullptr,
         {{"EDITMODE", "5"}, {"SCROLLMODE", "-1"}}, {}, {{S::RadioEditMode, 1}, {S::RadioScrollMode, 0}}, {}},
    });

    // "Fasttracker II" shows the note first, then stores the mode.
    SettingsRig rig;
    rig.open();
    rig.showPageWith(S::PageMisc1);
    PanelScript panels;
    std::string storedWhileShown;
    // Runs while the note is on screen and reads the key at that moment. The string starts empty,
    // so finding "0" later also proves that the callback ran before the mode was stored.
    panels.onShown = [&](KwScreen&, KwDialogBase&) { storedWhileShown = rig.value("EDITMODE"); };
    // The answer is set up before the click, because the checks right after the click expect the
    // note to have been shown and closed.
    panels.press(KwDialogBase::ButtonOkay);
    rig.chooseRadio(S::RadioEditMode, 1);
    // Fatal on a mismatch, as seen[0] is read next.
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].caption, "Note");
    EXPECT_EQ(storedWhileShown, "0");
    EXPECT_EQ(rig.value("EDITMODE"), "1");
}

TEST(SettingsPages, AbsentKeysReadAsTheirDefaults)
{
    SettingsRig rig;
    const TrackerSettingsDatabase defaults(rig.live());
    // Removed before opening, so that the controls have to fall back on defaults from their first
    // display on.
    dropKeys(*rig.tracker, {"BUFFERSIZE", "MIXERVOLUME", "MIXERSHIFT", "MIXERFREQ", "VIRTUALCHANNELS", "SPACING",
                            "MUTEFADE", "HIGHLIGHTMODULO1", "EDITMODE", "SCOPES", "PATTERNFONT", "FONT_TINY",
                            "XRESOLUTION", "INTERPOLATION", "AUDIODRIVER"});
    rig.open();
    // The mixer controls are read without choosing a page first; the lookup by id works on the
    // open panel.
    EXPECT_EQ(rig.slider(S::SliderMixerVolume)->getCurrentValue(), 256u);
    EXPECT_EQ(rig.shownText(S::TextMixerVolume), "100%");
    EXPECT_EQ(rig.radio(S::RadioAmplify)->getChoice(), 1);
    rig.showPageWith(S::PageIO3);
    EXPECT_EQ(rig.shownText(S::TextVirtualChannels), "Use 00");
    rig.showPageWith(S::PageLayout1);
    EXPECT_EQ(rig.shownText(S::TextHighlight1), "04 ");
    EXPECT_EQ(rig.shownText(S::TextMuteFade), " 50%");
    // The step starts from the default that is shown, not from zero: the absent key counts as 4,
    // so "+" stores 5.
    rig.clickControl(S::ButtonHighlight1Plus);
    EXPECT_EQ(rig.value("HIGHLIGHTMODULO1"), "5");
    rig.showPageWith(S::PageMisc3);
    // Style 1 with the default's bit 0 set gives 1 * 2 + 1 = 3. A missing key read as 0 would give
    // 2.
    rig.chooseRadio(S::RadioScopeStyle, 1);
    EXPECT_EQ(rig.value("SCOPES"), "3") << "the default SCOPES 1 keeps its bit 0";
    // XRESOLUTION is absent from both databases: no restart message.
    PanelScript panels;
    rig.clickControl(S::ButtonOk);
    // Both checks are needed: no panel was recorded, and none came up that the script did not
    // expect.
    EXPECT_TRUE(panels.seen.empty());
    EXPECT_EQ(panels.unexpected, 0);
}
