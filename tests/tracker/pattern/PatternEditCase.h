// A table row for one edit of the pattern model and the checks every edit
// must pass: the result, the cells afterwards, the notifications, and, for a
// step that was kept, undo giving back the exact bytes, the cursor and the
// view state, and redo the edited bytes.
#pragma once

#include "PatternTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace pattern_test {

// Counts the calls of advance().
struct Advance : PatternEditor::PatternAdvanceInterface
{
    int calls = 0;
    void advance() override { calls++; }
};

struct EditCase
{
    std::string name;
    // Prepares the rig: cells, cursor, selection, clipboards, settings.
    // Runs before the image of "before" is taken, through no undo step.
    std::function<void(Rig&)> setup;
    // The edit; its result (0 for operations without one).
    std::function<int(PatternEditor&, Advance&)> run;
    int result;
    // Turns the image before into the one expected after; empty: unchanged.
    std::function<void(Image&)> expect;
    std::vector<int> codes;
    int advances = -1;    // calls of advance() expected, -1 unchecked
    int kind = -1;        // last change expected afterwards, -1 unchecked
};

// Some notification lists.
const std::vector<int> Edit = {5, 5, 3};
const std::vector<int> NoChange = {5, 5};
const std::vector<int> Nothing = {};
const std::vector<int> CriticalEdit = {10, 5, 5, 3, 11};
const std::vector<int> CriticalNoChange = {10, 5, 5, 11};

inline void set(Image& image, int channel, int row, const Cell& c)
{
    kw_uint8* d = image.at(channel, row);
    d[0] = (kw_uint8)c.note;
    d[1] = (kw_uint8)c.ins;
    d[2] = (kw_uint8)c.eff0;
    d[3] = (kw_uint8)c.op0;
    d[4] = (kw_uint8)c.eff1;
    d[5] = (kw_uint8)c.op1;
}

inline Cell cellOf(Image& image, int channel, int row)
{
    const kw_uint8* d = image.at(channel, row);
    return Cell{d[0], d[1], d[2], d[3], d[4], d[5]};
}

// A fresh image of other dimensions holding the first rows of the old.
inline void resizeImage(Image& image, int rows)
{
    Image out;
    out.rows = rows;
    out.channels = image.channels;
    out.slots = image.slots;
    const size_t rowBytes = (size_t)image.channels * 2 * (image.slots + 1);
    out.bytes.assign(rowBytes * rows, 0);
    std::memcpy(out.bytes.data(), image.bytes.data(), rowBytes * std::min(rows, image.rows));
    image = out;
}

inline void runEditCase(const EditCase& c)
{
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.setup)
        c.setup(rig);
    PatternEditor& editor = *rig.editor;
    TXMPattern* pattern = editor.getPattern();
    const Image before = Image::of(*pattern);
    const Position cursorBefore = editor.getCursor();
    const kw_int32 stackIndex = editor.getUndoStack()->curIndex;
    const kw_int32 stackTop = editor.getUndoStack()->topIndex;
    rig.recorder.viewState[0] = 7;
    rig.recorder.viewState[1] = 9;
    rig.recorder.clear();

    Advance advance;
    const int result = c.run(editor, advance);
    EXPECT_EQ(result, c.result);
    Image expected = before;
    if (c.expect)
        c.expect(expected);
    const Image after = Image::of(*pattern);
    EXPECT_TRUE(after == expected) << "first difference, after against expected: "
                                   << describeDifference(after, expected);
    EXPECT_EQ(rig.recorder.codes, c.codes);
    if (c.advances >= 0) {
        EXPECT_EQ(advance.calls, c.advances);
    }
    if (c.kind >= 0) {
        EXPECT_EQ(editor.getLastChange(), c.kind);
    }

    const bool stepKept = std::find(c.codes.begin(), c.codes.end(), 3) != c.codes.end() &&
                          std::find(c.codes.begin(), c.codes.end(), 5) != c.codes.end();
    if (!stepKept) {
        EXPECT_EQ(editor.getUndoStack()->curIndex, stackIndex) << "no undo step";
        EXPECT_EQ(editor.getUndoStack()->topIndex, stackTop) << "no undo step";
        return;
    }
    const Position cursorAfter = editor.getCursor();
    rig.recorder.viewState[0] = 1;
    rig.recorder.viewState[1] = 2;
    rig.recorder.clear();
    editor.setCursor(Position{5, 5, 5});
    ASSERT_TRUE(editor.undo());
    EXPECT_TRUE(Image::of(*pattern) == before) << "undo, first difference: "
                                               << describeDifference(Image::of(*pattern), before);
    EXPECT_EQ(editor.getCursor(), cursorBefore);
    EXPECT_EQ(rig.recorder.codes, (std::vector<int>{10, 6, 3, 11}));
    const kw_int32 viewBefore[2] = {7, 9};
    EXPECT_EQ(rig.recorder.restored,
              std::vector<kw_uint8>((const kw_uint8*)viewBefore, (const kw_uint8*)viewBefore + sizeof(viewBefore)));
    EXPECT_FALSE(editor.undo()) << "one step";

    rig.recorder.clear();
    ASSERT_TRUE(editor.redo());
    EXPECT_TRUE(Image::of(*pattern) == after) << "redo, first difference: "
                                              << describeDifference(Image::of(*pattern), after);
    EXPECT_EQ(editor.getCursor(), cursorAfter);
    EXPECT_EQ(rig.recorder.codes, (std::vector<int>{10, 6, 3, 11}));
    EXPECT_FALSE(editor.redo());
}

} // namespace pattern_test
