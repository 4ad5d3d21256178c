# program: zarvotracker
# Names of odd shapes typed into Save As, with the real program:
# - "song." is written as song.xm, "tune.xm " as tune.xm, "two. ." as
#   two.xm: the dots and blanks a name ends with go before the extension
#   is added; the title names the file written.
# - ".xm", ".", two blanks, "...", ".XM " and ".song.xm" (hidden, though it
#   has a stem) write nothing: a message stands where the panel was, Return
#   brings the panel back with the name typed, Escape cancels; the folder is
#   as it was, hidden files included.
# - The Load panel lists what was written: a letter picks tune.xm, Return
#   loads it, and the song read is the one saved.
import os

from zte2e import FILE_PANEL, check, quit_with_ctrl_q, song_info, tree_hashes, type_panel_name

BUTTON_BPM_PLUS = 210
# The message over the main screen: a box of two lines.
MESSAGE_BOX = (15, 77, 290, 86)
# The name field and the panel's top rows, buttons and sort line; the list's
# selection is drawn brighter once the list has the keys again.
PANEL_NAME = (15, 188, 290, 12)
PANEL_TOP = (5, 5, 310, 70)

WRITTEN = [("song.", "song.xm"), ("tune.xm ", "tune.xm"), ("two. .", "two.xm")]
REFUSED = [".xm", ".", "  ", "...", ".XM ", ".song.xm"]


def type_into_save_as(s, main, typed, label):
    """Ctrl+Shift+S, the proposed name replaced by `typed`, Return to end
    the edit; the panel as it then stands."""
    s.key("ctrl+shift+s")
    s.wait_changed(label + "-panel", main, FILE_PANEL, "the save panel")
    type_panel_name(s, typed)
    s.key("Return")  # ends the edit
    return s.settled_screenshot(label + "-typed")


def run(s):
    work = os.path.join(s.dir, "work")
    os.makedirs(work)
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")
    s.start(cwd=work)
    s.wait_title("ZarvoTracker - Untitled.xm", 20)
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - Untitled.xm (modified)", 10)
    main = s.settled_screenshot("changed")

    written = []
    for n, (typed, name) in enumerate(WRITTEN):
        type_into_save_as(s, main, typed, "written-%d" % n)
        s.key("Return")  # saves
        s.wait_title("ZarvoTracker - %s" % name, 10)
        written.append(name)
        check(sorted(os.listdir(work)) == sorted(written), "%r wrote %s" % (typed, sorted(os.listdir(work))))
        check(song_info(s, os.path.join(work, name)).get("bpm") == "126", "%s: %s" % (name, song_info(s, name)))
        main = s.settled_screenshot("saved-%d" % n)

    before = tree_hashes(work)
    for n, typed in enumerate(REFUSED):
        panel = type_into_save_as(s, main, typed, "refused-%d" % n)
        s.key("Return")
        message = s.wait_changed("refused-%d-message" % n, panel, MESSAGE_BOX, "the message for %r" % typed)
        check(message.region(*MESSAGE_BOX) != main.region(*MESSAGE_BOX), "no message is drawn for %r" % typed)
        s.key("Return")
        back = s.wait_like("refused-%d-back" % n, panel, PANEL_NAME, "the panel back with %r" % typed)
        check(back.region(*PANEL_TOP) == panel.region(*PANEL_TOP), "the panel is not back whole")
        s.key("Escape")
        s.wait_like("refused-%d-cancelled" % n, main, FILE_PANEL, "the panel cancelled")
        check(tree_hashes(work) == before, "%r wrote %s" % (typed, sorted(os.listdir(work))))
        check(s.title() == "ZarvoTracker - two.xm", "the title is %r" % s.title())

    # The Load panel lists what was written: "t" picks tune.xm.
    s.key("ctrl+o")
    s.wait_changed("load-panel", main, FILE_PANEL, "the load panel")
    s.key("t")
    s.settled_screenshot("load-picked")
    s.key("Return")
    s.wait_title("ZarvoTracker - tune.xm", 20)
    s.key("Escape")  # stops the song a load may start
    quit_with_ctrl_q(s, s.settled_screenshot("loaded"))
