# program: standin
# With -mouseemu the cursor keys move the pointer up to the window's edge and
# left Ctrl clicks where it stands.
import time

from zte2e import check, wait_for


def run(s):
    s.start("-mouseemu")
    s.move(0, 0)
    s.key_down("Right")
    s.key_down("Down")
    wait_for(lambda: s.pointer() == (319, 239), 15, "the pointer at the bottom-right corner (now %s)" %
             (s.pointer(),))
    s.key_up("Right")
    s.key_up("Down")
    time.sleep(0.2)
    check(s.pointer() == (319, 239), "the pointer left the window: %s" % (s.pointer(),))
    check(not any(l.startswith("key down vk=39") or l.startswith("key down vk=40") for l in s.log_lines()),
          "the emulator let the cursor keys through")

    s.key("Control_L")
    s.wait_log("left down 319 239")
    s.wait_log("left up 319 239")
