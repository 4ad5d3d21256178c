# program: zarvotracker
# The window at scale 1, at scale 2 (from the settings) and turned: its
# size, title and icon name, and a picture equal to the frame the memory
# display draws; closing the window ends the program with 0.
from zte2e import check


def compare(shot, frame, what):
    diff = shot.differences(frame)
    check(not diff, "%s: %d pixels differ from the headless frame, first %s" % (what, len(diff), diff[:5]))


def run(s):
    frame, _ = s.headless_frame()
    for scale, orientation, size in ((1, "NORMAL", (320, 240)), (2, "NORMAL", (640, 480)),
                                     (1, "ROTATE90CW", (240, 320))):
        if scale != 1:
            s.write_settings({"SCREENSCALEFACTOR": scale})
        args = ["-orientation", orientation] if orientation != "NORMAL" else []
        s.start(*args, scale=scale, orientation=orientation)
        what = "scale %d, %s" % (scale, orientation)
        check(s.size() == size, "%s: window %s" % (what, s.size()))
        check(s.title() == "ZarvoTracker - Untitled.xm", "%s: title %r" % (what, s.title()))
        check(s.icon_name() == "ZarvoTracker", "%s: icon name %r" % (what, s.icon_name()))
        compare(s.settled_screenshot("start-%d-%s" % (scale, orientation)).logical(scale, orientation), frame, what)
        s.close_window()
        check(s.wait_exit() == 0, "%s: exit code after closing the window" % what)
        # Each run starts from the settings under test, not the last run's.
        s.write_settings({})
