# program: zarvotracker
# A song named on the command line saves back into the file it came from,
# though start-up moves the working folder: two folders A and B hold a
# different song.xm each; a first session walks the Load panel into A,
# cancels and quits (the disk browser remembers A); a second one starts in B
# with "song.xm", raises the BPM and saves with Ctrl+S. B's song has the new
# BPM and nothing else in either folder changed (content hashes of every
# file).
import os

from zte2e import (FILE_PANEL, FILE_PANEL_CANCEL, check, file_panel_row, quit_with_ctrl_q, song_info, tree_hashes,
                   write_small_xm)

BUTTON_BPM_PLUS = 210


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
    panel = s.wait_changed("first-panel", main, FILE_PANEL, "the Load panel")
    s.double_click(*file_panel_row(1))  # "../", "A/", "B/"
    s.wait_changed("first-in-a", panel, FILE_PANEL, "the panel in A")
    s.click(*FILE_PANEL_CANCEL)
    s.wait_like("first-cancelled", main, FILE_PANEL, "the panel to go")
    quit_with_ctrl_q(s, main)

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
    quit_with_ctrl_q(s, main)

    after = tree_hashes(a, b)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(changed == [os.path.join(b, "song.xm")], "changed by the save: %s" % changed)
    saved = song_info(s, os.path.join(b, "song.xm"))
    check(saved.get("title") == "song of B" and saved.get("bpm") == "126", "B's song: %s" % saved)
