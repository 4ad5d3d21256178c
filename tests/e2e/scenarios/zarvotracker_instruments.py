# program: zarvotracker
# A corpus song with an instrument of three samples: "Ins. Ed." opens the
# instruments section; the user picks that instrument, drags a volume
# envelope point, adds one, switches the sustain off, scales the envelope
# along y by 50 % through the view's menu and dialog, assigns another sample
# over octave 4 on the piano in edit mode, undoes and redoes once, and saves
# the song as XM through the save panel. Our XM reader reads back the points,
# flags and note map the section showed; openmpt123 loads the file and its
# render's loudness follows modtool's.
import array
import math
import os
import shutil
import subprocess
import wave

from zte2e import Skip, check, wait_for

SONG = "ceferino-data__menu.xm"
# The main options' "Ins. Ed." on the main page.
INS_ED = (120, 184)
# With the section shown the instrument and sample lists sit in the upper
# panel, 8 pixels a row from y 15.
INSTRUMENT_ROW_2 = (40, 15 + 8 + 4)
SAMPLE_ROW_2 = (200, 15 + 2 * 8 + 4)
# The section from y 52: the envelope view at (2, 64), 224 x 59, plotting
# from (4, 66) over 219 x 44 pixels; 96 x units and 256 y units fill it.
VIEW = (2, 64, 224, 59)
ORIGIN_X, BOTTOM = 4, 66 + 44
X_SCALE, Y_SCALE = 219.0 / 96.0, 44.0 / 256.0
BUTTON_ADD = (274, 59)
BUTTON_UNDO = (81, 58)
BUTTON_REDO = (104, 58)
CHECK_SUSTAIN = (233, 73)
BUTTON_PIANO_EDIT = (16, 220)
# The piano at (33, 202), its keys from (34, 203), scrolled to C-4 at the
# left: two screen pixels a picture column, 56 columns an octave.
PIANO = (33, 202, 286, 37)
PIANO_OCTAVE = (35, 143)
# The scale dialog (290 x 125, centred) and its Ok.
DIALOG = (15, 57, 290, 125)
DIALOG_OK = (125, 146)


def corpus_song(s):
    corpus = os.path.join(s.source_dir, "..", "shared", "corpus", "corpus.sh")
    if not os.path.exists(corpus):
        return None
    r = subprocess.run(["bash", corpus, "list", "xm"], capture_output=True, text=True, timeout=120)
    for f in (r.stdout.split() if r.returncode == 0 else []):
        if f.endswith(SONG):
            return f
    return None


def instruments(s, path):
    """modtool's reading of the instruments: [{map, volume}] per instrument."""
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "instruments", path], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0, "modtool cannot read %s: %s" % (path, r.stderr[-500:]))
    found = []
    for line in r.stdout.splitlines():
        f = line.split()
        if f[0] == "instrument":
            found.append({})
        elif f[0] == "map":
            found[-1]["map"] = [int(v) for v in f[1:]]
        elif f[0] in ("volume", "panning") and f[1] != "none":
            found[-1][f[0]] = {
                "num": int(f[2]), "sustain": int(f[4]), "loop": (int(f[6]), int(f[7])), "type": int(f[9]),
                "points": [tuple(int(v) for v in p.split(",")) for p in f[11:]]}
    return found


def pixel_of(x, y):
    """The screen place of an envelope point (the view unscrolled)."""
    return ORIGIN_X + int(x * X_SCALE), BOTTOM - int(y * Y_SCALE)


def units_of(px, py):
    """The envelope coordinates the view gives a screen place."""
    return int((px - ORIGIN_X) * (96.0 / 219.0)), int((BOTTOM - py) * (256.0 / 44.0))


def loudness(pcm, rate, skip=0):
    window = rate // 20
    env = []
    for f in range(skip, len(pcm) // 2 - window + 1, window):
        total = 0.0
        for i in range(f, f + window):
            m = (pcm[2 * i] + pcm[2 * i + 1]) / 2.0
            total += m * m
        env.append(math.sqrt(total / window))
    top = max(env) if env else 0
    return [v / top if top > 0 else 0 for v in env]


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0
    ma, mb = sum(a[:n]) / n, sum(b[:n]) / n
    sab = sum((a[i] - ma) * (b[i] - mb) for i in range(n))
    saa = sum((a[i] - ma) ** 2 for i in range(n))
    sbb = sum((b[i] - mb) ** 2 for i in range(n))
    return sab / math.sqrt(saa * sbb) if saa > 0 and sbb > 0 else 0


def renders_agree(s, path):
    rate, seconds = 22050, 8
    ours = os.path.join(s.dir, "ours.wav")
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "render", path, ours, "--rate", str(rate)],
                       capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, "modtool cannot render the saved song: %s" % r.stderr[-500:])
    with wave.open(ours, "rb") as w:
        pcm = array.array("h", w.readframes(rate * seconds))
    theirs = subprocess.run(["openmpt123", "--quiet", "--batch", "--stdout", "--no-float", "--channels", "2",
                             "--samplerate", str(rate), "--end-time", str(seconds), path],
                            capture_output=True, timeout=300)
    check(theirs.returncode == 0 and theirs.stdout, "openmpt123 cannot load the saved song")
    reference = loudness(array.array("h", theirs.stdout[:len(theirs.stdout) // 2 * 2]), rate)
    best = max(correlation(loudness(pcm, rate, rate * lag // 1000), reference) for lag in range(0, 101, 10))
    return best


def run(s):
    song = corpus_song(s)
    if song is None:
        raise Skip("the corpus song %s is unavailable" % SONG)
    if subprocess.run(["sh", "-c", "command -v openmpt123"], capture_output=True).returncode != 0:
        raise Skip("openmpt123 is not installed")
    before = instruments(s, song)[1]
    volume = before["volume"]
    check(volume["num"] == 3 and volume["type"] == 3, "instrument 2's volume envelope: %r" % volume)

    # The session's own copy: Save As proposes the song's own file.
    own = os.path.join(s.dir, SONG)
    shutil.copyfile(song, own)
    s.start(own)
    s.wait_title("ZarvoTracker - " + SONG, 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    main = s.settled_screenshot("instruments-start")
    s.click(*INS_ED)
    wait_for(lambda: s.screenshot("instruments-open").region(*VIEW) != main.region(*VIEW), 10,
             "the instruments section")
    s.click(*INSTRUMENT_ROW_2)
    s.settled_screenshot("instrument-2")

    # Point 1 dragged up and to the right: one undo step.
    x1, y1 = volume["points"][1]
    start = pixel_of(x1, y1)
    end = (start[0] + 20, start[1] - 18)
    s.drag(start[0], start[1], end[0], end[1], steps=10)
    moved = units_of(*end)
    s.settled_screenshot("point-dragged")
    # Add puts a point between the selected (dragged) one and the next.
    s.click(*BUTTON_ADD)
    last = volume["points"][2]
    added = ((moved[0] + last[0]) // 2, (moved[1] + last[1]) // 2)
    s.settled_screenshot("point-added")
    s.click(*CHECK_SUSTAIN)
    s.settled_screenshot("sustain-off")

    # The menu at the pointer, "Advanced" (its seventh entry) opens the
    # sub-menu beside it, "Scale Y" its second entry.
    menu = (60, 70)
    s.click(menu[0], menu[1], button=3)
    s.settled_screenshot("envelope-menu")
    s.move(menu[0] + 20, menu[1] + 4 + 6 * 8 + 4)
    s.settled_screenshot("envelope-submenu")
    sub = (menu[0] + 12 * 8 + 5 - 2, menu[1] - 2 + 6 * 8)
    s.move(sub[0] + 30, sub[1] + 4 + 8 + 4)
    s.click(sub[0] + 30, sub[1] + 4 + 8 + 4)
    wait_for(lambda: s.screenshot("scale-dialog").region(*DIALOG) != main.region(*DIALOG), 20, "the scale dialog")
    dialog = s.settled_screenshot("scale-dialog")
    for _ in range(8):
        s.key("BackSpace")
    s.type("50")
    s.settled_screenshot("scale-50")
    s.click(*DIALOG_OK)
    wait_for(lambda: s.screenshot("scaled").region(*DIALOG) != dialog.region(*DIALOG), 10, "the dialog to close")
    s.settled_screenshot("scaled")

    # Sample slot 2 over octave 4, white keys then the black ones.
    s.click(*BUTTON_PIANO_EDIT)
    s.click(*SAMPLE_ROW_2)
    s.settled_screenshot("piano-edit")
    s.drag(PIANO_OCTAVE[0], PIANO[1] + 1 + 18, PIANO_OCTAVE[1], PIANO[1] + 1 + 18, steps=20)
    s.drag(PIANO_OCTAVE[0], PIANO[1] + 1 + 4, PIANO_OCTAVE[1], PIANO[1] + 1 + 4, steps=50)
    s.settled_screenshot("piano-assigned")

    # The last step (the scale) undone and done again.
    s.click(*BUTTON_UNDO)
    undone = s.settled_screenshot("undone")
    s.click(*BUTTON_REDO)
    wait_for(lambda: s.screenshot("redone").region(*VIEW) != undone.region(*VIEW), 10, "the redo")
    redone = s.settled_screenshot("redone")

    # Save as, through the save panel with its preset name: the song's own
    # file, replaced once "Overwrite existing file?" is answered Yes.
    s.key("ctrl+shift+s")
    wait_for(lambda: s.screenshot("save-panel").region(*VIEW) != redone.region(*VIEW), 20, "the save panel")
    panel = s.settled_screenshot("save-panel")
    s.key("Return")
    wait_for(lambda: s.screenshot("overwrite").region(*VIEW) != panel.region(*VIEW), 20, "the overwrite question")
    s.settled_screenshot("overwrite")
    s.key("Return")
    wait_for(lambda: "(modified)" not in s.title(), 10, "the title to lose (modified)")
    s.settled_screenshot("saved")
    saved = own

    after = instruments(s, saved)[1]
    expected = [volume["points"][0], moved, added, last]
    expected = [(x, max(0, min(256, int(y * 0.5)))) for x, y in expected]
    got = after["volume"]
    check(got["num"] == 4, "the saved envelope has %d points: %r" % (got["num"], got))
    # Within a pixel's worth of where the pointer let go (a pixel is 0.44 x
    # units and 5.8 y units, half of that after the scale).
    for (ex, ey), (gx, gy) in zip(expected, got["points"]):
        check(abs(ex - gx) <= 1 and abs(ey - gy) <= 3, "points %r, expected %r" % (got["points"], expected))
    # The added point halves its neighbours exactly.
    p = got["points"]
    check(p[2][0] == (p[1][0] + p[3][0]) // 2, "the added point's x: %r" % p)
    check(got["type"] & 2 == 0 and got["type"] & 1, "the sustain is still on: type %d" % got["type"])
    old_map, new_map = before["map"], after["map"]
    slot2 = old_map[60]
    check(all(new_map[n] == new_map[60] for n in range(48, 60)), "octave 4 maps %r" % new_map[48:60])
    check(new_map[47] == new_map[0] and new_map[60] != new_map[0], "the rest of the map changed: %r" % new_map)
    check(old_map[48] != slot2, "octave 4 already played that sample")

    best = renders_agree(s, saved)
    check(best > 0.9, "the renders' loudness correlates only %.3f" % best)
