# program: zarvotracker
# With -mouseemu the cursor keys take the pointer to the window's edge (and
# no further), and left Ctrl clicks where it stands: on the "Jam" tab the
# lower area changes page.
import time

from zte2e import check, wait_for

TAB_JAM = 104  # in the tab bar 3042 along the bottom


def run(s):
    _, places = s.headless_frame([TAB_JAM])
    s.control_centre(places, TAB_JAM)
    ex, ey, ew, eh, _ = places[TAB_JAM]

    s.start("-mouseemu")
    s.key_down("Right")
    s.key_down("Down")
    wait_for(lambda: s.pointer() == (319, 239), 15, "the emulated pointer at the corner (%s)" % (s.pointer(),))
    time.sleep(0.2)
    s.key_up("Right")
    s.key_up("Down")
    check(s.pointer() == (319, 239), "the pointer went past the edge: %s" % (s.pointer(),))

    # Steer onto the button by short holds, looking where the pointer is.
    for _ in range(30):
        x, y = s.logical_pointer()
        if ex + 2 <= x < ex + ew - 2 and ey + 2 <= y < ey + eh - 2:
            break
        if x >= ex + ew - 2:
            s.hold("Left", 0.05)
        elif x < ex + 2:
            s.hold("Right", 0.03)
        if y >= ey + eh - 2:
            s.hold("Up", 0.03)
        elif y < ey + 2:
            s.hold("Down", 0.03)
    x, y = s.logical_pointer()
    check(ex <= x < ex + ew and ey <= y < ey + eh, "could not steer onto the tab: %s" % ((x, y),))

    before = s.settled_screenshot("before-click")
    s.key("Control_L")
    wait_for(lambda: s.screenshot("jam-page").differences(before), 10,
             "the Jam page after the emulated click on its tab")
    s.close_window()
    check(s.wait_exit() == 0, "exit code")
