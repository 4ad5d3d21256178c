# program: zarvotracker
# An edited song saves back into the file it came from, wherever the working
# folder went meanwhile. Two folders A and B hold a different song.xm each;
# the song's BPM is raised and Ctrl+S saves; its own song.xm gets the new BPM
# and nothing else in either folder changes (content hashes of every file).
# - Started elsewhere: a first session walks the Load panel into A, cancels
#   and quits (the disk browser remembers A, where start-up then goes); the
#   second starts in B with "song.xm".
# - Browsed elsewhere: the program starts in A with "song.xm"; the Load panel
#   walks up and into B and is cancelled before the edit.
import os

from zte2e import (FILE_PANEL, FILE_PANEL_CANCEL, check, file_panel_row, quit_with_ctrl_q, song_info, tree_hashes,
                   write_small_xm)

BUTTON_BPM_PLUS = 210


def make_folders(s, name):
    """work/A and work/B of their own, each with a different song.xm and
    something more."""
    work = os.path.join(s.dir, name)
    a, b = os.path.join(work, "A"), os.path.join(work, "B")
    os.makedirs(a)
    os.makedirs(os.path.join(b, "inner"))
    write_small_xm(os.path.join(a, "song.xm"), title="song of A")
    write_small_xm(os.path.join(b, "song.xm"), title="song of B", rows=48)
    write_small_xm(os.path.join(b, "inner", "other.xm"), title="another")
    with open(os.path.join(a, "notes.txt"), "w") as f:
        f.write("not a song\n")
    return work, a, b


def edit_save_and_quit(s, song_page):
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - song.xm (modified)", 10)
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - song.xm", 10)
    quit_with_ctrl_q(s, s.settled_screenshot("saved"))


def started_elsewhere(s, song_page):
    work, a, b = make_folders(s, "started")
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
    edit_save_and_quit(s, song_page)
    return before, tree_hashes(a, b), os.path.join(b, "song.xm"), "song of B"


def browsed_elsewhere(s, song_page):
    work, a, b = make_folders(s, "browsed")
    before = tree_hashes(a, b)
    s.start("song.xm", cwd=a)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")
    main = s.settled_screenshot("main")
    s.key("ctrl+o")
    in_a = s.wait_changed("panel", main, FILE_PANEL, "the Load panel")
    s.double_click(*file_panel_row(0))  # "../" of A
    up = s.wait_changed("up", in_a, FILE_PANEL, "the panel in the parent")
    s.double_click(*file_panel_row(2))  # "../", "A/", "B/"
    s.wait_changed("in-b", up, FILE_PANEL, "the panel in B")
    s.click(*FILE_PANEL_CANCEL)
    s.wait_like("cancelled", main, FILE_PANEL, "the panel to go")
    edit_save_and_quit(s, song_page)
    return before, tree_hashes(a, b), os.path.join(a, "song.xm"), "song of A"


def run(s):
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")
    for variant in (started_elsewhere, browsed_elsewhere):
        before, after, saved, title = variant(s, song_page)
        changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
        check(changed == [saved], "%s: changed by the save: %s" % (variant.__name__, changed))
        info = song_info(s, saved)
        check(info.get("title") == title and info.get("bpm") == "126", "%s: %s" % (variant.__name__, info))
