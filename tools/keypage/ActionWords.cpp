/*
 * Turns a key handler, given as a pointer to a member function, into the English text the key page
 * prints for it. Two constant tables hold the texts, one for the handlers of Tracker and one for
 * those of PatternEditorControl, and both public functions pass their own table to one search
 * template, which compares the pointers and never calls them. KeyPage.cpp stops with an error when
 * it gets null, so a handler newly bound to a key needs a row here before the page can be composed
 * again. The tables are the only data and are constant, so calls may come in any order.
 */
#include "ActionWords.h"

namespace keypage {

namespace {

// T and G keep the rows of the two tables short. A handler has to be named with its class, as in
// &T::eventKeyDownBinding_Stop, because C++ forms a pointer to a member only from the qualified
// name.
typedef Tracker T;
typedef PatternEditorControl G;

// A plain aggregate, so that the table can be written as braced rows; each row keeps this order,
// handler first and text second.
struct TrackerWords
{
    Tracker::KeyHandler action;
    // Points at a string literal, which lives as long as the program, so the row owns nothing and
    // the pointer can be handed out as it is. The text goes unescaped into a cell of a Markdown
    // table: a vertical bar in it would open another column, and a line break would end the row.
    const char* words;
};

// The same pair for the grid, as a type of its own because a pointer to a member of
// PatternEditorControl has a different type from one to a member of Tracker. The field names must
// stay the same in both structs, since find uses action and words of either.
struct GridWords
{
    PatternEditorControl::KeyHandler action;
    // The page may append a remark in brackets straight after these words, such as " (never
    // reaches the grid: taken above)", so they end without a full stop.
    const char* words;
};

// Shared by the four tab handlers, so the wording changes in one place. Sharing it does not join
// them on the page: lines are grouped by handler, so each of the four that is bound to a key still
// gets its own line with this text.
const char* const oneSong = "Nothing: the program keeps one song, so there are no other tabs";

// The order of rows does not reach the page, which follows the key tables, but the first match
// wins, so a second row for a handler would never be read. A handler that does nothing, such as
// eventKeyDownBinding_ToggleScopes, still needs a row, because a bound handler without words stops
// the page. Long texts are split into adjacent literals, which the compiler joins without a space,
// hence the blank before the inner closing quote. The digit that
// eventKeyDownBinding_InvokeQuickChooseInstrument calls "shown beside it" is added by
// Composer::trackerTable, so change the two together.
const TrackerWords trackerWords[] = {
    {&T::eventKeyDownBinding_OpenTab, oneSong},
    {&T::eventKeyDownBinding_CloseTab, oneSong},
    {&T::eventKeyDownBinding_SwitchToPreviousTab, oneSong},
    {&T::eventKeyDownBinding_SwitchToNextTab, oneSong},
    {&T::eventKeyDownBinding_SelectOctave1, "Octave 1 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave2, "Octave 2 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave3, "Octave 3 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave4, "Octave 4 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave5, "Octave 5 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave6, "Octave 6 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave7, "Octave 7 for the note keys"},
    {&T::eventKeyDownBinding_SelectOctave8, "Octave 8 for the note keys"},
    {&T::eventKeyDownBinding_PlaySong, "Play the song from the selected order position"},
    {&T::eventKeyDownBinding_PlayPattern, "Play the current pattern from its first row"},
    {&T::eventKeyDownBinding_PlayPosition, "Play the current pattern from the cursor row"},
    {&T::eventKeyDownBinding_PlayPatternFromFIRSTQUARTER, "Play the current pattern from a quarter of the way down"},
    {&T::eventKeyDownBinding_PlayPatternFromSECONDQUARTER, "Play the current pattern from halfway down"},
    {&T::eventKeyDownBinding_PlayPatternFromTHIRDQUARTER,
     "Play the current pattern from three quarters of the way down"},
    {&T::eventKeyDownBinding_PlayRow, "Play the cursor row alone and advance the cursor by the row step"},
    {&T::eventKeyDownBinding_PlayTrace, "Play from the cursor row until Space is let go, then put the cursor back"},
    {&T::eventKeyDownBinding_Stop, "Stop playing"},
    {&T::eventKeyDownBinding_Edit,
     "Keyboard focus to the pattern grid; when the grid has it, to the instrument list (to the disk menu's file "
     "list while that is shown)"},
    {&T::eventKeyDownBinding_UnmuteAll, "Unmute every channel"},
    {&T::eventKeyDownBinding_ExitApplication, "Quit, after the question \"Quit ZarvoTracker?\""},
    {&T::eventKeyDownBinding_Open, "Load a song: the file panel, or the disk menu when the internal browser is on"},
    {&T::eventKeyDownBinding_Save, "Save the song under its file name (a song that has none asks for one; another file under that name, or its own file written by another program since, is replaced only after a question)"},
    {&T::eventKeyDownBinding_SaveAs, "Save the song under a new name"},
    {&T::eventKeyDownBinding_InvokeMainScreen,
     "Back to the main screen: close the upper panel and the instrument or sample editor"},
    {&T::eventKeyDownBinding_InvokeSectionInstruments, "Show the instrument editor in place of the panel or editor shown; again: hide it"},
    {&T::eventKeyDownBinding_InvokeSectionSamples, "Show the sample editor in place of the panel or editor shown; again: hide it"},
    {&T::eventKeyDownBinding_InvokeSectionSettings, "Open the settings screen"},
    {&T::eventKeyDownBinding_InvokeSectionAdvancedEdit, "Open the advanced-edit panel"},
    {&T::eventKeyDownBinding_InvokeSectionDiskMenu, "Open the disk menu"},
    {&T::eventKeyDownBinding_InvokeSectionTranspose, "Open the transpose panel"},
    {&T::eventKeyDownBinding_InvokeSectionHDRecorder, "Open the hard-disk recorder (the song to WAV or into a sample)"},
    {&T::eventKeyDownBinding_InvokeSectionQuickOptions, "Open the quick options"},
    {&T::eventKeyDownBinding_ToggleScopes, "Nothing: the key is taken, its action is empty"},
    {&T::eventKeyDownBinding_ToggleFollowSong, "Follow song on or off (the title line's \"F\")"},
    {&T::eventKeyDownBinding_ToggleProspectiveMode,
     "Prospective view on or off: with the scrolling style \"Always centered\" the grid shows the song's "
     "neighbouring patterns above and below"},
    {&T::eventKeyDownBinding_ToggleCursorWrapAround,
     "Cursor wrap-around on or off: from the first or last row the cursor goes on at the other end"},
    {&T::eventKeyDownBinding_ToggleLiveSwitch,
     "Live switch on or off (the title line's \"L\"): while playing, a newly chosen order position or pattern "
     "starts once the playing pattern ends"},
    {&T::eventKeyDownBinding_TransposeAllInsTrackDown, "Transpose the cursor's channel a semitone down"},
    {&T::eventKeyDownBinding_TransposeAllInsTrackUp, "Transpose the cursor's channel a semitone up"},
    {&T::eventKeyDownBinding_TransposeAllInsPatternDown, "Transpose the pattern a semitone down"},
    {&T::eventKeyDownBinding_TransposeAllInsPatternUp, "Transpose the pattern a semitone up"},
    {&T::eventKeyDownBinding_TransposeAllInsBlockDown, "Transpose the selection a semitone down"},
    {&T::eventKeyDownBinding_TransposeAllInsBlockUp, "Transpose the selection a semitone up"},
    {&T::eventKeyDownBinding_TransposeCurInsTrackDown,
     "Transpose the current instrument's notes in the cursor's channel a semitone down"},
    {&T::eventKeyDownBinding_TransposeCurInsTrackUp,
     "Transpose the current instrument's notes in the cursor's channel a semitone up"},
    {&T::eventKeyDownBinding_TransposeCurInsPatternDown,
     "Transpose the current instrument's notes in the pattern a semitone down"},
    {&T::eventKeyDownBinding_TransposeCurInsPatternUp,
     "Transpose the current instrument's notes in the pattern a semitone up"},
    {&T::eventKeyDownBinding_TransposeCurInsBlockDown,
     "Transpose the current instrument's notes in the selection a semitone down"},
    {&T::eventKeyDownBinding_TransposeCurInsBlockUp,
     "Transpose the current instrument's notes in the selection a semitone up"},
    {&T::eventKeyDownBinding_InvokeQuickChooseInstrument,
     "Choose the current instrument by its two-digit hex number, this key being the first digit (shown beside "
     "it); a second keypad digit completes it"},
    {&T::eventKeyDownBinding_InvokePatternToolVolumeScalePattern,
     "Scale the volumes of the pattern (a dialog asks for the start and end factors)"},
    {&T::eventKeyDownBinding_InvokePatternToolVolumeScaleTrack,
     "Scale the volumes of the cursor's channel (a dialog asks for the start and end factors)"},
    {&T::eventKeyDownBinding_InvokePatternToolVolumeScaleSelection,
     "Scale the volumes of the selection (a dialog asks for the start and end factors)"},
};

// Serves the grid's key table and its scan-code table in both layouts, so a text has to hold
// whichever key leads to the handler. The key printed beside it comes from the binding row, not
// from the handler's name: the letter in eventKeyDownBinding_SC_Z does not reach the page, only
// the words "Cursor to channel 6" do. Channels are counted from 1 in these texts.
const GridWords gridWords[] = {
    {&G::eventKeyDownBinding_LEFT, "Cursor one column left; from the first channel on to the last"},
    {&G::eventKeyDownBinding_RIGHT, "Cursor one column right; from the last channel on to the first"},
    {&G::eventKeyDownBinding_UP, "Cursor up a row"},
    {&G::eventKeyDownBinding_DOWN, "Cursor down a row"},
    {&G::eventKeyDownBinding_PRIOR, "Cursor 16 rows up"},
    {&G::eventKeyDownBinding_NEXT, "Cursor 16 rows down"},
    {&G::eventKeyDownBinding_HOME, "Cursor to the first row"},
    {&G::eventKeyDownBinding_END, "Cursor to the last row"},
    {&G::eventKeyDownBinding_NextChannel, "Cursor to the next channel"},
    {&G::eventKeyDownBinding_PreviousChannel, "Cursor to the previous channel"},
    {&G::eventKeyDownBinding_SC_Q, "Cursor to channel 1"},
    {&G::eventKeyDownBinding_SC_W, "Cursor to channel 2"},
    {&G::eventKeyDownBinding_SC_E, "Cursor to channel 3"},
    {&G::eventKeyDownBinding_SC_R, "Cursor to channel 4"},
    {&G::eventKeyDownBinding_SC_T, "Cursor to channel 5"},
    {&G::eventKeyDownBinding_SC_Z, "Cursor to channel 6"},
    {&G::eventKeyDownBinding_SC_U, "Cursor to channel 7"},
    {&G::eventKeyDownBinding_SC_I, "Cursor to channel 8"},
    {&G::eventKeyDownBinding_SC_A, "Cursor to channel 9"},
    {&G::eventKeyDownBinding_SC_S, "Cursor to channel 10"},
    {&G::eventKeyDownBinding_SC_D, "Cursor to channel 11"},
    {&G::eventKeyDownBinding_SC_F, "Cursor to channel 12"},
    {&G::eventKeyDownBinding_SC_G, "Cursor to channel 13"},
    {&G::eventKeyDownBinding_SC_H, "Cursor to channel 14"},
    {&G::eventKeyDownBinding_SC_J, "Cursor to channel 15"},
    {&G::eventKeyDownBinding_SC_K, "Cursor to channel 16"},
    {&G::eventKeyDownBinding_InsertNote, "Insert an empty cell at the cursor; the rest of the channel moves down"},
    {&G::eventKeyDownBinding_InsertLine, "Insert an empty row at the cursor; the rows below move down"},
    {&G::eventKeyDownBinding_DeleteNoteSlot, "Delete the cell above the cursor; the rest of the channel moves up"},
    {&G::eventKeyDownBinding_DeleteLine, "Delete the row above the cursor; the rows below move up"},
    {&G::eventKeyDownBinding_DeleteNote,
     "Clear what the cursor is on (note and instrument, the volume or the effect) and advance by the row step"},
    {&G::eventKeyDownBinding_DeleteNoteVolumeAndEffect,
     "Clear the whole cell under the cursor and advance by the row step"},
    {&G::eventKeyDownBinding_DeleteVolumeAndEffect,
     "Clear the volume and the effect of the cell and advance by the row step"},
    {&G::eventKeyDownBinding_DeleteEffect, "Clear the effect of the cell and advance by the row step"},
    {&G::eventKeyDownBinding_WriteMacro1, "Write effect macro 1 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro2, "Write effect macro 2 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro3, "Write effect macro 3 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro4, "Write effect macro 4 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro5, "Write effect macro 5 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro6, "Write effect macro 6 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro7, "Write effect macro 7 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro8, "Write effect macro 8 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro9, "Write effect macro 9 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_WriteMacro0, "Write effect macro 0 at the cursor (volume or effect column)"},
    {&G::eventKeyDownBinding_ReadMacro1, "Keep the command under the cursor as effect macro 1"},
    {&G::eventKeyDownBinding_ReadMacro2, "Keep the command under the cursor as effect macro 2"},
    {&G::eventKeyDownBinding_ReadMacro3, "Keep the command under the cursor as effect macro 3"},
    {&G::eventKeyDownBinding_ReadMacro4, "Keep the command under the cursor as effect macro 4"},
    {&G::eventKeyDownBinding_ReadMacro5, "Keep the command under the cursor as effect macro 5"},
    {&G::eventKeyDownBinding_ReadMacro6, "Keep the command under the cursor as effect macro 6"},
    {&G::eventKeyDownBinding_ReadMacro7, "Keep the command under the cursor as effect macro 7"},
    {&G::eventKeyDownBinding_ReadMacro8, "Keep the command under the cursor as effect macro 8"},
    {&G::eventKeyDownBinding_ReadMacro9, "Keep the command under the cursor as effect macro 9"},
    {&G::eventKeyDownBinding_ReadMacro0, "Keep the command under the cursor as effect macro 0"},
    {&G::eventKeyDownBinding_SC_IncreaseRowInsertAdd,
     "Row step one more: the rows the cursor advances after a write (16 goes round to 0)"},
    {&G::eventKeyDownBinding_SC_DecreaseRowInsertAdd, "Row step one less (0 goes round to 16)"},
    {&G::eventKeyDownBinding_CutTrack, "Cut the cursor's whole channel"},
    {&G::eventKeyDownBinding_CopyTrack, "Copy the cursor's whole channel"},
    {&G::eventKeyDownBinding_PasteTrack, "Paste the copied channel into the cursor's channel from its first row"},
    {&G::eventKeyDownBinding_TransparentPasteTrack,
     "Paste the copied channel into the cursor's channel from its first row, porous: its empty parts leave the "
     "cells as they are"},
    {&G::eventKeyDownBinding_CutPattern, "Cut the whole pattern"},
    {&G::eventKeyDownBinding_CopyPattern, "Copy the whole pattern"},
    {&G::eventKeyDownBinding_PastePattern, "Paste the copied pattern over this one from its first row"},
    {&G::eventKeyDownBinding_TransparentPastePattern,
     "Paste the copied pattern over this one, porous: its empty parts leave the cells as they are"},
    {&G::eventKeyCharBinding_Undo, "Undo the last change to the pattern"},
    {&G::eventKeyCharBinding_Redo, "Redo what was undone"},
    {&G::eventKeyCharBinding_Cut, "Cut the selection"},
    {&G::eventKeyCharBinding_Copy, "Copy the selection"},
    {&G::eventKeyCharBinding_Paste, "Paste the copied selection at the cursor"},
    {&G::eventKeyCharBinding_TransparentPaste,
     "Paste the copied selection at the cursor, porous: its empty parts leave the cells as they are"},
    {&G::eventKeyCharBinding_SelectAll, "Select the whole pattern; when it is all selected, select nothing"},
    {&G::eventKeyCharBinding_MuteChannel, "Mute or unmute the cursor's channel"},
    {&G::eventKeyCharBinding_InvertMuting, "Invert the muting of every channel"},
    {&G::eventKeyCharBinding_Interpolate,
     "Interpolate the selection: the rows between two values in a column get the values in between"},
};

// Returns the text of the first row whose handler equals action. Taking the array by reference
// lets the compiler deduce its length N, so a table can grow without a count to maintain; a plain
// pointer would lose the length and the loop could not run over it. The search is linear because
// C++ gives pointers to members equality but no order, which rules out a sorted search or a
// std::map keyed by them.
template<class Words, size_t N, class Action>
const char* find(const Words (&table)[N], Action action)
{
    // For eventKeyDownBinding_CloseTab the second row of trackerWords matches, and the search ends
    // there with oneSong.
    for (const Words& w : table)
        if (w.action == action)
            return w.words;
    // Null, not an empty text, marks a handler without a row. Composer::described tests for null
    // and reports the key, whereas an empty text would pass that test and leave an empty cell on
    // the page.
    return nullptr;
}

} // namespace

// The result points into constant data and must not be freed. Test it for null before joining it
// to a std::string, which cannot be built from a null pointer.
const char* trackerActionWords(Tracker::KeyHandler action)
{
    return find(trackerWords, action);
}

// The same lookup and the same null result for the grid's handlers, whether the binding comes from
// the key table or the scan-code table. A null handler finds no row either, since each entry holds
// the address of a real member.
const char* gridActionWords(PatternEditorControl::KeyHandler action)
{
    return find(gridWords, action);
}

} // namespace keypage
