# program: zarvotracker
# The about page (the main menu's "About", button 538) under X: the stars move
# behind the logo between two pictures 100 ms apart while the logo's opaque
# pixels stay those of docs/logo-small.png, and a click closes the page.
import os
import time

from zte2e import Picture, check, wait_for

BUTTON_ABOUT = 538
TOP = 240 - 118  # the page's top; the logo starts 2 pixels inside


def logo_matches(shot, logo):
    """The window pixels that show the logo's own colour (not black)."""
    same = set()
    for y in range(logo.height):
        for x in range(logo.width):
            c = logo.pixel(x, y)
            if c != (0, 0, 0) and shot.pixel(2 + x, TOP + 2 + y) == c:
                same.add((x, y))
    return same


def run(s):
    _, places = s.headless_frame([BUTTON_ABOUT])
    x, y = s.control_centre(places, BUTTON_ABOUT)
    logo = Picture.load(os.path.join(s.source_dir, "docs", "logo-small.png"))

    s.start()
    before = s.settled_screenshot("main")
    s.click(x, y)
    s.move(319, 0)
    wait_for(lambda: len(s.screenshot("opening").differences(before)) > 5000, 10, "the about page to open")

    first = s.screenshot("about-1")
    time.sleep(0.1)
    second = s.screenshot("about-2")
    # Stars move behind the logo (inside its box, off its opaque pixels).
    a, b = logo_matches(first, logo), logo_matches(second, logo)
    moved = [(px, py) for (px, py) in first.differences(second)
             if TOP + 2 <= py < TOP + 2 + 100 and (px - 2, py - TOP - 2) not in a]
    check(len(moved) > 20, "only %d pixels moved behind the logo" % len(moved))
    # The opaque letters and waveform are there in both pictures, unchanged.
    check(len(a) > 3000, "only %d pixels show the logo" % len(a))
    check(len(a & b) > 0.98 * len(a), "the logo changed between pictures: %d of %d" % (len(a & b), len(a)))

    s.click(160, 200)
    s.move(319, 0)
    after = s.settled_screenshot("closed")
    diff = [p for p in after.differences(before) if p[1] >= 240 - 80]
    check(not diff, "%d pixels of the main menu differ after closing, first %s" % (len(diff), diff[:3]))

    s.close_window()
    check(s.wait_exit() == 0, "exit code")
