# program: zarvotracker
# A song saves back into the file it came from after the Load panel walked
# elsewhere and was cancelled: two folders A and B hold a different song.xm
# each; the program starts in A with "song.xm", the Load panel walks up and
# into B and is cancelled, the BPM is raised and Ctrl+S saves. A's song has
# the new BPM and nothing else in either folder changed (content hashes of
# every file).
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
    os.makedirs(os.path.join(b, "inner"))
    write_small_xm(os.path.join(b, "inner", "other.xm"), title="another")
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")
    before = tree_hashes(a, b)

    s.start("song.xm", cwd=a)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    main = s.settled_screenshot("main")
    s.key("ctrl+o")
    in_a = s.wait_changed("panel", main, FILE_PANEL, "the Load panel")
    s.double_click(*file_panel_row(0))  # "../" of A
    up = s.wait_changed("up", in_a, FILE_PANEL, "the panel in the parent")
    s.double_click(*file_panel_row(2))  # "../", "A/", "B/"
    s.wait_changed("in-b", up, FILE_PANEL, "the panel in B")
    s.click(*FILE_PANEL_CANCEL)
    s.wait_like("cancelled", main, FILE_PANEL, "the panel to go")

    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - song.xm (modified)", 10)
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - song.xm", 10)
    saved = s.settled_screenshot("saved")
    quit_with_ctrl_q(s, saved)

    after = tree_hashes(a, b)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(changed == [os.path.join(a, "song.xm")], "changed by the save: %s" % changed)
    info = song_info(s, os.path.join(a, "song.xm"))
    check(info.get("title") == "song of A" and info.get("bpm") == "126", "A's song: %s" % info)
