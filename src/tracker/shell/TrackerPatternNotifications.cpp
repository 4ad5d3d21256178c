// What the pattern grid asks when its cursor leaves the pattern, and what it
// tells when the cursor moved: the cursor steps on into the neighbouring
// order-list position, wraps inside the pattern or stops at its edge, and
// the player follows the cursor while the song is followed.

#include "shell/Tracker.h"

#include "controls/KwListBox.h"
#include "core/KwAssert.h"
#include "core/KwScreen.h"
#include "document/ModuleEditor.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"

namespace {

// The remainder of signed division made non-negative: 0 .. divisor - 1.
kw_int32 wrapRow(kw_int32 value, kw_int32 divisor)
{
    if (divisor <= 0)
        return 0;
    const kw_int32 r = value % divisor;
    return r < 0 ? r + divisor : r;
}

} // namespace

void Tracker::updateSongRow(bool checkFollow)
{
    if (patternEditorControl == nullptr)
        return;
    if (checkFollow && (playerController->getNextOrderToPlay() != -1 ||
                        playerController->getNextPatternToPlay() != -1 || !followSong))
        return;
    playerController->setPatternPos(getOrderListBoxIndex(), getPatternEditor()->getCursor().row);
}

kw_int32 Tracker::handlePatternEditorNotification(KwObject* sender, KwEvent* event)
{
    if (patternEditorControl == nullptr || sender != static_cast<KwControl*>(patternEditorControl))
        return 0;
    PatternEditorControl* grid = patternEditorControl;
    PatternEditor* editor = grid->getPatternEditor();
    const kw_int32 code = event->getInt();
    const kw_int32 rows = editor->getNumRows();
    const kw_int32 row = editor->getCursor().row;
    const bool playing = playerController->isPlaying();
    const bool songPlaying = playing && !playerController->isPlayingRowOnly();
    const bool playingPattern = playerController->isPlayingPattern();
    const bool wrap = grid->wrapAround;
    const kw_int32 order = getOrderListBoxIndex();
    const kw_int32 lastOrder = listBoxOrders->getNumItems() - 1;

    // Steps with the screen's updates held, so that the change shows once.
    auto step = [this](bool forward, bool wrapAround) {
        screen->pauseUpdate(true);
        if (forward)
            selectNextOrder(wrapAround);
        else
            selectPreviousOrder(wrapAround);
        screen->pauseUpdate(false);
    };

    kw_int32 newRow = row;
    switch (code) {
    case PatternEditorControl::NotifyRefreshDisplays:
        updatePatternLength(true);
        updatePatternAddAndOctave(true);
        return 0;

    case PatternEditorControl::NotifyAboveFirstRow:
    case PatternEditorControl::NotifyBelowLastRow: {
        const bool up = code == PatternEditorControl::NotifyAboveFirstRow;
        if (up)
            KW_ASSERT(row < 0 && "row < 0");
        else
            KW_ASSERT(row > 0 && "row > 0");
        // A pattern that is not the one at the selected position is never
        // at the edge.
        const bool atEdge = isEditingCurrentOrderlistPattern() && (up ? order == 0 : order == lastOrder);
        // A single row played from a pattern steps like the song.
        const bool rowPlaying = playerLogic->isRowPlaying();
        const bool steps = !atEdge && ((songPlaying && !playingPattern) || (playing && playingPattern && rowPlaying) ||
                                       (!songPlaying && !wrap));
        if (steps)
            step(!up, false);
        const kw_int32 rowsNow = editor->getNumRows();
        if (atEdge && !wrap)
            newRow = up ? 0 : rows - 1;
        else
            newRow = up ? wrapRow(rowsNow + row, rowsNow) : wrapRow(row - rows, rowsNow);
        break;
    }

    case PatternEditorControl::NotifyPageAboveFirstRow:
    case PatternEditorControl::NotifyPageBelowLastRow: {
        const bool up = code == PatternEditorControl::NotifyPageAboveFirstRow;
        if (up)
            KW_ASSERT(row < 0 && "row < 0");
        else
            KW_ASSERT(row > 0 && "row > 0");
        if (!playing)
            return 0;
        if (!(playingPattern && !playerController->isPlayingRowOnly()))
            step(!up, true);
        const kw_int32 rowsNow = editor->getNumRows();
        newRow = up ? wrapRow(rowsNow + row, rowsNow) : wrapRow(row - rows, rowsNow);
        break;
    }

    case PatternEditorControl::NotifyAdvancedPastEnd:
        if (wrap) {
            KW_ASSERT(row > 0 && "row > 0");
            newRow = wrapRow(row - rows, rows);
        } else if (order == lastOrder) {
            newRow = rows - 1;
        } else {
            step(true, true);
            newRow = wrapRow(row - rows, editor->getNumRows());
        }
        break;

    case PatternEditorControl::NotifyCursorJumped:
        if (shouldFollowSong() && isEditingCurrentOrderlistPattern())
            updateSongRow(true);
        return 0;

    default: return 0;
    }

    grid->setRow(newRow, false);
    updateSongLength(true);
    updatePatternIndex(true);
    updatePatternLength(true);
    updateSongRow(true);
    return 1;
}
