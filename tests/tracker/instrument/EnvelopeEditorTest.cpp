// The envelope editing model without a screen: points, sustain and loop,
// switches, scaling, the shared clipboard, notifications, and undo that
// brings back the envelope record byte for byte, per envelope.
#include "instrument/EnvelopeEditor.h"

#include "module/XModule.h"
#include "sample/FilterParameters.h"
#include "support/EnvelopeModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test builds envelope records as plain structs, lets an EnvelopeEditor change them in place
// and compares the record, the selection, the undo count or the logged notifications with expected
// values. The fixture attaches one editor to slot 0 of a module's envelopes; further slots serve
// tests that move between records. Tables of cases overwrite the attached record directly, which
// the editor sees without a new attach. Undo checks turn records into byte strings, so that one
// comparison covers points and shape values together. The clipboard is shared by all editors, so
// tests that paste from it fill it first.
typedef std::vector<std::pair<int, int>> Points;

// Zeroing the whole record first gives the slots behind the points and the remaining fields a
// known value, which the tests that compare with memcmp depend on. Coordinates are cast to the
// record's unsigned words, so callers pass values from 0 to 65535.
TEnvelope makeEnvelope(const Points& points, int sustain = 0, int loops = 0, int loope = 0, int type = 0)
{
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    for (size_t i = 0; i < points.size(); i++) {
        e.env[i][0] = static_cast<zp_uword>(points[i].first);
        e.env[i][1] = static_cast<zp_uword>(points[i].second);
    }
    e.num = static_cast<zp_ubyte>(points.size());
    e.sustain = static_cast<zp_ubyte>(sustain);
    e.loops = static_cast<zp_ubyte>(loops);
    e.loope = static_cast<zp_ubyte>(loope);
    e.type = static_cast<zp_ubyte>(type);
    return e;
}

// Reads just the points in use; whatever lies in slots from num onwards is left out, so leftovers
// of a deleted point don't disturb a comparison.
Points pointsOf(const TEnvelope& e)
{
    Points p;
    for (int i = 0; i < e.num; i++)
        p.push_back({e.env[i][0], e.env[i][1]});
    return p;
}

// Groups the three point indices so that a case table can hold them and one EXPECT_EQ can compare
// them.
struct Indices
{
    int sustain, loops, loope;
    bool operator==(const Indices& o) const { return sustain == o.sustain && loops == o.loops && loope == o.loope; }
};

Indices indicesOf(const TEnvelope& e)
{
    return {e.sustain, e.loops, e.loope};
}

// Lets googletest print the three numbers when a comparison fails. It has to stay in the namespace
// of Indices, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Indices& i)
{
    return os << "{" << i.sustain << ", " << i.loops << ", " << i.loope << "}";
}

// Keeps the codes in the order they arrive, so a test can check the sequence and the absence of
// extra notifications. The sending editor is ignored.
class NotificationLog : public EditorBase::EditorNotificationListener
{
public:
    void editorNotification(EditorBase*, EditorBase::EditorNotifications code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// The scaling tools take their factor from parameter 0, as a multiplier: 0.5 is 50 %, 2.0 is 200
// %.
FilterParameters factor(float f)
{
    FilterParameters p(1);
    p.setFloat(0, f);
    return p;
}

// The fields an undo step restores, as one comparable value.
std::string undoFields(const TEnvelope& e)
{
    // Twelve slots of two 16-bit words are taken whatever num says, so slots behind the last point
    // count too. A longer envelope needs its further points compared separately.
    std::string s(reinterpret_cast<const char*>(e.env), 12 * 4);
    for (zp_ubyte b : {e.num, e.sustain, e.loops, e.loope, e.type})
        s += static_cast<char>(b);
    return s;
}

struct EnvelopeEditorTest : ::testing::Test
{
    // Type 7 has all three switches on, and the indices 1, 1, 2 leave room to step in both
    // directions. The listener is added before the attach, which notifies, so the log is cleared
    // last and each test starts with an empty one.
    EnvelopeEditorTest()
    {
        envelope = makeEnvelope({{0, 64}, {10, 128}, {20, 192}, {30, 32}}, 1, 1, 2, 7);
        editor.addNotificationListener(&log);
        envelopes.attach(editor, envelope);
        log.codes.clear();
    }

    // An envelope of the module beside the fixture's own.
    TEnvelope& other(int i, const TEnvelope& content)
    {
        // Slot 0 belongs to the fixture, so i = 0 means slot 1. The reference points into the
        // module, and a second call with the same i overwrites what the first one returned.
        envelopes[1 + i] = content;
        return envelopes[1 + i];
    }

    // curIndex is the zero-based position of the newest step, hence the + 1. An editor may have no
    // stack yet, which counts as zero steps.
    int steps() const
    {
        const KwUndoStack<EnvelopeUndoStackEntry>* s = editor.getUndoStack();
        return s ? s->curIndex + 1 : 0;
    }

    // The log outlives the editor, which tells it of its end.
    NotificationLog log;
    // Members are destroyed in reverse order, so the records must be declared before the editor
    // that points at one of them. The reference envelope also needs envelopes to exist first.
    zt_test::EnvelopeModule envelopes;
    TEnvelope& envelope = envelopes[0];
    EnvelopeEditor editor;
};

// --- Points ----------------------------------------------------------------

TEST_F(EnvelopeEditorTest, AddPointCases)
{
    // An appended point lies 10 to the right of the last one at the same height, and x is capped:
    // 65530 + 10 becomes 65535. Between points 1 and 2, (4, 20) and (5, 31), integer halving gives
    // x 9 / 2 = 4 and y 51 / 2 = 25. Just an insert moves the selection, from 1 to the new point
    // at 2; an append leaves it as it was, even when it names no point.
    struct Case
    {
        const char* name;
        Points before;
        int selection;
        Points after;
        int selectionAfter;
    } cases[] = {
        {"empty gives two points", {}, -1, {{0, 128}, {10, 128}}, -1},
        {"no selection appends", {{0, 10}, {5, 20}}, -1, {{0, 10}, {5, 20}, {15, 20}}, -1},
        {"last selected appends", {{0, 10}, {5, 20}}, 1, {{0, 10}, {5, 20}, {15, 20}}, 1},
        {"stale selection appends", {{0, 10}, {5, 20}}, 7, {{0, 10}, {5, 20}, {15, 20}}, 7},
        {"inserts at the rounded-down middle", {{0, 10}, {4, 20}, {5, 31}}, 1, {{0, 10}, {4, 20}, {4, 25}, {5, 31}}, 2},
        {"appending stops x at 65535", {{0, 1}, {65530, 2}}, -1, {{0, 1}, {65530, 2}, {65535, 2}}, -1},
    };
    for (const Case& c : cases) {
        envelope = makeEnvelope(c.before);
        // The selection belongs to the editor and not to the record, so replacing the record
        // leaves the previous case's selection in place. It has to be set anew in each round.
        editor.setSelectionIndex(c.selection);
        editor.addPoint();
        EXPECT_EQ(pointsOf(envelope), c.after) << c.name;
        EXPECT_EQ(editor.getSelectionIndex(), c.selectionAfter) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, InsertingMovesTheIndicesBehindTheSelection)
{
    // The new point goes in at selection + 1, and indices greater than the selection move up by
    // one to stay on their points. With 1 selected, sustain 1 stays while 2 and 3 become 3 and 4;
    // with 0 selected, all three move.
    envelope = makeEnvelope({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1, 2, 3);
    editor.setSelectionIndex(1);
    editor.addPoint();
    EXPECT_EQ(indicesOf(envelope), (Indices{1, 3, 4}));
    editor.setSelectionIndex(0);
    editor.addPoint();
    EXPECT_EQ(indicesOf(envelope), (Indices{2, 4, 5}));
}

TEST_F(EnvelopeEditorTest, TwelvePointsTakeNoMoreAndRecordNoStep)
{
    Points twelve;
    for (int i = 0; i < 12; i++)
        twelve.push_back({i * 10, i});
    // Twelve is the most points the editor will add up to. A refused add must leave neither an
    // undo step nor a notification, or the user could undo something that never happened.
    envelope = makeEnvelope(twelve);
    editor.addPoint();
    EXPECT_EQ(pointsOf(envelope), twelve);
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(log.codes.empty());
}

TEST_F(EnvelopeEditorTest, DeletePointCases)
{
    // Deleting needs more than two points and a selection that names one. Indices above the
    // deleted point drop by one, while an index equal to it keeps its number and so lands on the
    // next point: deleting 1 turns {3, 1, 3} into {2, 1, 2}. If the last point goes, there is no
    // next one, so indices and selection fall back to the new last point, here from 2 to 1.
    struct Case
    {
        const char* name;
        Points before;
        Indices indices;
        int selection;
        Points after;
        Indices indicesAfter;
        int selectionAfter;
    } cases[] = {
        {"two points stay", {{0, 1}, {9, 2}}, {0, 0, 1}, 1, {{0, 1}, {9, 2}}, {0, 0, 1}, 1},
        {"no selection", {{0, 1}, {9, 2}, {19, 3}}, {0, 0, 1}, -1, {{0, 1}, {9, 2}, {19, 3}}, {0, 0, 1}, -1},
        {"stale selection deletes nothing", {{0, 1}, {9, 2}, {19, 3}}, {0, 0, 1}, 3, {{0, 1}, {9, 2}, {19, 3}},
         {0, 0, 1}, 3},
        {"middle", {{0, 1}, {9, 2}, {19, 3}, {29, 4}}, {3, 1, 3}, 1, {{0, 1}, {19, 3}, {29, 4}}, {2, 1, 2}, 1},
        {"loop start keeps its index on the next point", {{0, 1}, {9, 2}, {19, 3}, {29, 4}}, {0, 2, 3}, 2,
         {{0, 1}, {9, 2}, {29, 4}}, {0, 2, 2}, 2},
        {"last point pulls indices and selection back", {{0, 1}, {9, 2}, {19, 3}}, {2, 2, 2}, 2, {{0, 1}, {9, 2}},
         {1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        envelope = makeEnvelope(c.before, c.indices.sustain, c.indices.loops, c.indices.loope);
        editor.setSelectionIndex(c.selection);
        editor.deletePoint();
        EXPECT_EQ(pointsOf(envelope), c.after) << c.name;
        EXPECT_EQ(indicesOf(envelope), c.indicesAfter) << c.name;
        EXPECT_EQ(editor.getSelectionIndex(), c.selectionAfter) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, SetEnvelopePointCases)
{
    // A moved point must stay strictly between its neighbours: with neighbours at 10 and 30, x is
    // held to 11..29. Point 0 is fixed at x 0, the last point may go up to 65535, and y is held to
    // 0..256.
    struct Case
    {
        const char* name;
        int index, x, y;
        std::pair<int, int> stored;
    } cases[] = {
        {"point 0 stays at x 0", 0, 20, 50, {0, 50}},
        {"onto the next point's x", 2, 30, 50, {29, 50}},
        {"beyond the next point", 2, 90, 50, {29, 50}},
        {"onto the previous point's x", 2, 10, 50, {11, 50}},
        {"y above the top", 1, 5, 300, {5, 256}},
        {"y below 0", 1, 5, -5, {5, 0}},
        {"last point far right", 3, 70000, 1, {65535, 1}},
        {"last point behind its neighbour", 3, -40, 1, {21, 1}},
    };
    for (const Case& c : cases) {
        envelope = makeEnvelope({{0, 64}, {10, 128}, {20, 192}, {30, 32}});
        editor.setEnvelopePoint(c.index, c.x, c.y);
        const std::pair<int, int> stored(envelope.env[c.index][0], envelope.env[c.index][1]);
        EXPECT_EQ(stored, c.stored) << c.name;
    }
    // An index that names no point must not write anywhere in the record, so all of it is compared
    // and not just the points.
    const TEnvelope before = envelope;
    editor.setEnvelopePoint(-1, 5, 5);
    EXPECT_EQ(std::memcmp(&before, &envelope, sizeof envelope), 0);
}

TEST_F(EnvelopeEditorTest, ADragIsOneUndoStep)
{
    // Moves between start and end change the record at once but stay silent; the end of the drag
    // records one step and sends one notification. A single undo therefore skips the intermediate
    // position (22, 100) and returns to where the drag began.
    editor.startSelectionDragging(2);
    EXPECT_TRUE(editor.isSelectionDragging());
    EXPECT_EQ(editor.getSelectionIndex(), 2);
    editor.setEnvelopePoint(2, 22, 100);
    editor.setEnvelopePoint(2, 25, 90);
    EXPECT_TRUE(log.codes.empty());
    editor.endSelectionDragging();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(log.codes, (std::vector<int>{EditorBase::NotifyContentChanged}));
    editor.undo();
    EXPECT_EQ(pointsOf(envelope), (Points{{0, 64}, {10, 128}, {20, 192}, {30, 32}}));

    // A drag that moved nothing, and an end without a start, record nothing.
    editor.startSelectionDragging(1);
    editor.endSelectionDragging();
    editor.endSelectionDragging();
    // A negative index starts no drag. The first drag has been undone by now, so canUndo would
    // turn true if one of these calls had recorded a step.
    editor.startSelectionDragging(-1);
    EXPECT_FALSE(editor.isSelectionDragging());
    EXPECT_FALSE(editor.canUndo());
}

// --- Sustain, loop and switches ----------------------------------------------

TEST_F(EnvelopeEditorTest, SustainAndLoopSteps)
{
    // Pointers to member functions let one loop run all six steppers. Sustain moves within 0..num
    // - 1, the loop start within 0..loop end, and the loop end within loop start..num - 1, so the
    // start never passes the end. A step at its limit is ignored.
    typedef void (EnvelopeEditor::*Step)();
    struct Case
    {
        const char* name;
        Step step;
        Indices before, after;
    } cases[] = {
        {"sustain back", &EnvelopeEditor::selectPreviousSustainPoint, {2, 0, 3}, {1, 0, 3}},
        {"sustain back at 0", &EnvelopeEditor::selectPreviousSustainPoint, {0, 0, 3}, {0, 0, 3}},
        {"sustain on", &EnvelopeEditor::selectNextSustainPoint, {2, 0, 3}, {3, 0, 3}},
        {"sustain on at the last point", &EnvelopeEditor::selectNextSustainPoint, {3, 0, 3}, {3, 0, 3}},
        {"loop start back", &EnvelopeEditor::selectPreviousLoopStartPoint, {0, 2, 3}, {0, 1, 3}},
        {"loop start back at 0", &EnvelopeEditor::selectPreviousLoopStartPoint, {0, 0, 3}, {0, 0, 3}},
        {"loop start on", &EnvelopeEditor::selectNextLoopStartPoint, {0, 1, 3}, {0, 2, 3}},
        {"loop start on at the loop end", &EnvelopeEditor::selectNextLoopStartPoint, {0, 2, 2}, {0, 2, 2}},
        {"loop end back", &EnvelopeEditor::selectPreviousLoopEndPoint, {0, 1, 3}, {0, 1, 2}},
        {"loop end back at the loop start", &EnvelopeEditor::selectPreviousLoopEndPoint, {0, 2, 2}, {0, 2, 2}},
        {"loop end on", &EnvelopeEditor::selectNextLoopEndPoint, {0, 1, 2}, {0, 1, 3}},
        {"loop end on at the last point", &EnvelopeEditor::selectNextLoopEndPoint, {0, 1, 3}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        envelope = makeEnvelope({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, c.before.sustain, c.before.loops, c.before.loope);
        // The undo history grows from case to case because the editor is the same, so the
        // difference is checked: one step for a change, none at a limit.
        const int stepsBefore = steps();
        (editor.*c.step)();
        EXPECT_EQ(indicesOf(envelope), c.after) << c.name;
        EXPECT_EQ(steps() - stepsBefore, c.after == c.before ? 0 : 1) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, SwitchesSetTheirBitAndASecondSwitchIsNoStep)
{
    // The type byte holds the switches as bits: 1 for the envelope, 2 for sustain and 4 for the
    // loop. Setting a switch to the state it already has records nothing, so the five calls up to
    // the step count give four steps.
    envelope.type = 0;
    editor.enableLoop(true);
    editor.enableLoop(true);
    EXPECT_EQ(envelope.type, 4);
    EXPECT_EQ(steps(), 1);
    editor.enableSustain(true);
    editor.enableEnvelope(true);
    EXPECT_EQ(envelope.type, 7);
    EXPECT_TRUE(editor.isEnvelopeEnabled() && editor.isSustainEnabled() && editor.isLoopEnabled());
    editor.enableSustain(false);
    EXPECT_EQ(envelope.type, 5);
    EXPECT_EQ(steps(), 4);
    // Bit 8 is none of the three switches and must survive: clearing bit 1 of 0x0F leaves 0x0E.
    envelope.type = 0x0F;
    editor.enableEnvelope(false);
    EXPECT_EQ(envelope.type, 0x0E);
}

// --- Scaling -----------------------------------------------------------------

TEST_F(EnvelopeEditorTest, ScalingCases)
{
    // Results are cut to whole numbers, so x 1 at 50 % becomes 0 and shares its x with point 0.
    // Volume scales from 0 and stops at 256. Panning scales the distance from 128: 100 is 28
    // below, doubled 56 below, giving 72. At 50 % the distance of 127 is -0.5, which is cut to 0
    // and gives 128.
    struct Case
    {
        const char* name;
        bool alongX;
        int type;
        float f;
        Points before, after;
    } cases[] = {
        {"x 50 % merges neighbours", true, 0, 0.5f, {{0, 1}, {1, 2}, {2, 3}}, {{0, 1}, {0, 2}, {1, 3}}},
        {"x 200 %", true, 0, 2.0f, {{0, 1}, {7, 2}, {30, 3}}, {{0, 1}, {14, 2}, {60, 3}}},
        {"x above the field stops at 65535", true, 0, 2.0f, {{0, 1}, {30000, 2}, {40000, 3}},
         {{0, 1}, {60000, 2}, {65535, 3}}},
        {"volume 200 %", false, 0, 2.0f, {{0, 100}, {5, 192}, {9, 0}}, {{0, 200}, {5, 256}, {9, 0}}},
        {"volume 50 %", false, 0, 0.5f, {{0, 101}, {5, 256}}, {{0, 50}, {5, 128}}},
        {"panning 200 % around the centre", false, 1, 2.0f, {{0, 192}, {5, 64}, {9, 100}, {12, 129}},
         {{0, 256}, {5, 0}, {9, 72}, {12, 130}}},
        {"panning 50 %", false, 1, 0.5f, {{0, 192}, {5, 0}, {9, 127}}, {{0, 160}, {5, 64}, {9, 128}}},
        {"another kind keeps y", false, 2, 2.0f, {{0, 100}}, {{0, 100}}},
    };
    for (const Case& c : cases) {
        envelope = makeEnvelope(c.before);
        // This sets the kind of envelope the editor works on, which decides how y is scaled: 0 as
        // volume, 1 as panning, others not at all. It is separate from the type byte in the
        // record, which holds the switches.
        editor.setEnvelopeType(c.type);
        const FilterParameters p = factor(c.f);
        if (c.alongX)
            editor.tool_xScaleEnvelope(&p);
        else
            editor.tool_yScaleEnvelope(&p);
        EXPECT_EQ(pointsOf(envelope), c.after) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, ScalingWithoutParametersUsesFactorZero)
{
    editor.setEnvelopeType(0);
    // A set with no parameters has no factor to read, and the tool then takes 0, which flattens
    // the volume curve.
    const FilterParameters none(0);
    editor.tool_yScaleEnvelope(&none);
    EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    // 10 times 1e30 fits no integer, and converting such a float is undefined in C++, so the limit
    // has to be applied before the conversion. Point 0 stays at 0 because 0 times the factor is 0.
    const FilterParameters huge = factor(1e30f);
    editor.tool_xScaleEnvelope(&huge);
    EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {65535, 0}, {65535, 0}, {65535, 0}}));
}

// --- Clipboard ---------------------------------------------------------------

TEST_F(EnvelopeEditorTest, TheClipboardIsSharedByEveryEditorAndCarriesTheWholeRecord)
{
    // The speed and slot 200 lie outside the four points in use. Changing them shows that a copy
    // takes the entire record and not just what is drawn.
    envelope.speed = 9;
    envelope.env[200][0] = 0x1234;
    editor.makeCopy();

    // This local editor hides the fixture's method of the same name, which is why the method is
    // called through this below.
    EnvelopeEditor other;
    TEnvelope& target = this->other(0, makeEnvelope({{0, 1}, {2, 3}}));
    envelopes.attach(other, target);
    other.pasteCopy();
    EXPECT_EQ(std::memcmp(&target, &envelope, sizeof target), 0);
    EXPECT_FALSE(EnvelopeEditor::getClipBoard()->isEmpty());

    // One point is nothing to copy; the clipboard keeps what it had.
    TEnvelope& single = this->other(1, makeEnvelope({{0, 5}}));
    envelopes.attach(other, single);
    EXPECT_FALSE(other.canCopy());
    other.makeCopy();
    TEnvelope& again = this->other(2, makeEnvelope({}));
    envelopes.attach(other, again);
    other.pasteCopy();
    EXPECT_EQ(pointsOf(again), pointsOf(envelope));
}

TEST_F(EnvelopeEditorTest, PastingDropsASelectionBeyondTheNewPoints)
{
    // Pasting two points leaves 0 and 1 as valid indices. A selection of 1 therefore stays, while
    // 2 and 3 fall back to -1, meaning no selection.
    struct Case
    {
        int selection;
        int after;
    } cases[] = {{1, 1}, {2, -1}, {3, -1}, {-1, -1}};
    const TEnvelope twoPoints = makeEnvelope({{0, 1}, {5, 2}});
    for (const Case& c : cases) {
        envelope = makeEnvelope({{0, 64}, {10, 128}, {20, 192}, {30, 32}});
        editor.setSelectionIndex(c.selection);
        editor.pasteOther(twoPoints);
        EXPECT_EQ(editor.getSelectionIndex(), c.after) << c.selection;
    }
    // Filling the clipboard directly, without an editor, checks that pasteCopy follows the same
    // selection rule as pasteOther.
    EnvelopeEditor::getClipBoard()->makeCopy(twoPoints);
    envelope = makeEnvelope({{0, 64}, {10, 128}, {20, 192}, {30, 32}});
    editor.setSelectionIndex(3);
    editor.pasteCopy();
    EXPECT_EQ(editor.getSelectionIndex(), -1);
    // With the stale selection gone, deleting does nothing.
    editor.deletePoint();
    EXPECT_EQ(envelope.num, 2);
}

// --- Notifications -------------------------------------------------------------

TEST_F(EnvelopeEditorTest, NotificationsOfAttachEditUndoAndRedo)
{
    TEnvelope& second = other(0, makeEnvelope({{0, 1}, {1, 1}}));
    // A selection is an index into one particular envelope, so attaching another must clear it.
    // Setting the selection sends no code: the log below holds one for the attach and one for the
    // detach.
    editor.setSelectionIndex(1);
    envelopes.attach(editor, second);
    EXPECT_EQ(editor.getSelectionIndex(), -1);
    editor.detachEnvelope();
    EXPECT_EQ(log.codes, (std::vector<int>{1, 1}));
    log.codes.clear();

    envelopes.attach(editor, envelope);
    editor.addPoint();
    editor.enableEnvelope(true);   // already on: no change, no notification
    editor.undo();
    editor.redo();
    editor.redo();                 // nothing left to redo
    // The attach sends 1 and the edit sends 3. Undo and redo each send 7 followed by 3, and the
    // calls that change nothing add no code.
    EXPECT_EQ(log.codes, (std::vector<int>{1, 3, 7, 3, 7, 3}));
}

TEST_F(EnvelopeEditorTest, WithoutAnEnvelopeNothingHappens)
{
    // Every editing call has to cope with having no envelope attached. The queries then answer
    // with fixed values: an extent of -1 and a sustain index of 0.
    EnvelopeEditor empty;
    NotificationLog quiet;
    empty.addNotificationListener(&quiet);
    empty.addPoint();
    empty.deletePoint();
    empty.enableLoop(true);
    empty.selectNextSustainPoint();
    empty.pasteCopy();
    empty.undo();
    empty.redo();
    const FilterParameters p = factor(2.0f);
    empty.tool_xScaleEnvelope(&p);
    EXPECT_TRUE(quiet.codes.empty());
    EXPECT_TRUE(empty.isEmptyEnvelope());
    EXPECT_FALSE(empty.canCopy() || empty.canUndo() || empty.canRedo());
    EXPECT_EQ(empty.getHorizontalExtent(), -1);
    EXPECT_EQ(empty.getSustainPtIndex(), 0);
    // quiet is declared after empty and so is destroyed first. An editor notifies its listeners
    // when it is destroyed, so without this removal it would call a log that no longer exists.
    empty.removeNotificationListener(&quiet);
}

TEST_F(EnvelopeEditorTest, HorizontalExtentIsTheLargestX)
{
    EXPECT_EQ(editor.getHorizontalExtent(), 30);
    // The x values are out of order here on purpose: the answer is the maximum, 50, and not the x
    // of the last point, 40.
    envelope = makeEnvelope({{0, 0}, {50, 0}, {40, 0}});
    EXPECT_EQ(editor.getHorizontalExtent(), 50);
    // The old x values are still in the slots, but with num at 0 none of them counts and the
    // extent is -1.
    envelope.num = 0;
    EXPECT_EQ(editor.getHorizontalExtent(), -1);
    EXPECT_TRUE(editor.isEmptyEnvelope());
}

// --- Undo ----------------------------------------------------------------------

TEST_F(EnvelopeEditorTest, EveryOperationUndoesAndRedoesByteForByte)
{
    // std::function is used because some of the operations capture the parameters or the record to
    // paste.
    struct Case
    {
        const char* name;
        std::function<void(EnvelopeEditor&)> run;
    };
    const FilterParameters twice = factor(2.0f), half = factor(0.5f);
    const TEnvelope other = makeEnvelope({{0, 9}, {3, 8}, {7, 7}}, 2, 0, 1, 3);
    // Each operation must really change the starting record set up below. Sustain 1, loop start 1
    // and loop end 2 among four points can all move both ways, and type 7 gives each switch
    // something to turn off.
    const Case cases[] = {
        {"add",
         [](EnvelopeEditor& e) {
             e.setSelectionIndex(1);
             e.addPoint();
         }},
        {"append", [](EnvelopeEditor& e) { e.addPoint(); }},
        {"delete",
         [](EnvelopeEditor& e) {
             e.setSelectionIndex(2);
             e.deletePoint();
         }},
        {"drag",
         [](EnvelopeEditor& e) {
             e.startSelectionDragging(1);
             e.setEnvelopePoint(1, 15, 3);
             e.endSelectionDragging();
         }},
        {"sustain back", [](EnvelopeEditor& e) { e.selectPreviousSustainPoint(); }},
        {"sustain on", [](EnvelopeEditor& e) { e.selectNextSustainPoint(); }},
        {"loop start back", [](EnvelopeEditor& e) { e.selectPreviousLoopStartPoint(); }},
        {"loop start on", [](EnvelopeEditor& e) { e.selectNextLoopStartPoint(); }},
        {"loop end back", [](EnvelopeEditor& e) { e.selectPreviousLoopEndPoint(); }},
        {"loop end on", [](EnvelopeEditor& e) { e.selectNextLoopEndPoint(); }},
        {"envelope off", [](EnvelopeEditor& e) { e.enableEnvelope(false); }},
        {"sustain off", [](EnvelopeEditor& e) { e.enableSustain(false); }},
        {"loop off", [](EnvelopeEditor& e) { e.enableLoop(false); }},
        {"x scale", [&](EnvelopeEditor& e) { e.tool_xScaleEnvelope(&twice); }},
        {"y scale", [&](EnvelopeEditor& e) { e.tool_yScaleEnvelope(&half); }},
        {"paste other", [&](EnvelopeEditor& e) { e.pasteOther(other); }},
        {"paste copy",
         [&](EnvelopeEditor& e) {
             EnvelopeEditor::getClipBoard()->makeCopy(other);
             e.pasteCopy();
         }},
    };
    for (const Case& c : cases) {
        // A new editor per case starts with an empty history, so a single undo must use it up and
        // canUndo must then be false.
        EnvelopeEditor fresh;
        TEnvelope& e = envelopes[1];
        e = makeEnvelope({{0, 64}, {10, 128}, {20, 192}, {30, 32}}, 1, 1, 2, 7);
        // Slots behind the points and the speed byte hold values of their own.
        for (int i = 4; i < 256; i++)
            e.env[i][0] = e.env[i][1] = static_cast<zp_uword>(0xA000 + i);
        e.speed = 5;
        e.sustainEnd = 0x33;
        envelopes.attach(fresh, e);
        const std::string before = undoFields(e);
        const TEnvelope original = e;

        c.run(fresh);
        const std::string after = undoFields(e);
        // An operation without effect would make the undo check pass without testing anything, so
        // the case stops here if the fields are unchanged.
        ASSERT_NE(after, before) << c.name;
        ASSERT_TRUE(fresh.canUndo()) << c.name;

        fresh.undo();
        EXPECT_EQ(undoFields(e), before) << c.name;
        // The speed set to 5 above is not brought back; after the edit and its undo it reads 0.
        EXPECT_EQ(e.speed, 0) << c.name;
        // sustainEnd is not among the fields a step restores. The two pastes replace the whole
        // record, so the pasted value remains after undo; the other operations never touch the
        // byte and it keeps 0x33.
        EXPECT_EQ(e.sustainEnd, c.name == std::string("paste other") || c.name == std::string("paste copy")
                                    ? other.sustainEnd
                                    : original.sustainEnd)
            << c.name;
        EXPECT_FALSE(fresh.canUndo()) << c.name;
        EXPECT_TRUE(fresh.canRedo()) << c.name;

        fresh.redo();
        EXPECT_EQ(undoFields(e), after) << c.name;
        EXPECT_FALSE(fresh.canRedo()) << c.name;
        // A redo with nothing left must leave the record alone.
        fresh.redo();
        EXPECT_EQ(undoFields(e), after) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, ThirtyOneOfThirtyTwoChangesUndo)
{
    // Holds the state before the first drag and after each one, so states[k] is the record after k
    // changes, 33 entries in all.
    std::vector<std::string> states{undoFields(envelope)};
    for (int i = 0; i < 32; i++) {
        editor.startSelectionDragging(3);
        // x runs from 31 to 62 and y from 11 to 42, so each drag differs from the last position
        // and records a step; a drag without movement would not.
        editor.setEnvelopePoint(3, 31 + i, 11 + i);
        editor.endSelectionDragging();
        states.push_back(undoFields(envelope));
    }
    int undone = 0;
    while (editor.canUndo()) {
        editor.undo();
        undone++;
        // Stops the loop if canUndo never turns false.
        ASSERT_LE(undone, 32);
        EXPECT_EQ(undoFields(envelope), states[32 - undone]) << undone;
    }
    // The oldest step has been dropped, so undoing ends at states[1], the record after the first
    // drag, and not at the original.
    EXPECT_EQ(undone, 31);
    while (editor.canRedo())
        editor.redo();
    EXPECT_EQ(undoFields(envelope), states[32]);
}

TEST_F(EnvelopeEditorTest, AnEditAfterUndoDropsTheRedoBranch)
{
    editor.addPoint();
    editor.addPoint();
    editor.undo();
    // Five points are left after the undo. This edit takes the place of the undone second add, so
    // the next undo gives back the loop switch with num still 5, and the one after that removes
    // the first added point.
    editor.enableLoop(false);
    EXPECT_FALSE(editor.canRedo());
    editor.undo();
    EXPECT_EQ(envelope.num, 5);
    editor.undo();
    EXPECT_EQ(envelope.num, 4);
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(EnvelopeEditorTest, EachEnvelopeKeepsItsStepsThroughTheHistory)
{
    TEnvelope& b = other(0, makeEnvelope({{0, 1}, {5, 2}}));
    editor.addPoint();
    editor.addPoint();
    envelopes.attach(editor, b);
    // Histories belong to envelopes: b has none yet, although the same editor has just recorded
    // two steps for the other record.
    EXPECT_FALSE(editor.canUndo());
    editor.enableLoop(true);
    envelopes.attach(editor, envelope);
    ASSERT_TRUE(editor.canUndo());
    editor.undo();
    editor.undo();
    EXPECT_EQ(envelope.num, 4);
    envelopes.attach(editor, b);
    editor.undo();
    EXPECT_EQ(b.type, 0);

    // Eight other envelopes later A's steps are gone.
    TEnvelope* others[8];
    envelopes.attach(editor, envelope);
    // Leaves the first envelope with a step to undo and another to redo, so the checks below show
    // that both directions are lost.
    editor.redo();
    EXPECT_EQ(envelope.num, 5);
    for (int i = 0; i < 8; i++) {
        // Counting from 1 starts at slot 2 and keeps clear of b in slot 1. Each of the eight gets
        // an edit, so each has a history of its own.
        others[i] = &other(1 + i, makeEnvelope({{0, 1}, {5, 2}}));
        envelopes.attach(editor, *others[i]);
        editor.addPoint();
    }
    envelopes.attach(editor, envelope);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
    // The others still have theirs.
    envelopes.attach(editor, *others[7]);
    EXPECT_TRUE(editor.canUndo());
}

TEST_F(EnvelopeEditorTest, ADetachGivesTheEnvelopeAFreshStack)
{
    editor.addPoint();
    // Attaching another envelope keeps the history of the one left behind, but an explicit detach
    // discards it, even when the same record is attached again.
    editor.detachEnvelope();
    EXPECT_FALSE(editor.canUndo());
    envelopes.attach(editor, envelope);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.canRedo());
}

TEST_F(EnvelopeEditorTest, ResetForgetsEveryStep)
{
    TEnvelope& b = other(0, makeEnvelope({{0, 1}, {5, 2}}));
    editor.addPoint();
    envelopes.attach(editor, b);
    editor.addPoint();
    editor.setSelectionIndex(1);
    // Reset clears the history of all envelopes, not just the attached one, which the later attach
    // to the first confirms. The attached envelope and the selection stay.
    editor.reset();
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getEnvelope(), &b);
    EXPECT_EQ(editor.getSelectionIndex(), 1);
    envelopes.attach(editor, envelope);
    EXPECT_FALSE(editor.canUndo());
}

// Dragging the middle one of points that share an x (a scale below 100 %
// leaves them so) keeps it on that x: an x below the previous point's makes
// the player read the envelope past its end.
TEST_F(EnvelopeEditorTest, DraggingAmongPointsOfOneXKeepsXFromRunningBackwards)
{
    // Halving turns x 10, 10 and 11 into 5, so points 1 to 3 share one x.
    const FilterParameters half = factor(0.5f);
    envelope = makeEnvelope({{0, 64}, {10, 128}, {10, 192}, {11, 32}, {40, 0}});
    editor.tool_xScaleEnvelope(&half);
    const TEnvelope scaled = envelope;
    ASSERT_EQ(pointsOf(scaled), (Points{{0, 64}, {5, 128}, {5, 192}, {5, 32}, {20, 0}}));
    // Point 2 has neighbours at 5 on both sides, so the usual range of 6..4 is empty and x stays 5
    // wherever it is dragged. Point 1 lies between 0 and 5 and is held to 1..4; point 3 lies
    // between 5 and 20 and is held to 6..19.
    struct Case
    {
        int index, x;
        int expected;
    } cases[] = {{2, 0, 5}, {2, 100, 5}, {2, 5, 5}, {1, 3, 3}, {1, 9, 4}, {3, 5, 6}, {3, 30, 19}};
    for (const Case& c : cases) {
        envelope = scaled;
        editor.startSelectionDragging(c.index);
        editor.setEnvelopePoint(c.index, c.x, 100);
        editor.endSelectionDragging();
        EXPECT_EQ(envelope.env[c.index][0], c.expected) << c.index << " to " << c.x;
        for (int i = 1; i < envelope.num; i++)
            EXPECT_LE(envelope.env[i - 1][0], envelope.env[i][0]) << c.index << " to " << c.x;
    }
}

// An envelope of more points than the editor makes (the IT reader keeps up
// to 25): an edit and its undo keep every point.
TEST_F(EnvelopeEditorTest, UndoKeepsEveryPointOfALongEnvelope)
{
    Points many;
    // The remainder by 257 keeps y within 0..256, while 37 spreads the heights so that a misplaced
    // point shows up.
    for (int i = 0; i < 25; i++)
        many.push_back({i * 4, (i * 37) % 257});
    envelope = makeEnvelope(many, 3, 5, 20, 7);
    // undoFields covers the first 12 slots, so the bytes of all 25 points are added to check the
    // part beyond them.
    const std::string before = undoFields(envelope) + std::string(reinterpret_cast<const char*>(envelope.env), 25 * 4);
    editor.setSelectionIndex(7);
    editor.deletePoint();
    ASSERT_EQ(envelope.num, 24);
    editor.undo();
    EXPECT_EQ(pointsOf(envelope), many);
    EXPECT_EQ(undoFields(envelope) + std::string(reinterpret_cast<const char*>(envelope.env), 25 * 4), before);
    editor.redo();
    EXPECT_EQ(envelope.num, 24);
    // Deleting point 7 moves the later ones down a slot, so the former last point with x 96 must
    // be in slot 23 after the redo as well. A redo that handled just the first 12 slots would fail
    // here.
    EXPECT_EQ(envelope.env[23][0], 24 * 4);
}

// Random chains of every edit, undo and redo over envelopes of the module,
// short and long: x never runs backwards, and undo and redo give back the
// points in use and the shape values exactly.
TEST_F(EnvelopeEditorTest, RandomEditsKeepXInOrderAndUndoExactly)
{
    // The fixed seed makes a failing chain come back on the next run of the same build.
    std::mt19937 rng(37);
    // Gives 0 to n - 1. n must be above 0, since it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto randomEnvelope = [&]() {
        Points p;
        int x = 0;
        // About a third of the envelopes get 13 to 25 points, more than the editor itself adds up
        // to; the rest get 2 to 12.
        const int n = pick(3) == 0 ? 13 + pick(13) : 2 + pick(11);
        for (int i = 0; i < n; i++) {
            p.push_back({x, pick(257)});
            // About a third of the gaps are 0, which creates neighbours on the same x, the hard
            // case for keeping the order.
            x += pick(3) == 0 ? 0 : 1 + pick(30);
        }
        // The indices name existing points, but the loop start may well lie behind the loop end,
        // so the edits also run on such records.
        return makeEnvelope(p, pick(n), pick(n), pick(n), pick(8));
    };
    // What an undo step holds: the shape values and every point in use.
    auto state = [](const TEnvelope& e) {
        // The length follows num, unlike the fixed 12 slots of undoFields: long envelopes are
        // covered in full and unused slots are ignored.
        std::string s(reinterpret_cast<const char*>(e.env), static_cast<size_t>(e.num) * 4);
        for (zp_ubyte b : {e.num, e.sustain, e.loops, e.loope, e.type})
            s += static_cast<char>(b);
        return s;
    };
    for (int run = 0; run < 300; run++) {
        for (int i = 0; i < 3; i++)
            envelopes[i] = randomEnvelope();
        envelopes.attach(editor, envelopes[pick(3)]);
        std::string trail;
        for (int step = 0; step < 20; step++) {
            TEnvelope& e = *editor.getEnvelope();
            const std::string before = state(e);
            const int what = pick(16);
            // Factors run from 0.1 to 3.0, so scaling both merges points and pushes values past
            // their limits.
            const FilterParameters scale = factor(0.1f + pick(30) / 10.0f);
            switch (what) {
            // pick(num + 1) - 1 gives -1 to num - 1, so adding and deleting also run without a
            // selection.
            case 0: editor.setSelectionIndex(pick(e.num + 1) - 1); editor.addPoint(); trail += "add, "; break;
            case 1: editor.setSelectionIndex(pick(e.num + 1) - 1); editor.deletePoint(); trail += "delete, "; break;
            case 2:
            case 3: {
                // Records start with at least two points and deleting stops at two, so pick never
                // gets 0 here.
                const int index = pick(e.num);
                editor.startSelectionDragging(index);
                // Three moves form one drag and must undo as one step. Each shifts x by -30 to 30
                // and picks y from -20 to 279, so the limits of both axes are hit.
                for (int k = 0; k < 3; k++)
                    editor.setEnvelopePoint(index, e.env[index][0] + pick(61) - 30, pick(300) - 20);
                editor.endSelectionDragging();
                trail += "drag " + std::to_string(index) + ", ";
                break;
            }
            case 4: {
                void (EnvelopeEditor::*const steps[])() = {
                    &EnvelopeEditor::selectNextSustainPoint,      &EnvelopeEditor::selectPreviousSustainPoint,
                    &EnvelopeEditor::selectNextLoopStartPoint,    &EnvelopeEditor::selectPreviousLoopStartPoint,
                    &EnvelopeEditor::selectNextLoopEndPoint,      &EnvelopeEditor::selectPreviousLoopEndPoint};
                (editor.*steps[pick(6)])();
                trail += "sustain or loop step, ";
                break;
            }
            case 5: editor.enableLoop(pick(2) == 0); trail += "loop switch, "; break;
            case 6: editor.enableSustain(pick(2) == 0); trail += "sustain switch, "; break;
            case 7: editor.tool_xScaleEnvelope(&scale); trail += "x scale, "; break;
            case 8: editor.setEnvelopeType(pick(2)); editor.tool_yScaleEnvelope(&scale); trail += "y scale, "; break;
            case 9: editor.makeCopy(); editor.pasteCopy(); trail += "copy and paste, "; break;
            case 10: editor.pasteOther(envelopes[pick(3)]); trail += "paste other, "; break;
            case 11: editor.enableEnvelope(pick(2) == 0); trail += "on switch, "; break;
            case 12: editor.undo(); trail += "undo, "; break;
            case 13: editor.redo(); trail += "redo, "; break;
            default: envelopes.attach(editor, envelopes[pick(3)]); trail += "switch, "; break;
            }
            // Read again because the switch above may have attached another envelope, in which
            // case e refers to the previous one.
            const TEnvelope& now = *editor.getEnvelope();
            for (int i = 1; i < now.num; i++)
                ASSERT_LE(now.env[i - 1][0], now.env[i][0]) << "run " << run << ": " << trail;
            // Below 12 are the edits; undo, redo and attach have no step of their own to take
            // back. An edit that changed nothing recorded no step either, and undoing would then
            // remove an older one. The redo afterwards lets the chain go on from the edited
            // record.
            if (what < 12 && state(now) != before) {
                const std::string after = state(now);
                editor.undo();
                ASSERT_EQ(state(*editor.getEnvelope()), before) << "run " << run << ": " << trail << "undone";
                editor.redo();
                ASSERT_EQ(state(*editor.getEnvelope()), after) << "run " << run << ": " << trail << "redone";
            }
        }
    }
}

TEST(EnvelopeEditorLifetime, TheBaseTellsListenersItGoes)
{
    // Declared outside the inner block so that it still exists when the editor ends and sends its
    // last code. The single entry shows that adding a listener sends nothing by itself.
    NotificationLog log;
    {
        EnvelopeEditor editor;
        editor.addNotificationListener(&log);
    }
    EXPECT_EQ(log.codes, (std::vector<int>{EditorBase::NotifyEditorDestroyed}));
}

} // namespace
