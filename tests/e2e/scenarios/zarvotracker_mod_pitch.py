# program: zarvotracker
# A MOD has no relative note: a 22050 Hz WAV named on the command line goes
# into sample 1 of the new song, C-4 E-4 G-4 C-5 are typed into channel 1
# (the own layout's "Rec", then the keys), and the disk menu's song "Save As"
# with ".mod" chosen saves it. The question names every loss, the changed pitch among
# them: the box is the one tools/uishot draws for linear frequencies, an
# incompatible sample, its name and "Sample 01 plays 16 semitones lower"
# (docs/mod-warning-new-song-pitch.png). "No" writes nothing; "Yes" goes on
# to the save panel, "lead" typed, which writes the MOD as its writer does: the notes typed, sample 1 at MOD finetune 7,
# the nearest to 22050 Hz, which plays its notes 16 semitones lower.
import math
import os
import struct
import wave

from zte2e import FILE_PANEL, Picture, check, type_panel_name, wait_for

BUTTON_DISK_MENU = 533
BUTTON_RECORD = "3004/552"
# The disk menu's song column: its formats and its "Save As" (ids the quick
# options use too, looked up inside the disk menu's container).
SONG_FORMATS, SAVE_SONG = "3041/7013", "3041/7004"
# Five lines: a 318 x 122 box at (1, 59), "Yes" and "No" 26 pixels above its
# bottom.
WARNING = (1, 59, 318, 122)
WARNING_YES = (125, 160)
WARNING_NO = (195, 160)
# ProTracker's periods of C-4, E-4, G-4 and C-5 (notes 49, 53, 56, 61).
TYPED = [428, 339, 285, 214]


def write_lead(path):
    """0.6 s of a 440 Hz sawtooth, mono, 16 bits, at 22050 Hz."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        frames = int(22050 * 0.6)
        w.writeframes(b"".join(struct.pack("<h", int(20000 * ((i * 440 / 22050) % 1.0 * 2 - 1)))
                               for i in range(frames)))


def centre(places, control):
    x, y, w, h, _ = places[control]
    check(x >= 0, "control %s does not exist" % control)
    return x + w // 2, y + h // 2


def run(s):
    work = os.path.join(s.dir, "songs")
    os.makedirs(work)
    write_lead(os.path.join(work, "lead.wav"))
    expected = Picture.load(os.path.join(s.source_dir, "docs", "mod-warning-new-song-pitch.png"))
    _, main = s.headless_frame([BUTTON_DISK_MENU, BUTTON_RECORD, SONG_FORMATS, SAVE_SONG])

    s.start("lead.wav", cwd=work)
    wait_for(lambda: s.title().startswith("ZarvoTracker - Untitled.xm"), 20, "the new song")
    s.key("Escape")  # stops the song the Return after the named file plays
    s.click(*s.control_centre(main, BUTTON_RECORD))
    s.settled_screenshot("edit-mode")
    for key in ("z", "c", "b", "q"):
        s.key(key)
    s.settled_screenshot("typed")

    s.click(*s.control_centre(main, BUTTON_DISK_MENU))
    s.settled_screenshot("disk-menu")
    fx, fy, _, _, _ = main[SONG_FORMATS]
    s.click(fx + 4, fy + 4 + 14)  # ".mod", the second of the song's formats
    before = s.settled_screenshot("mod-chosen")
    mod = os.path.join(work, "lead.mod")
    for answer in (WARNING_NO, WARNING_YES):
        s.click(*centre(main, SAVE_SONG))
        wait_for(lambda: s.screenshot("warning").region(*WARNING) != before.region(*WARNING), 10, "the MOD warning")
        shown = s.settled_screenshot("warning")
        check(shown.region(*WARNING) == expected.region(*WARNING),
              "the warning is not the box of docs/mod-warning-new-song-pitch.png")
        s.click(*answer)
        if answer == WARNING_NO:
            s.settled_screenshot("answered-no")
            check(sorted(os.listdir(work)) == ["lead.wav"], "No wrote %s" % sorted(os.listdir(work)))
    s.wait_changed("save-panel", shown, FILE_PANEL, "the save panel")
    type_panel_name(s, "lead")
    s.key("Return")  # ends the edit
    s.key("Return")  # saves
    s.wait_title("ZarvoTracker - lead.mod", 10)
    check(sorted(os.listdir(work)) == ["lead.mod", "lead.wav"], "written: %s" % sorted(os.listdir(work)))
    s.settled_screenshot("saved")

    with open(mod, "rb") as f:
        data = f.read()
    check(data[1080:1084] == b"8CHN", "an 8-channel MOD: %r" % data[1080:1084])
    finetune = data[20 + 24] & 0x0F
    check(finetune == 7, "sample 1's finetune is %d" % finetune)
    length = struct.unpack(">H", data[20 + 22:20 + 24])[0] * 2
    check(length == int(22050 * 0.6), "sample 1 holds %d frames" % length)
    # Channel 1 of pattern 0, 8 channels of 4 bytes a row: the notes from
    # the row the cursor stood on.
    cells = [data[1084 + r * 32:1084 + r * 32 + 4] for r in range(64)]
    notes = [(((c[0] & 0x0F) << 8) | c[1], (c[0] & 0xF0) | (c[2] >> 4)) for c in cells if c[0] or c[1]]
    check(notes == [(p, 1) for p in TYPED], "the notes written: %s" % notes)
    moved = 12 * math.log2(8363 * 2 ** (finetune / 96) / 22050)
    check(round(moved) == -16, "the MOD plays the sample %.2f semitones off" % moved)
