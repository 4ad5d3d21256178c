# program: zarvotracker
# The song of zarvotracker_pattern_edit.py, whose steps it borrows, edited in
# the Fasttracker II layout: Space switches recording on, notes go into the
# second channel, Alt+Down selects, Alt+F2 transposes the
# block, Alt+Ctrl+Z undoes it, another note follows and Ctrl+Shift+S saves;
# libopenmpt reads exactly the typed cells changed.
import importlib.util
import os

from zte2e import check, wait_for

_spec = importlib.util.spec_from_file_location(
    "pattern_edit", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios",
                                 "zarvotracker_pattern_edit.py"))
pe = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pe)

BUTTON_STOP = "3004/544"


def ft2_mode(s, grid):
    loaded = grid("ft2-loaded")
    s.key("space")
    check(grid("ft2-recording") != loaded, "Space did not switch recording on")
    s.key(*(["Right"] * 8))                 # the second channel's note
    s.key("z", "s", "x")
    s.wait_title("ZarvoTracker - song.xm (modified)")
    typed = grid("ft2-typed")
    s.key("Up", "Up", "Up")
    selected = pe.holding(s, ["alt"], ["Down", "Down", "Down"],
                          lambda: wait_for(lambda: (lambda g: g if g != typed else None)(grid("ft2-selected")), 10,
                                           "Alt+Down to select"))
    pe.holding(s, ["alt"], ["F2"],
               lambda: wait_for(lambda: grid("ft2-transposed") != selected, 10, "Alt+F2 to transpose the block"))
    pe.holding(s, ["ctrl", "alt"], ["z"],
               lambda: wait_for(lambda: grid("ft2-undone") == selected, 10, "Alt+Ctrl+Z to undo the transpose"))
    s.key("d")
    grid("ft2-more")
    path = os.path.join(s.dir, "song.xm")
    before = os.path.getmtime(path)
    pe.holding(s, ["ctrl", "shift"], ["s"], lambda: pe.wait_saved(s, path, before, "Ctrl+Shift+S to save the song"))
    s.wait_title("ZarvoTracker - song.xm")
    grid("ft2-saved")


def run(s):
    song = pe.corpus_copy(s)
    original = pe.xmref(s, song)
    s.write_settings({"EDITMODE": 1, "FOLLOWSONG": 0})
    _, places = s.headless_frame([pe.GRID, BUTTON_STOP], song=song)
    gx, gy, gw, gh, _ = places[pe.GRID]
    s.start(song)
    s.wait_title("ZarvoTracker - song.xm", 20)
    # The Return after the named file plays the song; Escape would ask to
    # quit in this layout, so the Stop button stops it.
    s.click(*s.control_centre(places, BUTTON_STOP))
    s.move(319, 0)
    ft2_mode(s, lambda label: s.settled_screenshot(label).region(gx, gy, gw, gh))
    s.close_window()
    check(s.wait_exit() == 0, "exit code after the Fasttracker II mode")
    pe.expect_saved(s, song, original,
                    {(0, 1): (pe.C4, 1), (1, 1): (pe.CS4, 1), (2, 1): (pe.D4, 1), (3, 1): (pe.DS4, 1)},
                    "Fasttracker II mode")
