# program: zarvotracker
# Folders typed into Save As, with the real program: the name of a folder,
# by any path, enters it and the panel stays; the next name typed is saved
# there.
# - ".." goes up from where the program was started;
# - "top/.." stays where the panel is;
# - "top/a/../b" goes to top/b;
# - a path from the root goes there.
# Each time the song is written into the folder entered, and nowhere else;
# the title names the file written.
import os

from zte2e import FILE_PANEL, FILE_PANEL_NAME_FIELD, check, quit_with_ctrl_q, song_info, tree_hashes

BUTTON_BPM_PLUS = 210
# The save panel's file list, in logical coordinates.
PANEL_LIST = (15, 76, 290, 108)


def type_name(s, shown, typed, label):
    """A click into the name field, the `shown` name in it replaced by
    `typed`, Return to end the edit; the panel as it then stands. The keys
    go in small runs, each taken before the next: a long run would overflow
    the program's event queue."""
    s.click(*FILE_PANEL_NAME_FIELD)
    s.key("End")
    left = len(shown) + 2
    while left > 0:
        s.key(*(["BackSpace"] * min(left, 20)), delay_ms=5)
        left -= 20
        s.settled_screenshot(label + "-deleting")
    s.type(typed)
    s.key("Return")  # ends the edit
    return s.settled_screenshot(label)


def run(s):
    work = os.path.join(s.dir, "work")
    for folder in ("top/a", "top/b", "far"):
        os.makedirs(os.path.join(work, folder))
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")
    s.start(cwd=os.path.join(work, "top"))
    s.wait_title("ZarvoTracker - Untitled.xm", 20)
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - Untitled.xm (modified)", 10)
    main = s.settled_screenshot("changed")

    # (folder typed, whether the list changes, name saved, where it lands)
    steps = [
        ("..", True, "up", "up.xm"),
        ("top/..", False, "stay", "stay.xm"),
        ("top/a/../b", True, "there", "top/b/there.xm"),
        (os.path.join(work, "far"), True, "abs", "far/abs.xm"),
    ]
    written = []
    proposed = "Untitled.xm"
    for n, (folder, moves, name, lands) in enumerate(steps):
        before = tree_hashes(work)
        s.key("ctrl+shift+s")
        s.wait_changed("panel-%d" % n, main, FILE_PANEL, "the save panel")
        typed = type_name(s, proposed, folder, "folder-%d-typed" % n)
        s.key("Return")  # enters the folder
        if moves:
            s.wait_changed("folder-%d-entered" % n, typed, PANEL_LIST, "the list of %r" % folder)
        else:
            entered = s.settled_screenshot("folder-%d-entered" % n)
            check(entered.region(*PANEL_LIST) == typed.region(*PANEL_LIST), "%r moved the list" % folder)
        check(tree_hashes(work) == before, "entering %r wrote a file" % folder)
        type_name(s, folder, name, "name-%d-typed" % n)
        s.key("Return")  # saves
        s.wait_title("ZarvoTracker - %s" % os.path.basename(lands), 10)
        written.append(lands)
        found = sorted(os.path.relpath(os.path.join(d, f), work) for d, _, files in os.walk(work) for f in files)
        check(found == sorted(written), "%r then %r wrote %s" % (folder, name, found))
        info = song_info(s, os.path.join(work, lands))
        check(info.get("bpm") == "126", "%s: %s" % (lands, info))
        main = s.settled_screenshot("saved-%d" % n)
        proposed = os.path.basename(lands)

    quit_with_ctrl_q(s, main)
