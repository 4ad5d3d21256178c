# program: zarvotracker
# A song saves back into the file it came from after the Load panel walked
# elsewhere and was cancelled: two folders A and B hold a different song.xm
# each; the program starts in A with "song.xm", the Load panel walks up and
# into B and is cancelled, the BPM is raised and Ctrl+S saves. A's song has
# the new BPM and nothing else in either folder changed (content hashes of
# every file).
import os
import subprocess

from zte2e import check, tree_hashes, wait_for, write_small_xm

BUTTON_BPM_PLUS = 210
PANEL = (5, 5, 310, 230)
CANCEL = (200, 214)
QUESTION = (15, 83, 290, 74)


def row(n):
    """A row of the panel's file list (8 pixels each from y 78)."""
    return 60, 76 + 2 + 8 * n + 4


def run(s):
    work = os.path.join(s.dir, "work")
    a, b = os.path.join(work, "A"), os.path.join(work, "B")
    os.makedirs(a)
    os.makedirs(b)
    write_small_xm(os.path.join(a, "song.xm"), title="song of A")
    write_small_xm(os.path.join(b, "song.xm"), title="song of B", rows=48)
    os.makedirs(os.path.join(b, "inner"))
    write_small_xm(os.path.join(b, "inner", "other.xm"), title="another")
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")
    before = tree_hashes(a, b)

    s.start("song.xm", cwd=a)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    main = s.settled_screenshot("main")
    s.key("ctrl+o")
    wait_for(lambda: s.screenshot("panel").region(*PANEL) != main.region(*PANEL), 10, "the Load panel")
    in_a = s.settled_screenshot("panel")
    s.double_click(*row(0))  # "../" of A
    wait_for(lambda: s.screenshot("up").region(*PANEL) != in_a.region(*PANEL), 10, "the panel in the parent")
    up = s.settled_screenshot("up")
    s.double_click(*row(2))  # "../", "A/", "B/"
    wait_for(lambda: s.screenshot("in-b").region(*PANEL) != up.region(*PANEL), 10, "the panel in B")
    s.settled_screenshot("in-b")
    s.click(*CANCEL)
    wait_for(lambda: s.screenshot("cancelled").region(*PANEL) == main.region(*PANEL), 10, "the panel to go")

    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - song.xm (modified)", 10)
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - song.xm", 10)
    saved = s.settled_screenshot("saved")
    s.key("ctrl+q")
    wait_for(lambda: s.screenshot("quit").region(*QUESTION) != saved.region(*QUESTION), 10, "the quit question")
    s.key("Return")
    check(s.wait_exit() == 0, "the program did not end with 0: %s" % s.stderr()[-500:])

    after = tree_hashes(a, b)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(changed == [os.path.join(a, "song.xm")], "changed by the save: %s" % changed)
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", os.path.join(a, "song.xm")],
                       capture_output=True, text=True, timeout=30)
    info = dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)
    check(info.get("title") == "song of A" and info.get("bpm") == "126", "A's song: %s" % info)
