# program: zarvotracker
# The samples section as a user works it: a song's square wave shown with
# Ctrl+Alt+S and made 16-bit, a selection dragged over it, faded in from the waveform's menu
# (Advanced, "Volume fade..."), undone and redone, cropped, drawn into with
# Shift held, zoomed with the wheel and saved as WAV through the save panel.
# sox reads the WAV, and its frames are the ones the song holds: the crash
# backup written on SIGTERM carries the edited sample.
import os
import signal
import struct
import subprocess

from zte2e import Skip, check, wait_for, write_small_xm

# The waveform control at (2, 58), 316 x 88: its waveform area starts two
# pixels in and is 312 x 74, centre row 97.
WAVE = (4, 60, 312, 74)
CENTRE_Y = 97
# Buttons of the section, at 320 x 240.
UNDO = (105, 179)
REDO = (138, 179)
CROP = (295, 155)
SAVE = (130, 220)
LENGTH_TEXT = (218, 202, 64, 9)
SIXTEEN_BITS = (90, 205)
DEPTH = (82, 188, 50, 25)
# The right press opens the menu at the pointer; its "Advanced" entry (the
# 13th, 8 pixels each) opens the sub-menu beside it, pushed up to stay on the
# screen, where "Volume fade..." is the second entry.
MENU_AT = (30, 70)
ADVANCED = (50, 70 + 4 + 12 * 8 + 4)
VOLUME_FADE = (158, 240 - 19 * 8 - 4 - 2 + 4 + 8 + 4)


def wave(pic):
    return pic.region(*WAVE)


def until_changed(s, label, before, what, region=WAVE):
    """The settled shot once the region no longer shows `before`."""
    wait_for(lambda: s.screenshot(label).region(*region) != before, 10, what)
    return s.settled_screenshot(label)


def xm_first_sample(path):
    """(bits, frames) of the first sample of the first instrument of an XM."""
    with open(path, "rb") as f:
        data = f.read()
    header_size = struct.unpack_from("<I", data, 60)[0]
    patterns = struct.unpack_from("<H", data, 70)[0]
    pos = 60 + header_size
    for _ in range(patterns):
        length, _, _, packed = struct.unpack_from("<IBHH", data, pos)
        pos += length + packed
    instrument_size, = struct.unpack_from("<I", data, pos)
    samples, = struct.unpack_from("<H", data, pos + 27)
    check(samples >= 1, "the backup's first instrument has no sample")
    sample_header_size, = struct.unpack_from("<I", data, pos + 29)
    heads = pos + instrument_size
    lengths = []
    kinds = []
    for i in range(samples):
        h = heads + i * sample_header_size
        lengths.append(struct.unpack_from("<I", data, h)[0])
        kinds.append(data[h + 14])
    pos = heads + samples * sample_header_size
    sixteen = bool(kinds[0] & 0x10)
    frames, previous = [], 0
    if sixteen:
        for i in range(lengths[0] // 2):
            previous = (previous + struct.unpack_from("<h", data, pos + 2 * i)[0]) & 0xFFFF
            frames.append(previous - 0x10000 if previous >= 0x8000 else previous)
    else:
        for i in range(lengths[0]):
            previous = (previous + data[pos + i]) & 0xFF
            frames.append(previous - 0x100 if previous >= 0x80 else previous)
    return (16 if sixteen else 8), frames


def sox_frames(path, bits):
    info = subprocess.run(["sox", "--i", "-s", path], capture_output=True, text=True, timeout=30)
    check(info.returncode == 0, "sox cannot read %s: %s" % (path, info.stderr))
    r = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", str(bits), "-L", "-"], capture_output=True,
                       timeout=30)
    check(r.returncode == 0, "sox cannot convert %s" % path)
    if bits == 8:
        values = list(struct.unpack("<%db" % len(r.stdout), r.stdout))
    else:
        values = list(struct.unpack("<%dh" % (len(r.stdout) // 2), r.stdout))
    check(int(info.stdout.strip()) == len(values), "sox --i says %s frames, the data has %d"
          % (info.stdout.strip(), len(values)))
    return values


def run(s):
    for tool in ("sox",):
        if subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True).returncode != 0:
            raise Skip(tool + " is missing")
    song = write_small_xm(os.path.join(s.dir, "small.xm"))
    s.start(song)
    s.wait_title("ZarvoTracker - small.xm")
    s.key("Escape")  # stops the song the Return after the named file plays
    main = s.settled_screenshot("main")
    # The first keys may reach the window before it takes the focus.
    for attempt in range(3):
        s.key("ctrl+alt+s")
        try:
            wait_for(lambda: s.screenshot("section").region(*WAVE) != wave(main), 3, "the samples section")
            break
        except Exception:
            if attempt == 2:
                raise
    eight = s.settled_screenshot("section")

    # 16 bits, the data converted ("Yes" is the default answer).
    s.click(*SIXTEEN_BITS)
    until_changed(s, "convert-question", wave(eight), "the conversion question")
    s.key("Return")
    shown = until_changed(s, "section-16-bit", eight.region(*DEPTH), "the 16-bit choice", region=DEPTH)

    # A plain drag selects a range: the shaded band.
    s.drag(60, CENTRE_Y, 200, CENTRE_Y)
    selected = until_changed(s, "selected", wave(shown), "the selection band")
    check(selected.pixel(130, 65) != shown.pixel(130, 65), "no band inside the selection")
    check(selected.pixel(250, 65) == shown.pixel(250, 65), "a band beyond the selection")

    # The menu, its "Advanced" sub-menu, "Volume fade..." from 0 to 100 %.
    s.click(*MENU_AT, button=3)
    menu = until_changed(s, "menu", wave(selected), "the waveform's menu")
    s.move(*ADVANCED)
    until_changed(s, "menu-advanced", menu.region(150, 82, 120, 150), "the Advanced sub-menu",
                  region=(150, 82, 120, 150))
    s.click(*VOLUME_FADE)
    dialog = until_changed(s, "fade-dialog", wave(selected), "the fade dialog")
    s.key(*(["BackSpace"] * 8))
    s.type("0")
    s.key("Return")
    s.key("Return")
    faded = until_changed(s, "faded", wave(dialog), "the dialog to close")
    check(wave(faded) != wave(selected), "the fade changed nothing")
    # Inside the selection the square grows from nothing: its left end lies
    # on the centre line, its right end at full height as outside.
    check(faded.region(70, 65, 20, 10) != selected.region(70, 65, 20, 10), "the fade's start is not quieter")

    s.click(*UNDO)
    undone = until_changed(s, "undone", wave(faded), "the undo")
    check(wave(undone) == wave(selected), "undo does not bring the square back")
    s.click(*REDO)
    redone = until_changed(s, "redone", wave(undone), "the redo")
    check(wave(redone) == wave(faded), "redo does not bring the fade back")

    length_before = redone.region(*LENGTH_TEXT)
    s.click(*CROP)
    cropped = until_changed(s, "cropped", wave(redone), "the crop")
    check(cropped.region(*LENGTH_TEXT) != length_before, "the length text did not change")

    # Shift and a drag draw: a flat line at the top across the middle.
    s.key_down("shift")
    s.drag(120, 62, 200, 62)
    s.key_up("shift")
    drawn = until_changed(s, "drawn", wave(cropped), "the pen stroke")

    # Wheel down zooms in around the pointer, wheel up back out.
    s.move(160, CENTRE_Y)
    s.click(160, CENTRE_Y, button=5)
    zoomed = until_changed(s, "zoomed-in", wave(drawn), "the wheel zoom")
    s.click(160, CENTRE_Y, button=4)
    until_changed(s, "zoomed-out", wave(zoomed), "the wheel zoom out")

    # "Save": the panel offers the sample's name as a WAV in the folder the
    # program started in; Return saves it.
    before_panel = s.settled_screenshot("before-panel")
    s.click(*SAVE)
    until_changed(s, "save-panel", before_panel.region(0, 0, 320, 240), "the save panel", region=(0, 0, 320, 240))
    s.key("Return")
    wav = os.path.join(s.dir, "square1.wav")
    wait_for(lambda: os.path.exists(wav) and os.path.getsize(wav) > 44, 10, "the WAV file")
    s.settled_screenshot("saved")

    s.kill(signal.SIGTERM)
    check(s.wait_exit() == -signal.SIGTERM, "SIGTERM did not end the program")
    backup = os.path.join(s.home, "BACKUP00.XM")
    check(os.path.exists(backup), "no backup: %r" % s.stderr()[-500:])
    bits, model = xm_first_sample(backup)
    check(bits == 16, "the square kept %d bits" % bits)
    check(40 < len(model) < 256, "the cropped sample holds %d frames" % len(model))
    heard = sox_frames(wav, bits)
    check(heard == model, "the WAV and the song's sample differ: %d and %d frames" % (len(heard), len(model)))
    # The fade in: the first frames quiet, the end at the square's 96; the
    # pen's line at the top.
    check(abs(model[0]) <= 8 * 256, "the crop starts at %d, not faded in" % model[0])
    check(max(abs(v) for v in model[-20:]) >= 90 * 256, "the end lost its level")
    # The pen's line, three pixels below the top: a run of equal values at
    # 1 - 2 x 3 / 73 of full scale (the faded square changes every frame).
    pen = int(round(32767 * (1 - 6 / 73.0)))
    longest, run = 0, 1
    for a, b in zip(model, model[1:]):
        run = run + 1 if a == b and abs(a - pen) <= 2 else 1
        longest = max(longest, run)
    check(longest >= 10, "no flat line of the pen (longest run %d)" % longest)
