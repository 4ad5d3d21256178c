# program: zarvotracker
# Editing a corpus song's first pattern by keyboard, then saving it: Space
# focuses the grid, notes are typed, Shift+Down selects, Alt+F2 transposes the
# block, Ctrl+Z undoes it, another note follows and Ctrl+S saves. libopenmpt
# (tools/xmref) reads the saved file: exactly the typed cells changed, the rest
# as loaded.
import os
import shutil
import subprocess

from zte2e import Skip, check, wait_for

GRID = 10000
SONG = "dodgindiamond2__bgm1.xm"
# The lower note row of the keyboard at the default octave: Z is C-4, which
# libopenmpt numbers 61 (its C-0 is 1 and it counts XM notes from C-1).
C4, CS4, D4, DS4 = 61, 62, 63, 64


def corpus_copy(s):
    for folder in (os.path.join(os.path.expanduser("~"), ".cache", "zarvotracker-corpus", "xm"),
                   os.path.join(s.source_dir, "..", "shared", "corpus", "xm")):
        path = os.path.join(folder, SONG)
        if os.path.exists(path):
            copy = os.path.join(s.dir, "song.xm")
            shutil.copyfile(path, copy)
            return copy
    corpus = os.path.join(s.source_dir, "..", "shared", "corpus", "corpus.sh")
    if os.path.exists(corpus):
        r = subprocess.run(["bash", corpus, "list", "xm"], capture_output=True, text=True, timeout=120)
        for path in r.stdout.split():
            if os.path.basename(path) == SONG:
                copy = os.path.join(s.dir, "song.xm")
                shutil.copyfile(path, copy)
                return copy
    raise Skip("the corpus song %s is unavailable" % SONG)


def xmref(s, path):
    """(cells, effects): {(pattern, row, channel): (note, instrument)} and the
    effect lines by cell, as libopenmpt reads the file."""
    tool = os.path.join(s.bin_dir, "xmref")
    if not os.path.exists(tool):
        raise Skip("xmref (libopenmpt) is not built")
    r = subprocess.run([tool, path], capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, "xmref cannot read %s: %s" % (path, r.stderr[-500:]))
    cells, effects, head = {}, {}, []
    for line in r.stdout.splitlines():
        f = line.split()
        if f[0] == "cell":
            cells[tuple(map(int, f[1:4]))] = (int(f[4]), int(f[5]))
        elif f[0] == "fx":
            effects[tuple(map(int, f[1:4]))] = tuple(f[4:])
        else:
            head.append(line)
    return head, cells, effects


def expect_saved(s, path, original, typed, what):
    """The saved file holds `typed` ({(row, channel): (note, instrument)} of
    pattern 0) and otherwise the original's cells and effects."""
    head, cells, effects = xmref(s, path)
    check(head == original[0], "%s: the song's orders or pattern sizes changed" % what)
    want = dict(original[1])
    for (row, channel), cell in typed.items():
        want[(0, row, channel)] = cell
    for key in sorted(set(want) | set(cells)):
        check(cells.get(key) == want.get(key),
              "%s: cell %s is %s, expected %s" % (what, key, cells.get(key), want.get(key)))
    check(effects == original[2], "%s: the volume and effect columns changed" % what)


def wait_saved(s, path, before, what):
    wait_for(lambda: os.path.getmtime(path) != before or None, 10, what)


def holding(s, modifiers, keys, until):
    """Presses `keys` with the modifiers held down until `until()` has
    seen their effect, as a hand holds Shift while tapping Down: the
    program reads the modifiers' state when it handles a key, which may be
    after a quick chord's release."""
    for m in modifiers:
        s.key_down(m)
    try:
        s.key(*keys)
        return until()
    finally:
        for m in reversed(modifiers):
            s.key_up(m)


def edit_session(s, song, original, settings, steps):
    s.write_settings(settings)
    _, places = s.headless_frame([GRID], song=song)
    gx, gy, gw, gh, _ = places[GRID]
    s.start(song)
    s.wait_title("ZarvoTracker - song.xm", 20)
    # The Return after the named file plays the song; with follow-song off
    # the cursor stays on row 0 of order 0 until Escape stops it.
    s.key("Escape")

    def grid(label):
        return s.settled_screenshot(label).region(gx, gy, gw, gh)

    steps(s, grid)


def own_mode(s, grid):
    loaded = grid("own-loaded")
    s.key("space")
    check(grid("own-focused") != loaded, "Space did not focus the grid")
    s.key("z", "s", "x")                    # C-4, C#4, D-4 into rows 0 to 2
    s.wait_title("ZarvoTracker - song.xm (modified)")
    typed = grid("own-typed")
    s.key("Up", "Up", "Up")
    selected = holding(s, ["shift"], ["Down", "Down", "Down"],
                       lambda: wait_for(lambda: (lambda g: g if g != typed else None)(grid("own-selected")), 10,
                                        "Shift+Down to select"))
    holding(s, ["alt"], ["F2"],             # the block a semitone up
            lambda: wait_for(lambda: grid("own-transposed") != selected, 10, "Alt+F2 to transpose the block"))
    holding(s, ["ctrl"], ["z"],
            lambda: wait_for(lambda: grid("own-undone") == selected, 10, "Ctrl+Z to undo the transpose"))
    s.key("d")                              # D#4 where the cursor stands
    grid("own-more")
    path = os.path.join(s.dir, "song.xm")
    before = os.path.getmtime(path)
    holding(s, ["ctrl"], ["s"], lambda: wait_saved(s, path, before, "Ctrl+S to save the song"))
    s.wait_title("ZarvoTracker - song.xm")
    grid("own-saved")


def run(s):
    song = corpus_copy(s)
    original = xmref(s, song)

    edit_session(s, song, original, {"EDITMODE": 0, "FOLLOWSONG": 0}, own_mode)
    s.close_window()
    check(s.wait_exit() == 0, "exit code after the own mode")
    expect_saved(s, song, original, {(0, 0): (C4, 1), (1, 0): (CS4, 1), (2, 0): (D4, 1), (3, 0): (DS4, 1)},
                 "own mode")

