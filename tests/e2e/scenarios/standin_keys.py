# program: standin
# Keys through a real X server: X key codes become set-1 scan codes (Escape
# stays Escape, the top-row 1 is a digit), and Shift, Ctrl and Alt reach
# the toolkit's modifiers from either side.
from zte2e import check


def run(s):
    s.start()
    s.key("q", "1", "Escape")
    s.wait_log("key down vk=81 sc=16 char=113 mod=0")
    s.wait_log("key down vk=49 sc=2 char=49 mod=0")
    s.wait_log("key down vk=27 sc=1 char=27 mod=0")
    s.wait_log("char 113")

    s.key("shift+a")
    s.wait_log("key down vk=65 sc=30 char=65 mod=2")
    s.key("alt+x")
    s.wait_log(lambda l: l.startswith("key down vk=88 sc=45") and l.endswith("mod=1"), what="Alt+x")

    # Ctrl+F with either Ctrl toggles the button.
    s.key("ctrl+f")
    s.wait_log("follow 1")
    s.key("Control_R+f")
    s.wait_log("follow 0")
    check(any(l.startswith("key down vk=70") and l.endswith("mod=4") for l in s.log_lines()),
          "Ctrl+F without the Ctrl bit")

    # Cursor keys are keys without the mouse emulator.
    s.key("Up", "Control_L")
    s.wait_log("key down vk=38 sc=18656 char=0 mod=0")
    s.wait_log(lambda l: l.startswith("key down vk=162 sc=29"), what="left Ctrl")
