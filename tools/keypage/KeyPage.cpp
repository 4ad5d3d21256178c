/*
 * Builds the whole key reference as Markdown text from a live Tracker. composeKeyPage switches the
 * tracker to each edit layout in turn and has Composer print the program-wide table and then the
 * grid's; after both come the piano layout and a fixed text on keys that no table holds. Composer
 * checks that a row has a key name and action words before Lines gathers the keys of one action
 * into one line. The first gap ends the work: false goes up through the calls, and the caller's
 * error string says what is missing.
 */
#include "KeyPage.h"

#include "ActionWords.h"
#include "KeyNames.h"

#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/PatternTools.h"
#include "instrument/DialogQuickChooseInstrument.h"
#include "shell/EditModes.h"
#include "shell/KwKeyBindings.h"
#include "shell/Tracker.h"

#include <map>
#include <vector>

namespace keypage {

namespace {

// The mask of a binding that ignores modifiers. It is compared as a whole, not bit by bit, and has
// to equal the number modifierPrefix tests for, or such a key would be printed with modifier names
// in front.
const kw_uint32 anyModifier = 0xFFFF;

// A key as the page shows it: in a code span, with whatever follows it.
std::string shown(const std::string& name)
{
    // A name holding a backtick needs the doubled delimiter.
    if (name.find('`') != std::string::npos)
        return "`` " + name + " ``";
    return "`" + name + "`";
}

// Puts prefix and name into one code span and keeps the remark outside it. Ctrl and Shift with "S"
// give Ctrl+Shift+S in the span; the any-modifier mask gives S in the span, followed by "with any
// modifiers".
std::string withModifiers(kw_uint32 modifiers, const std::string& name)
{
    std::string text = shown(modifierPrefix(modifiers) + name);
    if (modifiers == anyModifier)
        text += " with any modifiers";
    return text;
}

// One line of a key table: the keys that lead to one action.
struct Line
{
    std::vector<std::string> keys;
    std::string words;
};

// Lines in the order the actions first appear; a later row of the same
// action adds its key to that action's line.
class Lines
{
public:
    // The words count only when the action is new; for a listed action just the key is added. The
    // pointer is never followed, it only has to be equal for rows that belong together, which
    // rowIdentity sees to.
    void add(const void* action, const std::string& key, const std::string& words)
    {
        auto at = index.find(action);
        if (at == index.end()) {
            // The size before the push is the position the new line will get, 0 for the first, so
            // this must stay ahead of push_back.
            index[action] = lines.size();
            lines.push_back(Line{{key}, words});
        } else {
            lines[at->second].keys.push_back(key);
        }
    }

    void write(std::string& out) const
    {
        out += "| Keys | Action |\n|---|---|\n";
        for (const Line& line : lines) {
            out += "| ";
            for (size_t i = 0; i < line.keys.size(); i++)
                out += (i > 0 ? ", " : "") + line.keys[i];
            out += " | " + line.words + " |\n";
        }
        // The blank line ends the Markdown table; without it the next text could be read as
        // another row.
        out += "\n";
    }

private:
    // The map sorts by address, which says nothing about printing order, so the vector keeps that
    // order. Positions are stored instead of pointers because a growing vector moves its elements;
    // nothing is erased, so they stay right.
    std::map<const void*, size_t> index;
    std::vector<Line> lines;
};

// Member pointers have no order; their first row in a table stands in for
// them as the key of the line.
template<class Table>
const void* rowIdentity(const Table& table, kw_uint32 row)
{
    // With handlers A, B, A in rows 0 to 2, row 2 yields the address of row 0, and row 1 its own.
    for (kw_uint32 i = 0; i < row; i++)
        if (table.getBindingAt(i).handler == table.getBindingAt(row).handler)
            return &table.getBindingAt(i);
    return &table.getBindingAt(row);
}

// Appends tables to the caller's text. trackerTable, gridTables and notes each gather and check
// first and write last, so a table that fails adds nothing to out. The tracker and the error
// string are held by reference and must outlive the object.
class Composer
{
public:
    Composer(Tracker& t, std::string& e) : tracker(t), error(e) {}

    bool trackerTable(const KwKeyBindings<Tracker::KeyHandler>& table, std::string& out)
    {
        Lines lines;
        for (kw_uint32 i = 0; i < table.getNumBindings(); i++) {
            const auto& row = table.getBindingAt(i);
            const std::string name = virtualKeyName(row.key);
            const char* words = trackerActionWords(row.handler);
            if (!named(name, row.key, "virtual key"))
                return false;
            std::string key = withModifiers(row.modifierMask, name);
            if (!described(words, "the program's", key))
                return false;
            // What this handler does depends on the key that called it, so each key carries its
            // digit: a value of 10 is shown as (A). The keys share one line, as they share the
            // handler, and the digits tell them apart.
            if (row.handler == &Tracker::eventKeyDownBinding_InvokeQuickChooseInstrument)
                key += " (" + hexDigit(DialogQuickChooseInstrument::numPadKeyToValue(row.key)) + ")";
            lines.add(rowIdentity(table, i), key, words);
        }
        lines.write(out);
        return true;
    }

    // The grid's key table, then its scan-code table when the layout has one.
    // A grid key that the program's table of the layout takes first is
    // marked: it never reaches the grid.
    bool gridTables(const PatternEditorControl::KeyTable& keys, const PatternEditorControl::KeyTable* scans,
                    const KwKeyBindings<Tracker::KeyHandler>& programKeys, std::string& out)
    {
        Lines lines;
        for (kw_uint32 i = 0; i < keys.getNumBindings(); i++) {
            const auto& row = keys.getBindingAt(i);
            const std::string name = virtualKeyName(row.key);
            const char* words = gridActionWords(row.handler);
            if (!named(name, row.key, "virtual key") ||
                !described(words, "the grid's", withModifiers(row.modifierMask, name)))
                return false;
            // described has ruled out null by now; adding a string to a null pointer would be
            // undefined.
            lines.add(rowIdentity(keys, i), withModifiers(row.modifierMask, name),
                      words + takenAbove(programKeys, row.key, row.modifierMask, name));
        }
        // A layout without scan-code keys passes null. These rows get no remark from takenAbove,
        // which searches by virtual key: 0x10 is Q as a scan code but Shift as a virtual key. Row
        // addresses differ between the tables, so an action bound in both gets two lines.
        if (scans != nullptr) {
            for (kw_uint32 i = 0; i < scans->getNumBindings(); i++) {
                const auto& row = scans->getBindingAt(i);
                const std::string name = scanCodeName(row.key);
                const char* words = gridActionWords(row.handler);
                if (!named(name, row.key, "scan code") ||
                    !described(words, "the grid's", withModifiers(row.modifierMask, name)))
                    return false;
                lines.add(rowIdentity(*scans, i), withModifiers(row.modifierMask, name), words);
            }
        }
        lines.write(out);
        return true;
    }

    // The piano layout of both edit layouts, one line per note relative to
    // the current octave; a key of one layout only says so.
    bool notes(std::string& out)
    {
        PatternEditorControl* grid = tracker.patternEditorControl;
        PatternEditor* editor = grid->getPatternEditor();
        // The scan runs in a fixed octave, so the current one is kept here and set again after
        // both passes.
        const kw_int32 savedOctave = editor->getCurrentOctave();
        // Far enough from both ends that every key gives a note.
        const kw_int32 octave = 4;
        editor->setCurrentOctave(octave);
        // The position of a layout in this array is also its bit number in byNote and its position
        // in only, so the three have to change together.
        const EditModes modes[2] = {EditModeZarvoTracker, EditModeFastTracker};
        const char* const only[2] = {" (own layout only)", " (Fasttracker II layout only)"};
        // The map sorts by note number, so lines run from low to high. A key that plays different
        // notes in the two layouts stands under both, each time with one layout bit.
        std::map<kw_int32, std::vector<std::pair<kw_uint16, int>>> byNote; // note -> (scan code, layouts)
        for (int m = 0; m < 2; m++) {
            grid->switchEditMode(modes[m]);
            // The counter needs more than 8 bits to reach 256 and end the loop.
            for (kw_uint16 scan = 0; scan < 256; scan++) {
                const kw_int32 note = grid->ScanCodeToNote(static_cast<kw_int16>(scan));
                // A negative result means that the key plays nothing in this layout. The name is
                // asked for after this test, so a code without a name is an error only if it gives
                // a note.
                if (note < 0)
                    continue;
                if (!named(scanCodeName(scan), scan, "scan code"))
                    return false;
                auto& keys = byNote[note];
                bool seen = false;
                for (auto& k : keys)
                    if (k.first == scan) {
                        // A key with the same note in both layouts ends at 1 | 2 = 3 and is listed
                        // once, without a remark.
                        k.second |= 1 << m;
                        seen = true;
                    }
                if (!seen)
                    keys.push_back({scan, 1 << m});
            }
        }
        grid->switchEditMode(EditModeZarvoTracker);
        editor->setCurrentOctave(savedOctave);

        static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        out += "| Note | Keys |\n|---|---|\n";
        for (const auto& entry : byNote) {
            std::string label;
            // Tested before the arithmetic, which would give the key-off value a note name as if
            // it were a pitch.
            if (entry.first == static_cast<kw_int32>(PatternTools::getNoteOffNote())) {
                label = "Key-off";
            } else {
                const kw_int32 offset = entry.first - (12 * octave + 1);
                // C++ gives a negative offset a negative or zero remainder, so 12 is added and the
                // remainder taken again. Octave 4 starts at 12 * 4 + 1 = 49. Note 48 has offset
                // -1, semitone 11 and relative (-1 - 11) / 12 = -1, "B (octave below)"; note 61
                // has offset 12, semitone 0 and relative 1, "C (octave above)".
                const kw_int32 semitone = ((offset % 12) + 12) % 12;
                const kw_int32 relative = (offset - semitone) / 12;
                label = names[semitone];
                if (relative < 0)
                    label += " (octave below)";
                else if (relative > 0)
                    label += " (octave above)";
            }
            out += "| " + label + " | ";
            for (size_t i = 0; i < entry.second.size(); i++) {
                const auto& key = entry.second[i];
                out += (i > 0 ? ", " : "") + keyOnBoard(scanCodeName(key.first));
                if (key.second != 3)
                    out += only[key.second == 1 ? 0 : 1];
            }
            out += " |\n";
        }
        out += "\n";
        return true;
    }

    // The program's table is looked up first: what it holds never reaches
    // the grid.
    static std::string takenAbove(const KwKeyBindings<Tracker::KeyHandler>& programKeys, kw_uint16 key,
                                  kw_uint32 modifiers, const std::string& name)
    {
        if (modifiers != anyModifier) {
            Tracker::KeyHandler taken = nullptr;
            return programKeys.getBinding(key, modifiers, taken) ? " (never reaches the grid: taken above)" : "";
        }
        // A grid key that works with any modifiers loses only the combinations the program's table
        // holds, so these are listed. If that table held Tab with Ctrl, the grid's Tab would get "
        // (but Ctrl+Tab: see above)", the key in a code span. "Above" holds because the program's
        // table is printed first.
        std::string others;
        for (kw_uint32 i = 0; i < programKeys.getNumBindings(); i++) {
            const auto& row = programKeys.getBindingAt(i);
            if (row.key == key)
                others += (others.empty() ? "" : ", ") + withModifiers(row.modifierMask, name);
        }
        return others.empty() ? "" : " (but " + others + ": see above)";
    }

    static std::string keyOnBoard(const std::string& name)
    {
        // The long names are words, not a key cap.
        return name.size() > 2 ? name : shown(name);
    }

private:
    // Gives 7 as "7" and 12 as "C"; from 16 up a question mark, so that digits is not read past
    // its sixteen characters.
    static std::string hexDigit(kw_uint16 value)
    {
        static const char digits[] = "0123456789ABCDEF";
        return value < 16 ? std::string(1, digits[value]) : std::string("?");
    }

    // The number stands in the message because there is no name to print. It is decimal, while
    // KeyNames.cpp lists scan codes in hex: 86 here is 0x56 there.
    bool named(const std::string& name, kw_uint16 code, const char* kind)
    {
        if (!name.empty())
            return true;
        error = std::string("no name for the ") + kind + " " + std::to_string(code) + " (tools/keypage/KeyNames.cpp)";
        return false;
    }

    // The message identifies the binding by its key, already formatted, as a handler pointer has
    // no printable name.
    bool described(const char* words, const char* whose, const std::string& key)
    {
        if (words != nullptr)
            return true;
        error = std::string("no words for ") + whose + " action of " + key + " (tools/keypage/ActionWords.cpp)";
        return false;
    }

    Tracker& tracker;
    std::string& error;
};

// Cuts the plus sign that modifierPrefix leaves at the end, so "Shift+" becomes "Shift". The test
// is needed because pop_back on an empty string is undefined.
std::string selectionKey(const PatternEditorControl& grid)
{
    std::string prefix = modifierPrefix(grid.getSelectionModifier());
    if (!prefix.empty())
        prefix.pop_back();
    return prefix;
}

// A raw string, so line breaks and backquotes reach the page as they stand. It ends at the first
// closing bracket directly followed by a double quote, so the wording must not contain that pair.
const char* const heading = R"(# Keys

Written by `tools/keypage` from the key tables of the program itself (`build/bin/keypage docs/keys.md`);
a test fails when this page and the tables differ, so change the tables or the tool, not the page.

The tracker has two edit layouts: its own ("ZarvoTracker", the default) and "Fasttracker II". Choose one on
the settings screen: "Config", page "Misc.", "Edit mode". Each layout has keys that work everywhere and keys
of the pattern grid; the note keys, the keys handled outside the tables and those of the file panels follow
at the end.

Keys are named by their caps on a US keyboard. The note keys, the channel keys (Alt+Q and so on) and the
row-step keys go by the key's place on the keyboard, not its letter: on a German keyboard Y and Z swap. A
combination works only as written: Ctrl+S is not Ctrl+Shift+S; "with any modifiers" means whatever else is
held. The keys that open a panel, a file or the quit question, and the transposes, do nothing while a
dialog or message box is open.

)";

// Kept by hand: nothing in the composing compares it with the code that handles these keys, so a
// change there needs one here. The introduction to the second layout's grid table quotes this
// section's title, so the two must stay alike.
const char* const outsideTheTables = R"(## Keys handled outside the tables

Both layouts:

- `F1` to `F8` without modifiers: octave 1 to 8 for the note keys. `F9`: cursor to the first row of the
  pattern; `F10`, `F11`, `F12`: cursor a quarter, half and three quarters of the way down. They reach the
  pattern grid wherever the keyboard focus is.
- `Alt+Return` (the left Alt): full screen on or off.
- In a message box: `Return` answers Yes (or OK), `Escape` Cancel, or No where there is no Cancel.
- In the pattern grid, on the instrument, volume and effect columns: `0` to `9` and `A` to `F` type the
  hex digit under the cursor; in the effect column `G` to `Z` type the effect letters too. In the first
  digit of the volume column `0` to `4` type a volume and these characters a command: `-` volume slide
  down, `+` up, `d` fine volume slide down, `u` up, `s` vibrato speed, `v` vibrato depth, `p` panning, `l`
  or `<` panning slide left, `r` or `>` right, `m` tone portamento.

The program's own layout:

- Keys without modifiers that are not taken above play their note; while the pattern grid has the focus
  and its cursor is on the note column they also write it. While the disk menu's file list has the focus,
  letters go to the list instead.
- `Delete` without modifiers, in the pattern grid: clears the field under the cursor and advances by the
  row step; with a selection it clears the selection instead.

The Fasttracker II layout:

- `Space` stops playing; when nothing was playing it also switches record mode on or off (the "Rec"
  buttons show it).
- `Shift+Up`, `Shift+Down`, `Shift+Page Up`, `Shift+Page Down`: move through the instrument list;
  with `Ctrl+Shift`: through the sample list. `Shift+Left`, `Shift+Right`: previous or next order position.
  `Ctrl+Left`, `Ctrl+Right`: previous or next pattern.
- The pattern grid's keys above reach it wherever the keyboard focus is, except `Delete`, `Insert`,
  `Backspace` and the macro keys (`Alt` or `Alt+Shift` with a digit), which, like notes and digits, reach
  it only in record mode. Notes play in either mode.

## The file panels

Every Open and Save panel (songs, instruments, samples, patterns and tracks, the recorder's WAV export, the
colour palettes) is the same file dialog, with the same keys in both layouts:

- While a panel is up, keys go to its file list until the name field is clicked, and to the list again after
  a click on any button that leaves the panel up ("Parent", "Home", the sort buttons, the type filter...):
  `Up`, `Down`, `Page Up` and `Page Down` move through the list, and a typed character selects the next entry
  whose name begins with it (folders are listed first). In a Save panel a file selected so puts its name into
  the name field, in place of the proposed one.
- A Save panel's name field is edited after a click into it: typing, `Left`, `Right`, `Home`, `End`,
  `Backspace` and `Delete` work on the name. `Return` ends the editing and keeps the name, `Escape` ends it
  and puts back the name as it was; neither saves nor closes the panel.
- `Return`, while no name is being edited, is "Ok": a Save panel saves under the name in the field, also
  while a folder is selected in the list; an Open panel opens the selected file or enters the selected folder
  (`../` is the one above). So a name typed into a Save panel is saved by a second `Return`. A double click
  on a row of an Open panel does what `Return` does with it.
- In a Save panel a folder is entered by a double click on it, or by its name typed into the field (the
  second `Return` enters it, and the panel stays): `..` is the one above, `a/..` the one the panel shows,
  `a/../b` is `b`, and a path from the root goes there. A name that names no folder is a file name.
- `Escape`, while no name is being edited, is "Cancel".
- Saving onto a file that exists first asks "Overwrite existing file?": `Return` is Yes, `Escape` is No (back
  to the panel).
- A name that is blank or begins with a dot saves nothing (no list would show the file); a message says so,
  and `Return` or `Escape` closes it, back to the panel.

The disk menu's file-name field (in its browser, "Flip") is edited the same way after a click into it:
`Return` ends the editing, `Escape` puts the name back. `Return` saves nothing there: a second one plays the
song, as everywhere; the menu's "Save" button saves. The name of a folder typed there (`..`, `a/../b`, a path
from the root) enters it once the editing ends, and the field gets back the name it held.

## The value dialogs

The dialogs that ask for numbers (the volume scale of the pattern tools, the sample editor's "Volume fade...",
"Resample..." and the other tools, the custom resolution) start with the first field being edited. A click
into a field edits that one, the cursor where the click was; `Tab` moves the editing to the next field. In
either case the field left keeps the number typed into it. `Return` ends the editing, and a second `Return` is
"Ok"; `Escape` puts the number back, and a second `Escape` is "Cancel".
)";

} // namespace

// Returns true with the full page, or false with the reason in error; after false, page may hold
// only the beginning of the text and is not to be used. The call drives the tracker itself,
// changing its edit mode and, for the notes, the octave, so nothing else should be using that
// tracker meanwhile.
bool composeKeyPage(Tracker& tracker, std::string& page, std::string& error)
{
    PatternEditorControl* grid = tracker.patternEditorControl;
    if (grid == nullptr || tracker.ownKeyBindings == nullptr || tracker.fasttrackerKeyBindings == nullptr) {
        error = "the Tracker has no pattern grid or no key tables";
        return false;
    }
    Composer composer(tracker, error);
    page = heading;

    // The text in everywhere ends with a blank line because a table follows it directly; the one
    // in grid stops in mid-paragraph, as the sentence on selecting is appended to it.
    struct Layout
    {
        EditModes mode;
        const char* title;
        const char* everywhere;
        const char* grid;
    };
    const Layout layouts[] = {
        {EditModeZarvoTracker, "## The program's own layout (\"ZarvoTracker\")\n\n",
         "These work wherever the keyboard focus is, before any control sees the key.\n\n",
         "While the pattern grid has the keyboard focus (`Space` brings it there)."},
        {EditModeFastTracker, "## The Fasttracker II layout\n\n",
         "These work wherever the keyboard focus is, before any control sees the key.\n\n",
         "Which of them need record mode is told under \"Keys handled outside the tables\"."},
    };
    for (const Layout& layout : layouts) {
        // Has to come first in each round: the current key bindings, the selection key and the
        // grid's tables are read below and must be those of this layout.
        tracker.switchEditMode(layout.mode);
        page += layout.title;
        page += "### Everywhere\n\n";
        page += layout.everywhere;
        if (!composer.trackerTable(*tracker.currentKeyBindings, page))
            return false;
        const std::string select = selectionKey(*grid);
        page += "### In the pattern grid\n\n";
        page += layout.grid;
        page += " Holding `" + select + "` (this layout's selection key) while a cursor key or `Tab` moves the "
                "cursor selects as it goes; `Alt+Shift` extends a selection.\n\n";
        // Only the key table is required, as it is dereferenced below; a null scan table is passed
        // on, and gridTables skips it.
        if (grid->getKeyTable() == nullptr) {
            error = "the grid has no key table";
            return false;
        }
        if (!composer.gridTables(*grid->getKeyTable(), grid->getScanTable(), *tracker.currentKeyBindings, page))
            return false;
    }
    // The loop ends in the second layout, so the tracker is set to its own layout before the notes
    // are read.
    tracker.switchEditMode(EditModeZarvoTracker);

    page += "## Notes\n\n"
            "The upper letter row plays the current octave, the lower row the octave below. The octave is set with "
            "`F1` to `F8`, in the own layout also with `Ctrl+Shift+1` to `8`.\n\n";
    if (!composer.notes(page))
        return false;
    page += outsideTheTables;
    return true;
}

} // namespace keypage
