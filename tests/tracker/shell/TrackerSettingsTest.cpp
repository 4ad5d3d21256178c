// Applying settings: one key at a time onto the objects it configures (and
// into the mixer record for the audio keys), the diff between two databases,
// and the configuration file read and applied at start-up.
#include "config/GlobalColorConfig.h"
#include "config/TrackerConfig.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwTools.h"
#include "core/KwUIConfig.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "playback/PlayerMaster.h"
#include "playback/TMixerSettings.h"
#include "settings/SectionSettings.h"
#include "shell/KwKeyBindings.h"
#include "shell/TabManager.h"
#include "support/TempFile.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

// Puts back what applying may change beyond the Tracker: the colour slots
// and the font faces.
class SettingsTest : public ::testing::Test
{
protected:
    // Colour slots and font faces sit in process-wide state that a TrackerRig does not own, so
    // they are copied before any test body runs. Both loops go in ascending order, which makes a
    // vector index equal to its slot or font number.
    void SetUp() override
    {
        for (int i = 0; i < GlobalColorConfig::numSlots; i++)
            colors.push_back(GlobalColorConfig::getInstance()->getColor(slot(i)));
        for (int id = 0; id <= KwFont::FONT_LAST; id++)
            faces.push_back(KwFont::getCurrentFontFace(static_cast<KwFont::FontID>(id)));
    }
    // Only reads the saved vectors and never empties them, so it can run many times.
    // EachKeyReachesItsTarget calls it after each case, and the test framework calls it once more
    // at the end.
    void TearDown() override
    {
        for (int i = 0; i < GlobalColorConfig::numSlots; i++)
            GlobalColorConfig::getInstance()->setColor(slot(i), colors[static_cast<size_t>(i)]);
        // FONT_LAST is itself a valid font number, hence the inclusive bound here and in SetUp. An
        // exclusive one would leave the last font unrestored.
        for (int id = 0; id <= KwFont::FONT_LAST; id++)
            KwFont::selectFontFace(static_cast<KwFont::FontID>(id), faces[static_cast<size_t>(id)].c_str());
    }
    static GlobalColorConfig::GlobalColors slot(int i) { return static_cast<GlobalColorConfig::GlobalColors>(i); }
    // Reads the live slot at the moment of the call, so a check using it has to run before
    // TearDown puts the old colours back.
    static const KwColor& color(int i) { return GlobalColorConfig::getInstance()->getColor(slot(i)); }

    std::vector<KwColor> colors;
    std::vector<std::string> faces;
};

// Bundles what a check may look at after one key was applied. It holds only references to locals
// of a single loop pass, so it must not be kept beyond that pass.
struct Applied
{
    Tracker& tracker;
    TMixerSettings& mixer;
    KwDictionaryKey& pair;

    // Gives the pair's text as it stands after applying. Where a setting is limited to a range,
    // the corrected number is written back into the pair, and this is how the cases see it:
    // "999999" for BUFFERSIZE reads back as "16384".
    std::string value() const { return pair.getStringValue().getStrBuffer(); }
};

// One row of the table: the key and text to store, the version the settings are said to come from,
// and the check to run once applySettingByKey has returned.
struct Case
{
    const char* key;
    // An owned string rather than a pointer, because some rows compute their text, such as those
    // using panningText or the font face found at run time.
    std::string value;
    // Passed on to applySettingByKey, which may treat a value from older settings differently.
    // Most rows use the current version; the first two BUFFERSIZE rows sit on either side of a
    // limit.
    kw_uint32 version;
    std::function<void(Applied&)> check;
};

// Marks a channel as used by writing 49 into the first byte of its cell in row 0. Cells of a row
// lie side by side, so channel 6 starts at 6 times the cell size. A failed ASSERT here leaves only
// this helper, and the calling test carries on.
void fillChannel(XModule* module, int pattern, int channel)
{
    TXMPattern& p = module->phead[pattern];
    ASSERT_NE(p.patdata, nullptr);
    ASSERT_GT(p.channum, channel);
    p.patdata[channel * p.getCellSize()] = 49;
}

// Builds the encoded text for a byte array of the given length with the same value in each entry.
// The length is a parameter so that a row can supply a complete array of 32 or one that is an
// entry short.
std::string panningText(int count, int value)
{
    std::vector<kw_uint8> bytes(static_cast<size_t>(count), static_cast<kw_uint8>(value));
    // The encoder returns a temporary string object; its characters are copied into the
    // std::string result before that temporary goes away.
    return KwTools::encodeByteArray(bytes.data(), static_cast<kw_uint32>(count)).getStrBuffer();
}

} // namespace

// Runs a table of single settings, each on a Tracker of its own. A row checks the configured
// object, the text left in the pair, or both, so limits and write-back are covered as well as
// plain values.
TEST_F(SettingsTest, EachKeyReachesItsTarget)
{
    const kw_uint32 now = TrackerConfig::version;
    const std::string face1 = KwFont::getFirstFontEntryName(KwFont::FONT_SYSTEM);
    // Starts equal to the first face and is replaced by the first name that differs from it. If
    // the list holds no other name it stays equal to face1.
    std::string otherFace = face1;
    // The font list is walked with a first call followed by next calls until null, so
    // getFirstFontEntryName has to come before this loop.
    for (const char* f = KwFont::getNextFontEntryName(KwFont::FONT_SYSTEM); f != nullptr;
         f = KwFont::getNextFontEntryName(KwFont::FONT_SYSTEM))
        if (face1 != f && otherFace == face1)
            otherFace = f;

    // Rows may be reordered or repeated, since none relies on an earlier one. Two conversions are
    // easy to misread. MIXERSHIFT is stored the other way round from the mixer's shift: 0 gives 2,
    // 2 gives 0, and 5 is limited to 2 first and also gives 0. MUTEFADE is a percentage scaled to
    // 65536: 50 gives 32768, while 150 is limited to 100 and gives 65536.
    const std::vector<Case> cases = {
        // Audio, into the mixer record.
        {"BUFFERSIZE", "1024", 36977, [](Applied& a) { EXPECT_EQ(a.mixer.bufferSize, 1024); }},
        {"BUFFERSIZE", "1024", 36976,
         [](Applied& a) {
             // 36977 is the first version whose stored size is honoured. One below it, the 1024 is
             // dropped: the record gets -1 and the pair's text is replaced by the preferred size.
             EXPECT_EQ(a.mixer.bufferSize, -1);
             EXPECT_EQ(a.value(), std::to_string(PlayerMaster::getPreferredBufferSize()));
         }},
        {"BUFFERSIZE", "999999", now,
         [](Applied& a) {
             // The upper limit is 16384, and the pair is corrected along with the record. The next
             // row shows the lower limit, where -1 becomes 32.
             EXPECT_EQ(a.mixer.bufferSize, 16384);
             EXPECT_EQ(a.value(), "16384");
         }},
        {"BUFFERSIZE", "-1", now, [](Applied& a) { EXPECT_EQ(a.mixer.bufferSize, 32); }},
        {"MIXERFREQ", "44100", now, [](Applied& a) { EXPECT_EQ(a.mixer.mixFreq, 44100); }},
        {"MIXERFREQ", "96000", now, [](Applied& a) { EXPECT_EQ(a.mixer.mixFreq, 48000); }},
        {"MIXERVOLUME", "300", now, [](Applied& a) { EXPECT_EQ(a.mixer.mixerVolume, 256); }},
        {"MIXERSHIFT", "0", now, [](Applied& a) { EXPECT_EQ(a.mixer.mixerShift, 2); }},
        {"MIXERSHIFT", "2", now, [](Applied& a) { EXPECT_EQ(a.mixer.mixerShift, 0); }},
        {"MIXERSHIFT", "5", now, [](Applied& a) { EXPECT_EQ(a.mixer.mixerShift, 0); }},
        {"RAMPING", "0", now, [](Applied& a) { EXPECT_EQ(a.mixer.ramping, 0); }},
        {"INTERPOLATION", "12", now, [](Applied& a) { EXPECT_EQ(a.mixer.resampler, 9); }},
        {"FORCEPOWEROFTWOBUFFERSIZE", "1", now, [](Applied& a) { EXPECT_EQ(a.mixer.powerOfTwoCompensation, 1); }},
        {"AUDIODRIVER", "SDLAudio", now, [](Applied& a) { EXPECT_STREQ(a.mixer.audioDriverName, "SDLAudio"); }},
        {"VIRTUALCHANNELS", "200", now, [](Applied& a) { EXPECT_EQ(a.mixer.numVirtualChannels, 99); }},
        // The current document's player.
        {"PLAYMODE", "PROTRACKER3", now,
         [](Applied& a) {
             EXPECT_EQ(a.tracker.playerController->getPlayMode(), PlayerController::PlayModeProTracker3);
             // The rig's module starts with 8 channels that hold no notes, so the mode may cut it
             // down to 4. AProTrackerModeKeepsChannelsThatHoldNotes covers the opposite case.
             EXPECT_EQ(a.tracker.moduleEditor->getModule()->header.channum, 4);
         }},
        {"PLAYMODE", "AUTO", now,
         [](Applied& a) {
             // AUTO is not a mode of its own but is resolved to a concrete one, which for the
             // rig's module is FastTracker 2.
             EXPECT_EQ(a.tracker.playerController->getPlayMode(), PlayerController::PlayModeFastTracker2);
         }},
        {"PLAYMODE_ADVANCED_ALLOW8xx", "0", now,
         [](Applied& a) {
             EXPECT_FALSE(a.tracker.playerController->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllow8xx));
         }},
        {"PLAYMODE_ADVANCED_ALLOWE8x", "1", now,
         [](Applied& a) {
             EXPECT_TRUE(a.tracker.playerController->isPlayModeOptionEnabled(PlayerController::PlayModeOptionAllowE8x));
         }},
        {"PLAYMODE_ADVANCED_PTPITCHLIMIT", "0", now,
         [](Applied& a) {
             EXPECT_FALSE(
                 a.tracker.playerController->isPlayModeOptionEnabled(PlayerController::PlayModeOptionPTPitchLimit));
         }},
        {"PLAYMODE_ADVANCED_PTPANNING", panningText(32, 0x40), now,
         [](Applied& a) {
             // A complete array has 32 entries, one for each channel index from 0 to 31.
             for (int i = 0; i < 32; i++)
                 EXPECT_EQ(a.tracker.playerController->getPanning(static_cast<kw_uint8>(i)), 0x40) << i;
         }},
        {"PLAYMODE_ADVANCED_PTPANNING", panningText(31, 0x40), now,
         [](Applied& a) {
             // An array one entry short is refused as a whole: not even the 31 channels it does
             // cover take 0x40. ACTIVECOLORS behaves differently and uses the complete part of a
             // cut text.
             for (int i = 0; i < 32; i++)
                 EXPECT_NE(a.tracker.playerController->getPanning(static_cast<kw_uint8>(i)), 0x40) << i;
         }},
        {"MULTICHN_RECORD", "0", now,
         [](Applied& a) { EXPECT_FALSE(a.tracker.playerController->getMultiChannelRecord()); }},
        {"MULTICHN_KEYJAZZ", "0", now,
         [](Applied& a) { EXPECT_FALSE(a.tracker.playerController->getMultiChannelKeyJazz()); }},
        {"TABS_STOPBACKGROUNDBEHAVIOUR", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.tabManager->stopOnTabSwitch); }},
        {"TABS_STOPBACKGROUNDBEHAVIOUR", "2", now,
         [](Applied& a) { EXPECT_FALSE(a.tracker.tabManager->stopOnTabSwitch); }},
        {"TABS_TABSWITCHRESUMEPLAY", "1", now,
         [](Applied& a) { EXPECT_TRUE(a.tracker.tabManager->resumePlayOnTabSwitch); }},
        // The screen, the fonts and the colours.
        {"FULLSCREEN", "0", now,
         [](Applied& a) {
             EXPECT_FALSE(a.tracker.screen->isFullScreen());
             // Applying the state the screen is already in must not bring up a message box.
             EXPECT_EQ(a.tracker.messageBoxContainer, nullptr);
         }},
        {"FULLSCREEN", "7", now,
         [](Applied& a) {
             EXPECT_TRUE(a.tracker.screen->isFullScreen());
             // Any non-zero number such as 7 switches full screen on, and the pair is then
             // normalised to "1" so that the stored text matches the real state.
             EXPECT_EQ(a.value(), "1");
         }},
        {"ACTIVECOLORS", TrackerConfig::predefinedColorPalettes[1], now,
         [](Applied&) {
             EXPECT_EQ(color(1), KwColor(0x7F, 0xB5, 0xFF));
             EXPECT_EQ(color(13), KwColor(0x18, 0x18, 0x3A));
             // Slot 13 also feeds the list box background in the user interface colours, so both
             // have to show the same value after a palette change.
             EXPECT_EQ(KwUIConfig::color(KwUIConfig::ColorListBoxBackground), KwColor(0x18, 0x18, 0x3A));
             EXPECT_EQ(color(19), KwColor(0x10, 0x10, 0x10));
         }},
        // A cut text changes only the colours it holds in full.
        {"ACTIVECOLORS", "03010203040506", now,
         [](Applied&) {
             // After the leading 03 the text holds six bytes. 01 02 03 fill slot 0 and 04 05 06
             // fill slot 1; nothing is left for slot 2, which keeps its default.
             EXPECT_EQ(color(0), KwColor(1, 2, 3));
             EXPECT_EQ(color(1), KwColor(4, 5, 6));
             EXPECT_EQ(color(2), TrackerConfig::colorPatternEditorVolume);
             EXPECT_EQ(color(2), KwColor(128, 255, 128));
         }},
        {"FONT_SYSTEM", otherFace, now,
         [otherFace](Applied&) { EXPECT_EQ(KwFont::getCurrentFontFace(KwFont::FONT_SYSTEM), otherFace); }},
        {"EXTENDEDORDERLIST", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.extendedOrderList); }},
        {"SCOPES", "7", now, [](Applied& a) { EXPECT_EQ(a.value(), "5"); }},
        // Pattern editing.
        {"FOLLOWSONG", "0", now, [](Applied& a) { EXPECT_FALSE(a.tracker.getFollowSong()); }},
        {"EDITMODE", "1", now,
         [](Applied& a) {
             EXPECT_EQ(a.tracker.editMode, EditModeFastTracker);
             // The edit mode and the key bindings change together; a mode without its matching
             // bindings would leave the keys acting as in the old one.
             EXPECT_EQ(a.tracker.currentKeyBindings, a.tracker.fasttrackerKeyBindings);
         }},
        {"EDITMODE", "7", now,
         [](Applied& a) {
             // 7 is beyond the last mode, so it is limited to 1 and the pair is corrected to
             // match.
             EXPECT_EQ(a.tracker.editMode, EditModeFastTracker);
             EXPECT_EQ(a.value(), "1");
         }},
        {"MUTEFADE", "40000", now, [](Applied& a) { EXPECT_EQ(a.value(), "100"); }},
        {"HIGHLIGHTMODULO1", "0", now, [](Applied& a) { EXPECT_EQ(a.value(), "1"); }},
        {"ROWINSERTADD", "99", now, [](Applied& a) { EXPECT_EQ(a.value(), "16"); }},
        {"HIGHLIGHTMODULO2", "100", now, [](Applied& a) { EXPECT_EQ(a.value(), "99"); }},
        {"SPACING", "40", now, [](Applied& a) { EXPECT_EQ(a.value(), "31"); }},
        {"SCROLLMODE", "3", now, [](Applied& a) { EXPECT_EQ(a.value(), "2"); }},
        {"TITLEPAGE", "-1", now, [](Applied& a) { EXPECT_EQ(a.value(), "0"); }},
        {"HDRECORDER_MIXFREQ", "8000", now, [](Applied& a) { EXPECT_EQ(a.value(), "11025"); }},
        {"HDRECORDER_MIXERVOLUME", "512", now, [](Applied& a) { EXPECT_EQ(a.value(), "256"); }},
        {"HDRECORDER_MIXERSHIFT", "3", now, [](Applied& a) { EXPECT_EQ(a.value(), "2"); }},
        {"HDRECORDER_INTERPOLATION", "10", now, [](Applied& a) { EXPECT_EQ(a.value(), "9"); }},
        // Sections and the rest.
        {"INTERNALDISKBROWSER", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.useInternalDiskBrowser); }},
        {"EFFECTMACRO_", "3840", now, [](Applied& a) { EXPECT_EQ(a.value(), "3840"); }},
        {"EFFECTMACRO_3", "3840", now,
         [](Applied& a) {
             // The operand starts at 1 because 0 is the expected result; a call that wrote nothing
             // would otherwise pass unnoticed.
             kw_uint8 effect = 0, operand = 1;
             a.tracker.getPatternEditor()->getMacroOperands(3, effect, operand);
             // A macro packs two bytes into one number, effect high and operand low: 3840 is
             // 0x0F00, so the effect is 15 and the operand 0.
             EXPECT_EQ(effect, 15);
             EXPECT_EQ(operand, 0);
         }},
        {"EFFECTMACRO_19", "0x0A0B", now,
         [](Applied& a) {
             // Covers a two-digit index and hexadecimal text in one row: 0x0A0B splits into effect
             // 10 and operand 11, stored under macro 19.
             kw_uint8 effect = 0, operand = 0;
             a.tracker.getPatternEditor()->getMacroOperands(19, effect, operand);
             EXPECT_EQ(effect, 10);
             EXPECT_EQ(operand, 11);
         }},
        {"INSTRUMENTBACKTRACE", "1", now,
         [](Applied& a) { EXPECT_TRUE(a.tracker.getPatternEditor()->getInstrumentBackTrace()); }},
        {"PATTERNAUTORESIZE", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.getPatternEditor()->getAutoResize()); }},
        {"HEXCOUNT", "0x10", now, [](Applied& a) { EXPECT_EQ(a.value(), "0x10"); }},
        // The pattern grid's keys.
        {"PATTERNFONT", "1", now,
         [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->getFont(), KwFont::getFont(KwFont::FONT_SYSTEM)); }},
        {"SPACING", "3", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->spacing, 3); }},
        {"HIGHLIGHTMODULO1", "6", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->highlightModulo1, 6); }},
        {"HIGHLIGHTMODULO2", "12", now,
         [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->highlightModulo2, 12); }},
        {"HIGHLIGHTROW1", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.patternEditorControl->highlightRow1); }},
        {"HIGHLIGHTROW2", "5", now, [](Applied& a) { EXPECT_TRUE(a.tracker.patternEditorControl->highlightRow2); }},
        {"TABTONOTE", "0", now, [](Applied& a) { EXPECT_FALSE(a.tracker.patternEditorControl->tabToNote); }},
        {"CLICKTOCURSOR", "0", now, [](Applied& a) { EXPECT_FALSE(a.tracker.patternEditorControl->clickToCursor); }},
        {"HEXCOUNT", "0", now, [](Applied& a) { EXPECT_FALSE(a.tracker.patternEditorControl->hexCount); }},
        {"SHOWZEROEFFECT", "1", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->zeroEffectGlyph, '0'); }},
        {"SHOWZEROEFFECT", "0", now,
         [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->zeroEffectGlyph, static_cast<char>(0xF4)); }},
        {"SCROLLMODE", "0", now,
         [](Applied& a) {
             EXPECT_EQ(a.tracker.patternEditorControl->scrollMode, PatternEditorControl::ScrollModeToEnd);
             // The first visible row is read after a paint, so that it is checked against the grid
             // as drawn in the new scroll mode.
             a.tracker.screen->paint();
             EXPECT_EQ(a.tracker.patternEditorControl->getFirstVisibleRow(), 0) << "no slots above the first row";
         }},
        {"MUTEFADE", "50", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->muteFade, 32768); }},
        {"MUTEFADE", "150", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->muteFade, 65536); }},
        {"MUTEFADE", "0", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->muteFade, 0); }},
        {"ROWINSERTADD", "4", now, [](Applied& a) { EXPECT_EQ(a.tracker.patternEditorControl->rowInsertAdd, 4); }},
        {"MULTICHN_EDIT", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.patternEditorControl->multiChannelEdit); }},
        {"WRAPAROUND", "0", now, [](Applied& a) { EXPECT_FALSE(a.tracker.patternEditorControl->wrapAround); }},
        {"PROSPECTIVE", "1", now, [](Applied& a) { EXPECT_TRUE(a.tracker.patternEditorControl->prospective); }},
        {"EDITMODE", "1", now,
         [](Applied& a) {
             // EDITMODE also reaches the pattern grid, where the selection modifier and the focus
             // display follow the mode. The earlier EDITMODE rows check the Tracker's side.
             EXPECT_EQ(a.tracker.patternEditorControl->getEditMode(), EditModeFastTracker);
             EXPECT_EQ(a.tracker.patternEditorControl->getSelectionModifier(), ModAlt);
             EXPECT_FALSE(a.tracker.patternEditorControl->showFocus);
         }},
        {"SOMETHINGELSE", "1", now, [](Applied& a) { EXPECT_EQ(a.value(), "1"); }},
    };

    for (const Case& c : cases) {
        // Many rows share a key, so the trace names key, value and version; without it a failure
        // inside a lambda would not tell which row was running.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value + " version " + std::to_string(c.version));
        // A new rig for each row keeps one setting's effect from reaching the next row.
        TrackerRig rig;
        TMixerSettings mixer;
        TrackerSettingsDatabase db;
        db.store(c.key, c.value.c_str());
        // The check reads this same pair after applying, which is what makes a corrected value
        // visible. The database is declared in the loop body so that it outlives the check.
        KwDictionaryKey* pair = db.restore(c.key);
        rig.tracker->applySettingByKey(pair, mixer, c.version);
        Applied a{*rig.tracker, mixer, *pair};
        c.check(a);
        // Colours and fonts are not reset by building a new rig's objects alone, so they are put
        // back by hand between rows. This must follow the check, which reads the live values.
        TearDown();
    }
}

// The ProTracker modes want 4 channels, but reducing the count would destroy notes in the channels
// above. With something in such a channel the mode is still set and the module keeps its 8.
TEST_F(SettingsTest, AProTrackerModeKeepsChannelsThatHoldNotes)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    XModule* module = t.moduleEditor->getModule();
    ASSERT_EQ(module->header.channum, 8);
    // Index 6 is the seventh channel, outside the four that a reduction would keep.
    fillChannel(module, 0, 6);
    TMixerSettings mixer;
    TrackerSettingsDatabase db;
    db.store("PLAYMODE", "PROTRACKER2");
    t.applySettingByKey(db.restore("PLAYMODE"), mixer, TrackerConfig::version);
    EXPECT_EQ(t.playerController->getPlayMode(), PlayerController::PlayModeProTracker2);
    EXPECT_EQ(module->header.channum, 8);
    // The count alone would not prove that the contents survived, so the marker byte is read back
    // from the place fillChannel wrote it.
    EXPECT_EQ(module->phead[0].patdata[6 * module->phead[0].getCellSize()], 49);
}

// Exercises the diff in applySettings: a key takes effect only if both databases hold it and the
// values differ.
TEST_F(SettingsTest, OnlyChangedKeysPresentInBothAreApplied)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    // The snapshot lacks EDITMODE; the edited copy changes HEXCOUNT and
    // FOLLOWSONG and holds a key the snapshot lacks.
    TrackerSettingsDatabase snapshot;
    // The position of this walk is kept inside the database, so a second walk over the same one
    // must not be started within the loop.
    for (KwDictionaryKey* k = t.settingsDatabase->getFirstKey(); k != nullptr; k = t.settingsDatabase->getNextKey())
        if (k->getKey() != "EDITMODE")
            snapshot.store(k->getKey(), k->getStringValue());
    TrackerSettingsDatabase edited(*t.settingsDatabase);
    edited.store("HEXCOUNT", 0u);
    edited.store("FOLLOWSONG", 0u);
    edited.store("EDITMODE", 1);
    edited.store("FREQTAB", 1);
    // State that differs from both databases shows whether an unchanged key
    // was applied.
    t.expandOrderlist(true);

    // The first database supplies the values and the second is what they are compared with.
    t.applySettings(&edited, &snapshot, false, true);
    EXPECT_FALSE(t.getFollowSong());
    // The order list key is equal in both databases, so the state set by hand just before
    // survives. Applying every key would have reset it.
    EXPECT_TRUE(t.extendedOrderList);
    // EDITMODE is 1 in the edited copy but absent from the snapshot, so it is skipped and the mode
    // stays as it was.
    EXPECT_EQ(t.editMode, EditModeZarvoTracker);

    // Cancelling goes back to the snapshot the same way.
    t.applySettings(&snapshot, &edited, false, true);
    EXPECT_TRUE(t.getFollowSong());
    EXPECT_TRUE(t.extendedOrderList);
    // Now the key is missing from the database that supplies the values, and it is skipped in this
    // direction too.
    EXPECT_EQ(t.editMode, EditModeZarvoTracker);
}

// Fills a whole mixer record from a database without any Tracker. The two keys stored over the
// defaults are those whose handling shows best: a converted number and a text.
TEST_F(SettingsTest, MixerSettingsFromADatabase)
{
    TrackerSettingsDatabase db;
    TrackerDefaults::build(&db);
    db.store("MIXERSHIFT", 0u);
    db.store("AUDIODRIVER", "SDLAudio");
    TMixerSettings mixer;
    // Gives the record a name beforehand, so the check at the end proves that an existing name is
    // replaced and not just an empty one filled.
    mixer.setAudioDriverName("old");
    Tracker::getMixerSettingsFromDatabase(mixer, db);
    EXPECT_EQ(mixer.mixFreq, 48000);
    EXPECT_EQ(mixer.bufferSize, 2048);
    EXPECT_EQ(mixer.mixerVolume, 256);
    // The stored 0 is turned round as in applySettingByKey and becomes 2.
    EXPECT_EQ(mixer.mixerShift, 2);
    EXPECT_EQ(mixer.powerOfTwoCompensation, 0);
    EXPECT_EQ(mixer.resampler, 1);
    EXPECT_EQ(mixer.ramping, 1);
    EXPECT_STREQ(mixer.audioDriverName, "SDLAudio");
    EXPECT_EQ(mixer.numVirtualChannels, 0);
}

TEST_F(SettingsTest, StartUpAppliesTheFileOverTheDefaults)
{
    // The last argument holds back start-up, which leaves time to put a configuration file into
    // the rig's home directory before startUp reads it.
    TrackerRig rig(320, 240, 32, false);
    TrackerSettingsDatabase file;
    // One below 36977, the first version whose buffer size is honoured, so the 512 stored next
    // must not survive.
    file.store("VERSION", 36976);
    file.store("BUFFERSIZE", 512);
    file.store("EDITMODE", 1);
    file.store("FOLLOWSONG", 0u);
    file.store("PREDEF_PATH_MODULES_0", "/music/");
    ASSERT_TRUE(file.writeFile(rig.home.configFile().c_str()));
    rig.startUp();

    Tracker& t = *rig.tracker;
    EXPECT_EQ(t.editMode, EditModeFastTracker);
    EXPECT_FALSE(t.getFollowSong());
    TrackerSettingsDatabase& s = *t.settingsDatabase;
    // The version from the file is replaced by the running one, so the settings count as current
    // from here on.
    EXPECT_EQ(s.restore("VERSION")->getIntValue(), 36997u);
    // An older build's buffer size gives way to the driver's own.
    EXPECT_EQ(s.restore("BUFFERSIZE")->getIntValue(), static_cast<kw_uint32>(PlayerMaster::getPreferredBufferSize()));
    EXPECT_STREQ(s.restore("PREDEF_PATH_MODULES_0")->getStringValue().getStrBuffer(), "/music/");
    // The defaults make 120 keys. Four of the five keys in the file overwrite existing ones, and
    // only PREDEF_PATH_MODULES_0 is new, which gives 121.
    EXPECT_EQ(s.size(), 121);
    // The default active palette sets the list background at start-up.
    EXPECT_EQ(KwUIConfig::color(KwUIConfig::ColorListBoxBackground), KwColor(40, 40, 73));
}

TEST_F(SettingsTest, ADamagedFileStartsWithTheDefaults)
{
    TrackerRig rig(320, 240, 32, false);
    TrackerSettingsDatabase file;
    TrackerDefaults::build(&file);
    // Set to something other than the default, so that a value leaking out of the damaged file
    // would show up in the edit mode.
    file.store("EDITMODE", 1);
    std::vector<unsigned char> bytes = file.toBytes();
    // The count says far more than the file holds, and the file ends in
    // the middle of the first pair.
    bytes.resize(10);
    bytes[3] = 0x7F;
    {
        // Binary mode keeps the bytes exactly as prepared, and the file is closed before startUp
        // so that they have all been written out.
        FILE* f = std::fopen(rig.home.configFile().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    rig.startUp();
    EXPECT_EQ(rig.tracker->editMode, EditModeZarvoTracker);
    // Exactly the number of default keys: nothing from the broken file was added and no default
    // was lost.
    EXPECT_EQ(rig.tracker->settingsDatabase->size(), 120);
}

TEST_F(SettingsTest, TheFullScreenToggleAppliesAndKeepsTheState)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    ASSERT_FALSE(rig.screen.isFullScreen());
    KwEvent toggle(evToggleFullScreen);
    // The event enters through the screen, as a user's toggle would, so the test covers the path
    // from there to the Tracker's settings and not only the screen switch.
    rig.screen.raiseEvent(&toggle);
    EXPECT_TRUE(rig.screen.isFullScreen());
    // The new state is recorded in the database too; otherwise the stored setting would disagree
    // with the screen after a toggle.
    EXPECT_EQ(t.settingsDatabase->restore("FULLSCREEN")->getIntValue(), 1u);
    KwEvent back(evToggleFullScreen);
    rig.screen.raiseEvent(&back);
    EXPECT_FALSE(rig.screen.isFullScreen());
    EXPECT_EQ(t.settingsDatabase->restore("FULLSCREEN")->getIntValue(), 0u);

    // With the settings screen open its copy follows, and the screen stays.
    t.eventKeyDownBinding_InvokeSectionSettings();
    // Opening the settings screen creates the working copy. These checks are fatal because both
    // pointers are used below.
    ASSERT_NE(t.settingsDatabaseCopy, nullptr);
    ASSERT_NE(t.sectionSettings, nullptr);
    ASSERT_TRUE(t.sectionSettings->isVisible());
    KwEvent again(evToggleFullScreen);
    rig.screen.raiseEvent(&again);
    EXPECT_TRUE(rig.screen.isFullScreen());
    EXPECT_EQ(t.settingsDatabaseCopy->restore("FULLSCREEN")->getIntValue(), 1u);
    // Both databases must hold the new state. If only one did, comparing them later would find a
    // FULLSCREEN change that nobody made on the settings screen.
    EXPECT_EQ(t.settingsDatabase->restore("FULLSCREEN")->getIntValue(), 1u);
    EXPECT_TRUE(t.sectionSettings->isVisible());
}
