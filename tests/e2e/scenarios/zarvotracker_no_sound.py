# program: zarvotracker
# What the README tells of a machine without sound. Started as it says, with
# SDL_AUDIODRIVER=dummy: no message, and a song named on the command line
# plays (its rows go by) in silence. With an SDL audio driver that cannot
# open (a name SDL does not know, which fails on any machine): the first
# screen is the box "Sound driver initialization failed", standard error
# says "SDL: Failed to open audio device!", and once the box is answered the
# tracker goes on, but "Play Sng" plays nothing.
import os

from zte2e import Failure, check, wait_for, write_small_xm

BOX = (15, 70, 290, 100)
BOX_OKAY = (160, 148)
GRID = (0, 10, 320, 100)
BUTTON_PLAY_SONG = "3004/542"
RECIPE = "SDL_AUDIODRIVER=dummy build/bin/zarvotracker"


def rows_go_by(s, label):
    first = s.screenshot(label)
    try:
        wait_for(lambda: s.screenshot(label).region(*GRID) != first.region(*GRID), 3, "the rows to go by")
        return True
    except Failure:
        return False


def run(s):
    readme = " ".join(open(os.path.join(s.source_dir, "README.md")).read().split())
    check(RECIPE in readme, "the README does not say to start the tracker as %r" % RECIPE)
    write_small_xm(os.path.join(s.dir, "song.xm"), rows=64)
    _, places = s.headless_frame([BUTTON_PLAY_SONG])

    s.audio_driver = "dummy"
    s.start("song.xm")
    s.wait_title("ZarvoTracker - song.xm", 20)
    check(rows_go_by(s, "dummy"), "with dummy the song does not play")
    check("Failed to open audio device" not in s.stderr(), "dummy did not open: %r" % s.stderr()[-300:])
    s.key("Escape")
    quiet = s.settled_screenshot("dummy stopped")
    s.close_window()
    check(s.wait_exit(10) == 0, "closing did not end the program with dummy")

    s.audio_driver = "no-such-driver"
    s.start("song.xm")
    wait_for(lambda: s.screenshot("no driver").region(*BOX) != quiet.region(*BOX), 10, "the sound driver message")
    box = s.settled_screenshot("no driver")
    check("SDL: Failed to open audio device!" in s.stderr(), "standard error: %r" % s.stderr()[-300:])
    s.click(*BOX_OKAY)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.wait_changed("answered", box, BOX, "the message to go on Okay")
    s.click(*s.control_centre(places, BUTTON_PLAY_SONG))
    check(not rows_go_by(s, "no driver, Play Sng"), "without a driver the song played")
    s.check_running()
    s.close_window()
    check(s.wait_exit(10) == 0, "closing did not end the program without a driver")
