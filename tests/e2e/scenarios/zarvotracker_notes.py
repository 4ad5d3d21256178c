# program: zarvotracker
# Note keys: a note held after Stop sounds and goes quiet on its release; in
# edit mode (the own layout's "Rec" gives the grid the focus), notes typed
# while the song plays land in the playing pattern at the rows heard, on the
# grid and in the song saved under its own name (Ctrl+S).
import os
import struct
import time

from zte2e import check, wait_for, write_small_xm

BUTTON_STOP = "3004/544"
BUTTON_RECORD = "3004/552"
PATTERN_GRID = 10000
SONG_NOTES = (49, 53, 56)


def notes_of_pattern_0(path):
    """(row, channel, note) of every note in the first pattern of an XM."""
    with open(path, "rb") as f:
        data = f.read()
    header_size = struct.unpack_from("<I", data, 60)[0]
    channels = struct.unpack_from("<H", data, 68)[0]
    pos = 60 + header_size
    length, _, rows, packed = struct.unpack_from("<IBHH", data, pos)
    cells, pos = data[pos + length:pos + length + packed], 0
    notes = []
    for index in range(rows * channels):
        if pos >= len(cells):
            break
        b = cells[pos]
        fields = [0] * 5
        if b & 0x80:
            pos += 1
            for bit in range(5):
                if b & (1 << bit):
                    fields[bit] = cells[pos]
                    pos += 1
        else:
            fields = list(cells[pos:pos + 5])
            pos += 5
        if fields[0]:
            notes.append((index // channels, index % channels, fields[0]))
    return notes


def run(s):
    song = write_small_xm(os.path.join(s.dir, "small.xm"), rows=64)
    before = notes_of_pattern_0(song)
    _, places = s.headless_frame([BUTTON_STOP, BUTTON_RECORD, PATTERN_GRID], song=song)
    stop = s.control_centre(places, BUTTON_STOP)
    record = s.control_centre(places, BUTTON_RECORD)
    gx, gy, gw, gh, _ = places[PATTERN_GRID]

    s.start(song)
    s.wait_title("ZarvoTracker - small.xm", 20)
    wait_for(lambda: s.audio_rms(44100) > 0.01, 20, "the song to sound")
    s.click(*stop)
    wait_for(lambda: s.audio_rms(44100) < 0.001, 10, "silence after Stop")

    # A note after stop sounds while its key is held.
    s.key_down("q")
    wait_for(lambda: s.audio_rms(8820) > 0.01, 10, "the held note to sound (RMS %.4f)" % s.audio_rms(8820))
    s.key_up("q")
    wait_for(lambda: s.audio_rms(8820) < 0.001, 10, "silence after the note's release")

    # Edit mode (the grid takes the focus), then the song plays and three
    # notes go in while it does.
    s.click(*record)
    grid_before = s.settled_screenshot("grid-before").region(gx, gy, gw, gh)
    s.key("Return")
    wait_for(lambda: s.audio_rms(44100) > 0.01, 20, "the song to sound in edit mode")
    for key in ("w", "t", "u"):
        time.sleep(0.4)
        s.key(key)
    s.click(*stop)
    wait_for(lambda: s.screenshot("grid-after").region(gx, gy, gw, gh) != grid_before, 10,
             "the recorded notes on the grid")
    s.settled_screenshot("recorded")
    s.key("ctrl+s")
    wait_for(lambda: notes_of_pattern_0(song) != before, 10, "the saved song to change")
    added = [n for n in notes_of_pattern_0(song) if n not in before]
    check(len(added) >= 3, "three notes recorded into the playing pattern: %r" % added)
    check(all(note not in SONG_NOTES or channel != 0 for _, channel, note in added),
          "recorded notes are the typed ones: %r" % added)
    s.close_window()
    check(s.wait_exit() == 0, "exit code")
