# program: zarvotracker
# A FIFO where the settings file belongs (~/.zarvotracker_config) is no
# settings file: the window comes up at once with the defaults (320 x 240,
# the untitled song), and quitting ends the program without waiting for the
# FIFO's other end or putting a file in its place. Nothing ever writes to the
# FIFO, so a program that opened it would wait for good.
import os
import stat

from zte2e import Failure, check

UNTITLED = "ZarvoTracker - Untitled.xm"


def run(s):
    config = os.path.join(s.home, ".zarvotracker_config")
    os.mkfifo(config)
    before = os.lstat(config)

    try:
        s.start(timeout=15)
    except Failure as e:
        raise Failure("no window within 15 s with a FIFO for the settings file: %s" % e)
    check(s.title() == UNTITLED, "title %r" % s.title())
    check(s.size() == (320, 240), "the window is %dx%d, not the default size" % s.size())
    s.settled_screenshot("defaults")

    s.close_window()
    check(s.wait_exit(10) == 0, "quitting did not end the program: %s" % s.stderr()[-500:])
    after = os.lstat(config)
    check(stat.S_ISFIFO(after.st_mode) and after.st_ino == before.st_ino, "the FIFO was replaced")
    check(os.listdir(s.home) == [".zarvotracker_config"], "left in HOME: %s" % os.listdir(s.home))
    check("Cannot write the settings to %s" % config in s.stderr(), "nothing says the settings were not kept: %r"
          % s.stderr()[-500:])
