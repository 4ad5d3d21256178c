# program: zarvotracker
# A song named on the command line saves back into the file it came from,
# though start-up moves the working folder: two folders A and B hold a
# different song.xm each; a first session walks the Load panel into A,
# cancels and quits (the disk browser remembers A); a second one starts in B
# with "song.xm", raises the BPM and saves with Ctrl+S. B's song has the new
# BPM and nothing else in either folder changed (content hashes of every
# file).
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


def info(s, path):
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", path], capture_output=True, text=True,
                       timeout=30)
    return dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)


def quit(s, main):
    s.key("ctrl+q")
    wait_for(lambda: s.screenshot("quit").region(*QUESTION) != main.region(*QUESTION), 10, "the quit question")
    s.key("Return")
    check(s.wait_exit() == 0, "the program did not end with 0: %s" % s.stderr()[-500:])


def run(s):
    work = os.path.join(s.dir, "work")
    a, b = os.path.join(work, "A"), os.path.join(work, "B")
    os.makedirs(a)
    os.makedirs(b)
    write_small_xm(os.path.join(a, "song.xm"), title="song of A")
    write_small_xm(os.path.join(b, "song.xm"), title="song of B", rows=48)
    with open(os.path.join(b, "notes.txt"), "w") as f:
        f.write("not a song\n")
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")

    # The first session: the Load panel walks into A and is cancelled.
    s.start(cwd=work)
    main = s.settled_screenshot("first-main")
    s.key("ctrl+o")
    wait_for(lambda: s.screenshot("first-panel").region(*PANEL) != main.region(*PANEL), 10, "the Load panel")
    panel = s.settled_screenshot("first-panel")
    s.double_click(*row(1))  # "../", "A/", "B/"
    wait_for(lambda: s.screenshot("first-in-a").region(*PANEL) != panel.region(*PANEL), 10, "the panel in A")
    s.settled_screenshot("first-in-a")
    s.click(*CANCEL)
    wait_for(lambda: s.screenshot("first-cancelled").region(*PANEL) == main.region(*PANEL), 10, "the panel to go")
    quit(s, main)

    before = tree_hashes(a, b)
    s.start("song.xm", cwd=b)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - song.xm (modified)", 10)
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - song.xm", 10)
    main = s.settled_screenshot("saved")
    quit(s, main)

    after = tree_hashes(a, b)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(changed == [os.path.join(b, "song.xm")], "changed by the save: %s" % changed)
    saved = info(s, os.path.join(b, "song.xm"))
    check(saved.get("title") == "song of B" and saved.get("bpm") == "126", "B's song: %s" % saved)
