// The Tracker's two key-binding tables row by row, and what a key does once
// it has found its row: the modifiers it must be pressed with, the key it
// leaves in lastKeyCode, and the guards that refuse but still take the key.
#include "config/TrackerSettingsDatabase.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "shell/KwKeyBindings.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zt_test;

namespace {

// Pointer to a Tracker member function. The tests compare these with == inside EXPECT_TRUE, so a
// failure shows no handler names, and expectRows adds the table name and row index to identify the
// row.
typedef Tracker::KeyHandler Action;

// One expected table entry. The brace lists below fill it by position, so the field order key,
// modifiers, action must stay as it is.
struct Row
{
    kw_uint16 key;
    kw_uint32 modifiers;
    Action action;
};

// Short names keep the tables readable. CS and CA are plain ORs of two bits, while Any is the mask
// stored in rows that match whatever is held. It is not a combination to press, so expectRows
// leaves such rows out of its lookup.
const kw_uint32 A = ModAlt, S = ModShift, C = ModCtrl, CS = ModCtrl | ModShift, CA = ModCtrl | ModAlt, Any = 0xFFFF;

// Appends one row for each of the 16 codes 96 to 111, both ends included. Since expectRows
// compares by index, the real tables must also hold these rows last and in rising order.
std::vector<Row> withKeypad(std::vector<Row> rows)
{
    for (kw_uint16 k = 96; k <= 111; k++)
        rows.push_back({k, 0, &Tracker::eventKeyDownBinding_InvokeQuickChooseInstrument});
    return rows;
}

// Row order is part of the expectation, so a binding inserted in the middle of the real table must
// go to the same place here. One key may have several rows told apart by modifiers: 83 saves with
// Ctrl, saves under a new name with Ctrl+Shift and opens the samples section with Ctrl+Alt.
const std::vector<Row> ownRows = withKeypad({
    {84, CS, &Tracker::eventKeyDownBinding_OpenTab},
    {87, CS, &Tracker::eventKeyDownBinding_CloseTab},
    {37, CS, &Tracker::eventKeyDownBinding_SwitchToPreviousTab},
    {39, CS, &Tracker::eventKeyDownBinding_SwitchToNextTab},
    {49, CS, &Tracker::eventKeyDownBinding_SelectOctave1},
    {50, CS, &Tracker::eventKeyDownBinding_SelectOctave2},
    {51, CS, &Tracker::eventKeyDownBinding_SelectOctave3},
    {52, CS, &Tracker::eventKeyDownBinding_SelectOctave4},
    {53, CS, &Tracker::eventKeyDownBinding_SelectOctave5},
    {54, CS, &Tracker::eventKeyDownBinding_SelectOctave6},
    {55, CS, &Tracker::eventKeyDownBinding_SelectOctave7},
    {56, CS, &Tracker::eventKeyDownBinding_SelectOctave8},
    {13, 0, &Tracker::eventKeyDownBinding_PlaySong},
    {13, C, &Tracker::eventKeyDownBinding_PlayPattern},
    {13, S, &Tracker::eventKeyDownBinding_PlayPosition},
    {120, S, &Tracker::eventKeyDownBinding_PlayPattern},
    {121, S, &Tracker::eventKeyDownBinding_PlayPatternFromFIRSTQUARTER},
    {122, S, &Tracker::eventKeyDownBinding_PlayPatternFromSECONDQUARTER},
    {123, S, &Tracker::eventKeyDownBinding_PlayPatternFromTHIRDQUARTER},
    {32, S, &Tracker::eventKeyDownBinding_PlayRow},
    {32, A, &Tracker::eventKeyDownBinding_PlayTrace},
    {27, 0, &Tracker::eventKeyDownBinding_Stop},
    {32, 0, &Tracker::eventKeyDownBinding_Edit},
    {85, S, &Tracker::eventKeyDownBinding_UnmuteAll},
    {115, A, &Tracker::eventKeyDownBinding_ExitApplication},
    {81, C, &Tracker::eventKeyDownBinding_ExitApplication},
    {79, C, &Tracker::eventKeyDownBinding_Open},
    {83, C, &Tracker::eventKeyDownBinding_Save},
    {83, CS, &Tracker::eventKeyDownBinding_SaveAs},
    {88, CA, &Tracker::eventKeyDownBinding_InvokeMainScreen},
    {73, CA, &Tracker::eventKeyDownBinding_InvokeSectionInstruments},
    {83, CA, &Tracker::eventKeyDownBinding_InvokeSectionSamples},
    {67, CA, &Tracker::eventKeyDownBinding_InvokeSectionSettings},
    {65, CA, &Tracker::eventKeyDownBinding_InvokeSectionAdvancedEdit},
    {68, CA, &Tracker::eventKeyDownBinding_InvokeSectionDiskMenu},
    {84, CA, &Tracker::eventKeyDownBinding_InvokeSectionTranspose},
    {82, CA, &Tracker::eventKeyDownBinding_InvokeSectionHDRecorder},
    {79, CA, &Tracker::eventKeyDownBinding_InvokeSectionQuickOptions},
    {90, CA, &Tracker::eventKeyDownBinding_ToggleScopes},
    {70, C, &Tracker::eventKeyDownBinding_ToggleFollowSong},
    {80, C, &Tracker::eventKeyDownBinding_ToggleProspectiveMode},
    {87, C, &Tracker::eventKeyDownBinding_ToggleCursorWrapAround},
    {76, C, &Tracker::eventKeyDownBinding_ToggleLiveSwitch},
    {112, S, &Tracker::eventKeyDownBinding_TransposeAllInsTrackDown},
    {113, S, &Tracker::eventKeyDownBinding_TransposeAllInsTrackUp},
    {112, C, &Tracker::eventKeyDownBinding_TransposeAllInsPatternDown},
    {113, C, &Tracker::eventKeyDownBinding_TransposeAllInsPatternUp},
    {112, A, &Tracker::eventKeyDownBinding_TransposeAllInsBlockDown},
    {113, A, &Tracker::eventKeyDownBinding_TransposeAllInsBlockUp},
    {118, S, &Tracker::eventKeyDownBinding_TransposeCurInsTrackDown},
    {119, S, &Tracker::eventKeyDownBinding_TransposeCurInsTrackUp},
    {118, C, &Tracker::eventKeyDownBinding_TransposeCurInsPatternDown},
    {119, C, &Tracker::eventKeyDownBinding_TransposeCurInsPatternUp},
    {118, A, &Tracker::eventKeyDownBinding_TransposeCurInsBlockDown},
    {119, A, &Tracker::eventKeyDownBinding_TransposeCurInsBlockUp},
});

// Shares many rows with ownRows but moves others. Sections open with Ctrl instead of Ctrl+Alt, so
// Ctrl+83 means samples here and saving needs Ctrl+Shift. Key 27 exits instead of stopping, and
// there are no octave rows.
const std::vector<Row> fastTrackerRows = withKeypad({
    {84, CS, &Tracker::eventKeyDownBinding_OpenTab},
    {87, CS, &Tracker::eventKeyDownBinding_CloseTab},
    {76, CS, &Tracker::eventKeyDownBinding_Open},
    {83, CS, &Tracker::eventKeyDownBinding_Save},
    {37, CS, &Tracker::eventKeyDownBinding_SwitchToPreviousTab},
    {39, CS, &Tracker::eventKeyDownBinding_SwitchToNextTab},
    {13, 0, &Tracker::eventKeyDownBinding_PlaySong},
    {13, C, &Tracker::eventKeyDownBinding_PlayPattern},
    {13, S, &Tracker::eventKeyDownBinding_PlayPosition},
    {27, 0, &Tracker::eventKeyDownBinding_ExitApplication},
    {120, S, &Tracker::eventKeyDownBinding_PlayPattern},
    {121, S, &Tracker::eventKeyDownBinding_PlayPatternFromFIRSTQUARTER},
    {122, S, &Tracker::eventKeyDownBinding_PlayPatternFromSECONDQUARTER},
    {123, S, &Tracker::eventKeyDownBinding_PlayPatternFromTHIRDQUARTER},
    {32, S, &Tracker::eventKeyDownBinding_PlayRow},
    {32, A, &Tracker::eventKeyDownBinding_PlayTrace},
    {163, Any, &Tracker::eventKeyDownBinding_PlaySong},
    {165, Any, &Tracker::eventKeyDownBinding_PlayPattern},
    {85, S, &Tracker::eventKeyDownBinding_UnmuteAll},
    {112, S, &Tracker::eventKeyDownBinding_TransposeAllInsTrackDown},
    {113, S, &Tracker::eventKeyDownBinding_TransposeAllInsTrackUp},
    {112, C, &Tracker::eventKeyDownBinding_TransposeAllInsPatternDown},
    {113, C, &Tracker::eventKeyDownBinding_TransposeAllInsPatternUp},
    {112, A, &Tracker::eventKeyDownBinding_TransposeAllInsBlockDown},
    {113, A, &Tracker::eventKeyDownBinding_TransposeAllInsBlockUp},
    {118, S, &Tracker::eventKeyDownBinding_TransposeCurInsTrackDown},
    {119, S, &Tracker::eventKeyDownBinding_TransposeCurInsTrackUp},
    {118, C, &Tracker::eventKeyDownBinding_TransposeCurInsPatternDown},
    {119, C, &Tracker::eventKeyDownBinding_TransposeCurInsPatternUp},
    {118, A, &Tracker::eventKeyDownBinding_TransposeCurInsBlockDown},
    {119, A, &Tracker::eventKeyDownBinding_TransposeCurInsBlockUp},
    {88, C, &Tracker::eventKeyDownBinding_InvokeMainScreen},
    {73, C, &Tracker::eventKeyDownBinding_InvokeSectionInstruments},
    {83, C, &Tracker::eventKeyDownBinding_InvokeSectionSamples},
    {67, C, &Tracker::eventKeyDownBinding_InvokeSectionSettings},
    {65, C, &Tracker::eventKeyDownBinding_InvokeSectionAdvancedEdit},
    {68, C, &Tracker::eventKeyDownBinding_InvokeSectionDiskMenu},
    {84, C, &Tracker::eventKeyDownBinding_InvokeSectionTranspose},
    {82, C, &Tracker::eventKeyDownBinding_InvokeSectionHDRecorder},
    {79, C, &Tracker::eventKeyDownBinding_InvokeSectionQuickOptions},
    {90, C, &Tracker::eventKeyDownBinding_ToggleScopes},
    {70, C, &Tracker::eventKeyDownBinding_ToggleFollowSong},
    {80, C, &Tracker::eventKeyDownBinding_ToggleProspectiveMode},
    {87, C, &Tracker::eventKeyDownBinding_ToggleCursorWrapAround},
    {76, C, &Tracker::eventKeyDownBinding_ToggleLiveSwitch},
    {86, C, &Tracker::eventKeyDownBinding_InvokePatternToolVolumeScalePattern},
    {86, S, &Tracker::eventKeyDownBinding_InvokePatternToolVolumeScaleTrack},
    {86, A, &Tracker::eventKeyDownBinding_InvokePatternToolVolumeScaleSelection},
});

// Checks a table twice: by position against the expected rows, then by lookup the way a key press
// would search it. The ASSERTs leave only this function, so a caller still goes on to its next
// table.
void expectRows(const KwKeyBindings<Action>* table, const std::vector<Row>& rows, const char* name)
{
    ASSERT_NE(table, nullptr);
    // Must stop here on a mismatch, because the loop runs to rows.size() and would read past the
    // end of a shorter table.
    ASSERT_EQ(table->getNumBindings(), rows.size()) << name;
    for (kw_uint32 i = 0; i < rows.size(); i++) {
        const auto& got = table->getBindingAt(i);
        EXPECT_EQ(got.key, rows[i].key) << name << " row " << i;
        EXPECT_EQ(got.modifierMask, rows[i].modifiers) << name << " row " << i;
        EXPECT_TRUE(got.handler == rows[i].action) << name << " row " << i;
        // Every row is reached by its own key and modifiers: no earlier row
        // takes them.
        if (rows[i].modifiers != Any) {
            // Starts as null so that a lookup which reports success without setting the handler
            // still fails the comparison. Example: key 13 with Ctrl must give PlayPattern,
            // although the PlaySong row for key 13 comes first.
            Action found = nullptr;
            EXPECT_TRUE(table->getBinding(rows[i].key, rows[i].modifiers, found));
            EXPECT_TRUE(found == rows[i].action) << name << " row " << i;
        }
    }
}

// Folds the result flag and the handler into one value: null means that no row matched, so the
// tests can check for a miss and for a particular action in the same way.
Action lookup(const KwKeyBindings<Action>* table, kw_uint16 key, kw_uint32 modifiers)
{
    Action found = nullptr;
    return table->getBinding(key, modifiers, found) ? found : nullptr;
}

// Holds modifier keys for the length of a test step.
struct Held
{
    // Modifier state lives outside this object, so it has to be set before the key is handled. The
    // parameter hides the member of the same name, hence this->bits to pass the converted value.
    explicit Held(kw_uint32 bits) : bits(static_cast<KeyModifiers>(bits)) { setKeyModifier(this->bits); }
    // Runs at the end of the scope, also when a failed ASSERT returns early, so held keys don't
    // leak into later steps or tests.
    ~Held() { clearKeyModifier(bits); }
    KeyModifiers bits;
};

// Sends the key through the rig's input instead of calling executeBinding, so the whole path to
// the handler is exercised. The modifiers stay down until the key call has returned.
void press(TrackerRig& rig, kw_uint16 key, kw_uint32 modifiers, kw_uint16 scan = 0)
{
    Held held(modifiers);
    rig.input.key(key, scan, 0);
}

} // namespace

TEST(TrackerKeyBindings, BothTablesRowByRow)
{
    TrackerRig rig;
    expectRows(rig.tracker->ownKeyBindings, ownRows, "own");
    expectRows(rig.tracker->fasttrackerKeyBindings, fastTrackerRows, "Fasttracker II");
    // expectRows only compares a table with its list, so a row dropped from both would go
    // unnoticed. The fixed totals catch that: 55 written rows plus 16 keypad rows make 71, and 48
    // plus 16 make 64.
    EXPECT_EQ(ownRows.size(), 71u);
    EXPECT_EQ(fastTrackerRows.size(), 64u);
    // A new Tracker starts in its own layout. Later tests that press keys without choosing a
    // layout rely on this.
    EXPECT_EQ(rig.tracker->currentKeyBindings, rig.tracker->ownKeyBindings);
}

TEST(TrackerKeyBindings, ModifiersMustMatchExactly)
{
    TrackerRig rig;
    const auto* own = rig.tracker->ownKeyBindings;
    const auto* ft2 = rig.tracker->fasttrackerKeyBindings;
    // Key codes for letters equal their capital characters, so 'S' is 83. Its three rows must be
    // told apart by modifiers alone.
    EXPECT_TRUE(lookup(own, 'S', CS) == &Tracker::eventKeyDownBinding_SaveAs);
    EXPECT_TRUE(lookup(own, 'S', C) == &Tracker::eventKeyDownBinding_Save);
    EXPECT_TRUE(lookup(own, 'S', CA) == &Tracker::eventKeyDownBinding_InvokeSectionSamples);
    // A Ctrl row does not fire under Ctrl+Alt or Ctrl+Shift.
    EXPECT_TRUE(lookup(ft2, 'S', CA) == nullptr);
    EXPECT_TRUE(lookup(own, 'Q', CA) == nullptr);
    // Key 79 has a Ctrl row and a Ctrl+Alt row, but holding Ctrl is not enough once Shift is
    // added.
    EXPECT_TRUE(lookup(own, 'O', CS) == nullptr);
    EXPECT_TRUE(lookup(own, 'S', 0) == nullptr);
    // Right Ctrl and right Alt play whatever else is held.
    for (kw_uint32 m : {0u, A, S, C, CS, CA, A | S | C}) {
        // The list of modifiers includes 0 and all three together, so the Any mask is shown
        // neither to need a modifier nor to reject one.
        EXPECT_TRUE(lookup(ft2, 163, m) == &Tracker::eventKeyDownBinding_PlaySong) << m;
        EXPECT_TRUE(lookup(ft2, 165, m) == &Tracker::eventKeyDownBinding_PlayPattern) << m;
        EXPECT_TRUE(lookup(own, 163, m) == nullptr) << m;
    }
    // Every keypad key without modifiers opens the chooser in both layouts.
    for (kw_uint16 k = 96; k <= 111; k++) {
        EXPECT_TRUE(lookup(own, k, 0) == &Tracker::eventKeyDownBinding_InvokeQuickChooseInstrument) << k;
        EXPECT_TRUE(lookup(ft2, k, 0) == &Tracker::eventKeyDownBinding_InvokeQuickChooseInstrument) << k;
        // A mask of 0 means that no modifier may be held, not that modifiers are ignored.
        EXPECT_TRUE(lookup(own, k, S) == nullptr) << k;
    }
}

TEST(TrackerKeyBindings, ExecuteRecordsTheKeyAndReportsAMatch)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    // Key 75 has no row in this table, yet the next check finds it in lastKeyCode: the key is
    // recorded whether or not a row matches.
    EXPECT_FALSE(t.executeBinding(t.ownKeyBindings, 'K'));
    EXPECT_EQ(t.lastKeyCode, 'K');
    {
        Held held(CA);
        // Ctrl+Alt+Z is consumed and does nothing.
        EXPECT_TRUE(t.executeBinding(t.ownKeyBindings, 'Z'));
        EXPECT_EQ(t.lastKeyCode, 'Z');
        // This layout has the key under Ctrl alone, so the chord that matched in the other table
        // misses here.
        EXPECT_FALSE(t.executeBinding(t.fasttrackerKeyBindings, 'Z'));
    }
    {
        Held held(C);
        // Read first, so the check holds whichever way the setting starts out.
        const bool follow = t.getFollowSong();
        EXPECT_TRUE(t.executeBinding(t.ownKeyBindings, 'F'));
        EXPECT_NE(t.getFollowSong(), follow);
    }
    {
        Held held(0);
        // Key 100 lies inside the keypad range 96 to 111 and matches only with nothing held.
        EXPECT_TRUE(t.executeBinding(t.ownKeyBindings, 100));
        EXPECT_EQ(t.lastKeyCode, 100);
    }
}

TEST(TrackerKeyBindings, AGuardedActionRefusesButTakesTheKey)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    t.showMessageBox(1234, "A question", Tracker::MessageBoxOkay);
    // The refusal below depends on a modal control being up. Without one the test would prove
    // nothing, so it ends here.
    ASSERT_NE(rig.screen.getModalControl(), nullptr);
    {
        Held held(CA);
        // True means only that a row was found, not that its action took effect. The section check
        // that follows shows that the action refused.
        EXPECT_TRUE(t.executeBinding(t.ownKeyBindings, 'I'));
    }
    EXPECT_EQ(t.sectionSwitcher->getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionNone);
    // Through the screen the key is swallowed.
    const KwKeyData data = {'O', 24, 0};
    KwEvent down(evKeyPress, &data, sizeof(data));
    {
        Held held(C);
        rig.screen.raiseEvent(&down);
    }
    // The event's ID turns to evNone when it is consumed, so Ctrl+O is used up even though the
    // message box stays open.
    EXPECT_EQ(down.getID(), evNone);
    EXPECT_NE(rig.screen.getModalControl(), nullptr);
}

// Neither table has a row for these two actions, so the handlers are called directly. The index
// must stay within 0 to 255 and not wrap around.
TEST(TrackerKeyBindings, PatternStepsStopAtTheEnds)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    ModuleEditor* doc = t.moduleEditor;
    doc->currentPatternIndex = 0;
    t.eventKeyDownBinding_PreviousPattern();
    EXPECT_EQ(doc->currentPatternIndex, 0);
    t.eventKeyDownBinding_NextPattern();
    EXPECT_EQ(doc->currentPatternIndex, 1);
    // Jumps straight to the upper end. The step back to 254 afterwards shows that the limit blocks
    // only the forward direction.
    doc->currentPatternIndex = 255;
    t.eventKeyDownBinding_NextPattern();
    EXPECT_EQ(doc->currentPatternIndex, 255);
    t.eventKeyDownBinding_PreviousPattern();
    EXPECT_EQ(doc->currentPatternIndex, 254);
}

TEST(TrackerKeyBindings, TheSettingsKeyTakesASnapshot)
{
    TrackerRig rig;
    Tracker& t = *rig.tracker;
    // Nothing is stored before the first use, so the entry found after the key press must come
    // from that press.
    EXPECT_EQ(t.settingsDatabase->restore("FREQTAB"), nullptr);
    press(rig, 'C', CA);
    ASSERT_NE(t.settingsDatabase->restore("FREQTAB"), nullptr);
    // Only the lowest bit of freqtab is stored, so the other header bits have to be masked off
    // before comparing.
    EXPECT_EQ(t.settingsDatabase->restore("FREQTAB")->getIntValue(), t.moduleEditor->getModule()->header.freqtab & 1u);
    EXPECT_EQ(t.settingsDatabase->restore("FOLLOWSONG")->getIntValue(), t.getFollowSong() ? 1u : 0u);
    ASSERT_NE(t.settingsDatabaseCopy, nullptr);
    EXPECT_EQ(t.settingsDatabaseCopy->size(), t.settingsDatabase->size());
    // A second use replaces the snapshot with one of the current settings.
    t.settingsDatabase->store("FOLLOWSONG", 7);
    press(rig, 'C', CA);
    ASSERT_NE(t.settingsDatabaseCopy, nullptr);
    EXPECT_EQ(t.settingsDatabaseCopy->restore("FOLLOWSONG")->getIntValue(), t.getFollowSong() ? 1u : 0u);
}

TEST(TrackerKeyBindings, CtrlShiftDigitsSelectTheOctave)
{
    TrackerRig rig;
    PatternEditor* editor = rig.tracker->getPatternEditor();
    // Digit keys are their character codes: d = 1 gives 49, the SelectOctave1 row, and d = 8 gives
    // 56. The loop leaves octave 8 selected, which the last check relies on.
    for (kw_uint16 d = 1; d <= 8; d++) {
        press(rig, static_cast<kw_uint16>('0' + d), CS);
        EXPECT_EQ(editor->getCurrentOctave(), d);
    }
    // The Fasttracker II layout has no octave rows.
    rig.tracker->switchEditMode(EditModeFastTracker);
    // With the other layout still active this would select octave 2, so an unchanged 8 shows that
    // the switch took effect.
    press(rig, '2', CS);
    EXPECT_EQ(editor->getCurrentOctave(), 8);
}
