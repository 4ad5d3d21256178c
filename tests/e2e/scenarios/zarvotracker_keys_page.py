# program: zarvotracker
# Five keys of docs/keys.md, drawn once at random from the page, do what the
# page says in the running program. Own layout: Shift+F11 plays the pattern
# from halfway down (the first sound lasts exactly the rows from there to a
# key-off), Down moves the cursor a row (a note typed after three lands on
# row 3). Fasttracker II layout: Keypad 0 opens the instrument chooser and a
# second keypad digit completes it, Shift+Insert inserts a row, Ctrl+Alt+X
# cuts the selection; the saved songs hold exactly those changes. The file
# panels: in the Save panel a name typed after a click into its field is
# not saved by the Return that ends the editing, only by the next one.
import importlib.util
import math
import os
import re
import struct

from zte2e import FILE_PANEL, check, wait_for, write_small_xm

_spec = importlib.util.spec_from_file_location(
    "pattern_edit", os.path.join(os.path.dirname(os.path.abspath(__file__)), "zarvotracker_pattern_edit.py"))
pe = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pe)

BUTTON_STOP = "3004/544"
# The centre of a file panel's name field.
NAME_FIELD = (160, 194)
OWN = "## The program's own layout"
FT2 = "## The Fasttracker II layout"
# 125 BPM at speed 6: a row is 6 ticks of 20 ms, in frames of 44100 Hz.
ROW_FRAMES = 6 * 882
# The square's loudness in 10 ms blocks of the disk driver's 16-bit stereo.
BLOCK_BYTES = 441 * 4


def page_says(s, layout, section, key, words):
    """The page's line for `key` under `layout` / `section` holds `words`."""
    text = open(os.path.join(s.source_dir, "docs", "keys.md")).read()
    part = text[text.index(layout):]
    part = part[part.index("### " + section):]
    part = part[:part.index("\n#", 1)]
    for line in part.splitlines():
        if re.search(r"(^\| |, )``?\s?%s\s?``?( |,)" % re.escape(key), line):
            check(words in line, "docs/keys.md on %s: %r" % (key, line))
            return
    raise AssertionError("docs/keys.md has no line for %s under %s, %s" % (key, layout, section))


def halfway_song(path):
    """write_small_xm's song with one 64-row pattern: C-4 on every row of
    channel 1 up to row 47, a key-off on row 48, silence after; the first
    sound heard lasts (48 - start row) rows."""
    write_small_xm(path, rows=64)
    data = open(path, "rb").read()
    at = 60 + 276
    size = struct.unpack_from("<H", data, at + 7)[0]
    cells = bytearray()
    for row in range(64):
        for ch in range(4):
            if ch == 0 and row < 48:
                cells += bytes([0x83, 49, 1])
            elif ch == 0 and row == 48:
                cells += bytes([0x81, 97])
            else:
                cells += b"\x80"
    data = data[:at] + struct.pack("<IBHH", 9, 0, 64, len(cells)) + cells + data[at + 9 + size:]
    with open(path, "wb") as f:
        f.write(data)


def first_sound_frames(s, since):
    """Frames of the first sound in the disk audio after byte `since`, once
    it has ended."""
    def measure():
        with open(s.audio_file, "rb") as f:
            f.seek(since & ~3)
            data = f.read()
        start = None
        for block in range(len(data) // BLOCK_BYTES):
            n = BLOCK_BYTES // 2
            samples = struct.unpack_from("<%dh" % n, data, block * BLOCK_BYTES)
            loud = math.sqrt(sum(v * v for v in samples) / n) / 32768.0 > 0.01
            if loud and start is None:
                start = block
            elif not loud and start is not None:
                return (block - start) * 441
        return None
    return wait_for(measure, 30, "the first sound after the key to end")


def own_layout(s):
    page_says(s, OWN, "Everywhere", "Shift+F11", "Play the current pattern from halfway down")
    page_says(s, OWN, "In the pattern grid", "Down", "Cursor down a row")
    song = os.path.join(s.dir, "song.xm")
    halfway_song(song)
    original = pe.xmref(s, song)
    s.write_settings({"EDITMODE": 0, "FOLLOWSONG": 0, "MIXERFREQ": 44100})
    s.start(song)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")
    wait_for(lambda: s.audio_rms(BLOCK_BYTES * 5) < 0.001, 10, "silence after Escape")

    since = s.audio_bytes()
    s.key("shift+F11")
    frames = first_sound_frames(s, since)
    rows = frames / ROW_FRAMES
    check(abs(rows - 16) < 0.5, "Shift+F11: the first sound lasted %.2f rows, not the 16 from row 32" % rows)
    s.key("Escape")

    s.key("space")                                  # the grid takes the focus
    s.key(*(["Right"] * 8))                         # channel 2's note column
    s.key("Down", "Down", "Down", "z")
    s.wait_title("ZarvoTracker - song.xm (modified)")
    before = os.path.getmtime(song)
    pe.holding(s, ["ctrl"], ["s"], lambda: pe.wait_saved(s, song, before, "Ctrl+S to save the song"))
    s.close_window()
    check(s.wait_exit() == 0, "exit code after the own layout")
    pe.expect_saved(s, song, original, {(3, 1): (pe.C4, 1)}, "Down Down Down z")


def ft2_layout(s):
    page_says(s, FT2, "Everywhere", "Keypad 0",
              "Choose the current instrument by its two-digit hex number, this key being the first digit")
    page_says(s, FT2, "In the pattern grid", "Shift+Insert", "Insert an empty row at the cursor")
    page_says(s, FT2, "In the pattern grid", "Ctrl+Alt+X", "Cut the selection")
    song = os.path.join(s.dir, "song.xm")
    write_small_xm(song, instruments=3)
    original = pe.xmref(s, song)
    s.write_settings({"EDITMODE": 1, "FOLLOWSONG": 0})
    _, places = s.headless_frame([pe.GRID, BUTTON_STOP], song=song)
    s.start(song)
    s.wait_title("ZarvoTracker - song.xm", 20)
    # Escape asks to quit in this layout: the Stop button stops the song.
    s.click(*s.control_centre(places, BUTTON_STOP))
    s.move(319, 0)

    screen = s.settled_screenshot("ft2-stopped")
    s.key("KP_0")
    chooser = wait_for(lambda: (lambda p: p if p.rows != screen.rows else None)(s.settled_screenshot("chooser")),
                       10, "Keypad 0 to open the instrument chooser")
    s.key("KP_2")
    wait_for(lambda: s.settled_screenshot("chosen").rows != chooser.rows, 10, "Keypad 2 to close the chooser")

    s.key("space")                                  # record mode
    s.key("shift+Insert")                           # row 0 inserted: channel 1's notes one row down
    s.key(*(["Right"] * 8))
    s.key("z")                                      # C-4 of instrument 2 on row 0 of channel 2
    s.wait_title("ZarvoTracker - song.xm (modified)")
    s.key(*(["Left"] * 8))                          # channel 1, row 1
    grid = places[pe.GRID]
    typed = s.settled_screenshot("typed").region(*grid[:4])
    pe.holding(s, ["alt"], ["Down"] * 4 + ["Right"] * 7,
               lambda: wait_for(lambda: s.settled_screenshot("selected").region(*grid[:4]) != typed, 10,
                                "Alt with Down and Right to select rows 1 to 5 of channel 1"))
    selected = s.settled_screenshot("selected").region(*grid[:4])
    pe.holding(s, ["ctrl", "alt"], ["x"],
               lambda: wait_for(lambda: s.settled_screenshot("cut").region(*grid[:4]) != selected, 10,
                                "Ctrl+Alt+X to cut the selection"))
    before = os.path.getmtime(song)
    pe.holding(s, ["ctrl", "shift"], ["s"], lambda: pe.wait_saved(s, song, before, "Ctrl+Shift+S to save"))
    s.close_window()
    check(s.wait_exit() == 0, "exit code after the Fasttracker II layout")

    # Channel 1 one row down, rows 1 to 5 cut; the typed note on channel 2.
    head, cells, effects = pe.xmref(s, song)
    check(head == original[0], "the song's orders or pattern sizes changed")
    want = {}
    for (pattern, row, channel), cell in original[1].items():
        moved = row + 1
        if moved < 32 and not (channel == 0 and 1 <= moved <= 5):
            want[(pattern, moved, channel)] = cell
    want[(0, 0, 1)] = (pe.C4, 2)
    for key in sorted(set(want) | set(cells)):
        check(cells.get(key) == want.get(key), "cell %s is %s, expected %s" % (key, cells.get(key), want.get(key)))


def file_panels(s):
    text = open(os.path.join(s.source_dir, "docs", "keys.md")).read()
    part = text[text.index("## The file panels"):]
    for words in ("keys go to its file list until the name field is clicked",
                  "So a name typed into a Save panel is saved by a second `Return`."):
        check(words in " ".join(part.split()), "docs/keys.md's file panels do not say %r" % words)
    work = os.path.join(s.dir, "panels")
    os.makedirs(work)
    write_small_xm(os.path.join(work, "song.xm"))
    typed = os.path.join(work, "typed.xm")
    s.write_settings({"EDITMODE": 0})  # Escape stops the song in this layout
    s.start("song.xm", cwd=work)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    main = s.settled_screenshot("panels-main")
    s.key("ctrl+shift+s")
    s.wait_changed("save-panel", main, FILE_PANEL, "the save panel")
    s.click(*NAME_FIELD)
    s.key("End", *(["BackSpace"] * len("song.xm")))
    s.type("typed.xm")
    s.key("Return")
    edited = s.settled_screenshot("name-typed")
    check(edited.region(*FILE_PANEL) != main.region(*FILE_PANEL), "the Return that ended the editing closed the panel")
    check(not os.path.exists(typed), "the Return that ended the editing saved")
    s.key("Return")
    s.wait_title("ZarvoTracker - typed.xm", 10)
    check(os.path.exists(typed), "the second Return did not save")
    s.close_window()
    check(s.wait_exit() == 0, "exit code after the file panels")


def run(s):
    own_layout(s)
    ft2_layout(s)
    file_panels(s)
