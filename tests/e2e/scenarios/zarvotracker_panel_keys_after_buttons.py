# program: zarvotracker
# Keys after a click on an Open panel's button, with the real program: the
# panel opened in a/b, a click into the name field (which takes the keys),
# then "Parent": the list of a/ has the keys again. Down moves the
# selection bar from "../" to "b/", a letter picks alpha.xm, and Return
# loads it (it does not press "Parent" again).
import os

from zte2e import FILE_PANEL, FILE_PANEL_NAME_FIELD, check, file_panel_row, quit_with_ctrl_q, write_small_xm

PANEL_PARENT = (160, 49)
# A point of a row's selection bar right of every name.
BAR_X = 250


def bar(picture, row):
    return picture.pixel(BAR_X, file_panel_row(row)[1])


def run(s):
    work = os.path.join(s.dir, "work")
    os.makedirs(os.path.join(work, "a", "b"))
    write_small_xm(os.path.join(work, "a", "alpha.xm"), title="alpha")
    write_small_xm(os.path.join(work, "a", "b", "inner.xm"), title="inner")
    write_small_xm(os.path.join(work, "above.xm"), title="above")
    s.start(cwd=os.path.join(work, "a", "b"))
    s.wait_title("ZarvoTracker - Untitled.xm", 20)
    main = s.settled_screenshot("main")

    s.key("ctrl+o")
    panel = s.wait_changed("panel", main, FILE_PANEL, "the open panel")
    s.click(*FILE_PANEL_NAME_FIELD)
    s.click(*PANEL_PARENT)
    parent = s.wait_changed("parent", panel, FILE_PANEL, "the list of a/")
    # The list's face is shaded from top to bottom: each row has its own
    # colour where no bar is.
    selected = bar(parent, 0)
    check(bar(parent, 1) != selected, "no selection bar on ../ after Parent")

    s.key("Down")
    down = s.wait_changed("down", parent, FILE_PANEL, "Down to move the selection")
    check(bar(down, 1) == selected and bar(down, 0) != selected,
          "Down did not select b/: %r %r" % (bar(down, 0), bar(down, 1)))
    s.key("a")
    picked = s.wait_changed("letter", down, FILE_PANEL, "a letter to pick alpha.xm")
    check(bar(picked, 2) == selected and bar(picked, 1) != selected, "a did not select alpha.xm")

    s.key("Return")
    s.wait_title("ZarvoTracker - alpha.xm", 20)
    s.key("Escape")  # stops the song the load may start
    quit_with_ctrl_q(s, s.settled_screenshot("loaded"))
