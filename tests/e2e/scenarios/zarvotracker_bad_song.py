# program: zarvotracker
# A song named on the command line that cannot be loaded (a mistyped name, a
# damaged module, a folder) leaves a box on the screen that says why: the
# Return start-up sends after the file neither closes it nor plays the empty
# song. The user's own Return closes it, and the screen then stays still (a
# playing song would move the pattern cursor).
import os
import time

from zte2e import check, wait_for

# The middle of the screen, where the error box sits.
MIDDLE = (40, 90, 240, 60)


def run(s):
    s.start()
    quiet = s.settled_screenshot("no-file").region(*MIDDLE)
    s.close_window()
    check(s.wait_exit() == 0, "exit code without a file")

    with open(os.path.join(s.dir, "damaged.xm"), "wb") as f:
        f.write(b"Extended Module: " + b"\xff" * 383)
    os.makedirs(os.path.join(s.dir, "folder.xm"))
    for name in ("mistyped.xm", "damaged.xm", "folder.xm"):
        label = name.replace(".", "-")
        s.start(name)
        box = s.settled_screenshot(label).region(*MIDDLE)
        check(box != quiet, "%s: nothing says why the song did not load" % name)
        check(s.title() == "ZarvoTracker - Untitled.xm", "%s: title %r" % (name, s.title()))
        time.sleep(0.5)
        check(s.screenshot(label + "-later").region(*MIDDLE) == box, "%s: the box went away by itself" % name)

        s.key("Return")
        wait_for(lambda: s.screenshot(label + "-answered").region(*MIDDLE) == quiet, 10,
                 "%s: the box to close" % name)
        s.settled_screenshot(label + "-answered")
        s.close_window()
        check(s.wait_exit() == 0, "%s: exit code" % name)
