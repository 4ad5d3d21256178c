# program: standin
# Window size, title and icon name at scale 1, 2 and turned; the turned and
# the scaled pictures show the same logical screen; closing the window ends
# the program with 0 after the application agreed.
from zte2e import check


def run(s):
    s.start()
    check(s.size() == (320, 240), "size %s at scale 1" % (s.size(),))
    check(s.title() == "ZarvoTracker - Untitled.xm", "title %r" % s.title())
    check(s.icon_name() == "ZarvoTracker", "icon name %r" % s.icon_name())
    plain = s.settled_screenshot("scale1")
    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")
    log = s.log_lines()
    for line in ("quit requested", "shutDown", "deleted"):
        check(line in log, "%r missing after the close" % line)

    for scale, orientation, size in ((2, "NORMAL", (640, 480)), (1, "ROTATE90CW", (240, 320)),
                                     (2, "ROTATE90CCW", (480, 640))):
        args = ["-orientation", orientation] if orientation != "NORMAL" else []
        s.start(*args, scale=scale, orientation=orientation)
        check(s.size() == size, "size %s at scale %d, %s" % (s.size(), scale, orientation))
        shot = s.settled_screenshot("scale%d-%s" % (scale, orientation))
        diff = shot.logical(scale, orientation).differences(plain)
        check(not diff, "%d pixels differ from the unscaled picture at scale %d, %s, first %s" %
              (len(diff), scale, orientation, diff[:3]))
        s.close_window()
        check(s.wait_exit() == 0, "exit code")
