# program: zarvotracker
# The main screen as the program shows it under X: each tab shows its page
# exactly as the headless pictures in docs/ show it, and "Exp." and
# "Shrink" switch the on-screen keyboards.
import os

from zte2e import Picture, check

PAGES = [("main", 2 + 27), ("song", 57 + 27), ("instruments", 112 + 27), ("scopes", 167 + 27), ("jam", 222 + 27)]


def expect_picture(s, shot, name, top=0):
    """The window equals the headless picture from row `top` down."""
    expected = Picture.load(os.path.join(s.source_dir, "docs", name))
    diff = [(x, y) for (x, y) in shot.differences(expected) if y >= top]
    check(not diff, "%d pixels differ from docs/%s, first %s" % (len(diff), name, diff[:3]))


def run(s):
    s.start()
    check(s.title() == "ZarvoTracker - Untitled.xm", "title %r" % s.title())
    check(s.size() == (320, 240), "size %s" % (s.size(),))
    expect_picture(s, s.settled_screenshot("start"), "main-screen-main.png")

    # Song first, so that clicking "Main" is a change of page too.
    for name, x in PAGES[1:] + PAGES[:1]:
        s.click(x, 240 - 8)
        s.move(319, 0)
        expect_picture(s, s.settled_screenshot(name), "main-screen-%s.png" % name)

    # "Exp." at the right edge of the default panel, "Shrink" on the
    # extended one's bottom row. Above the panels the pattern grid will draw;
    # until it is on the screen only the panels and below are compared.
    s.click(320 - 13, 240 - 119 + 28)
    s.move(319, 0)
    expect_picture(s, s.settled_screenshot("extended"), "input-panel-extended.png", 240 - 132)
    s.click(285 + 16, 240 - 132 + 45)
    s.move(319, 0)
    expect_picture(s, s.settled_screenshot("default"), "input-panel-default.png", 240 - 119)

    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")
