# program: zarvotracker
# A song of eight instruments (their envelope lists are full): "Ins. Ed.",
# "Instruments +" (a ninth instrument, so the lists grow and move), then
# "Add" three times in the envelope panel. The song saved through the save
# panel holds the four points the view showed. Then the samples section
# with its "Vol" dialog open, and the window closed as a window manager
# closes it: the program ends with 0 and, in the sanitized build, without a
# report.
import os
import subprocess

from zte2e import check, wait_for, write_small_xm

# The main options' "Ins. Ed." on the main page.
INS_ED = (120, 184)
# With the section shown the instrument lists sit in the upper panel, their
# "+" at (97, 2), 15 x 9.
INSTRUMENTS_PLUS = (104, 6)
# The instruments section from y 52: the envelope view and its "Add".
VIEW = (2, 64, 224, 59)
BUTTON_ADD = (274, 59)
# The samples section's "Vol" (under "Crop"), and its dialog, centred.
BUTTON_VOL = (295, 167)
DIALOG = (15, 83, 290, 74)
# "Yes" of the save panel's question before it replaces a file.
OVERWRITE_YES = (125, 134)


def volume_envelope(s, path, instrument):
    """modtool's reading of an instrument's volume envelope: (num, points)."""
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "instruments", path], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0, "modtool cannot read %s: %s" % (path, r.stderr[-500:]))
    current = 0
    for line in r.stdout.splitlines():
        f = line.split()
        if f[0] == "instrument":
            current = int(f[1])
        elif current == instrument and f[0] == "volume":
            check(f[1] != "none", "instrument %d has no volume envelope" % instrument)
            return int(f[2]), [tuple(int(v) for v in p.split(",")) for p in f[11:]]
    check(False, "no instrument %d in %s" % (instrument, path))
    return None


def run(s):
    song = write_small_xm(os.path.join(s.dir, "eight.xm"), instruments=8)

    s.start(song)
    s.wait_title("ZarvoTracker - eight.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    start = s.settled_screenshot("start")
    s.click(*INS_ED)
    wait_for(lambda: s.screenshot("instruments").region(*VIEW) != start.region(*VIEW), 10,
             "the instruments section")
    s.click(*INSTRUMENTS_PLUS)
    s.settled_screenshot("ninth-instrument")
    before = s.settled_screenshot("before-adds").region(*VIEW)
    for i in range(3):
        s.click(*BUTTON_ADD)
    wait_for(lambda: s.screenshot("added").region(*VIEW) != before, 10, "the points to show")
    s.settled_screenshot("added")
    s.check_running()

    # Save as, through the save panel with its preset name.
    s.key("ctrl+shift+s")
    saved = os.path.join(s.dir, "eight.xm")
    mtime = os.path.getmtime(saved)
    wait_for(lambda: s.screenshot("save-panel").region(*VIEW) != before, 20, "the save panel")
    before_panel = s.settled_screenshot("save-panel")
    s.key("Return")
    # The panel asks before it replaces the file.
    wait_for(lambda: s.screenshot("overwrite").region(*DIALOG) != before_panel.region(*DIALOG), 10,
             "the overwrite question")
    s.settled_screenshot("overwrite")
    s.click(*OVERWRITE_YES)
    wait_for(lambda: "(modified)" not in s.title(), 20, "the saved song")
    check(os.path.getmtime(saved) != mtime, "the song was not written")
    num, points = volume_envelope(s, saved, 1)
    check(num == 4, "the saved envelope has %d points: %r" % (num, points))
    check(points[:2] == [(0, 128), (10, 128)], "the first two points: %r" % points)

    s.key("ctrl+alt+s")
    samples = s.settled_screenshot("samples")
    s.click(*BUTTON_VOL)
    wait_for(lambda: s.screenshot("vol-dialog").region(*DIALOG) != samples.region(*DIALOG), 10, "the Vol dialog")
    s.settled_screenshot("vol-dialog")
    s.close_window()
    code = s.wait_exit(30)
    check(code == 0, "the program ended with %d: %s" % (code, s.stderr()[-3000:]))
