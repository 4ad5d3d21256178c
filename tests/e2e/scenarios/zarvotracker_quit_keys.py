# program: zarvotracker
# Quitting through the keyboard and the settings it leaves: a first run
# (no configuration file) quit through "Exit" and Return writes a file whose
# first pair is VERSION 36997; in the Fasttracker II layout (EDITMODE 1)
# Escape asks "Quit ZarvoTracker?" and a second Escape answers No; in the
# program's own layout Ctrl+Q asks the same, Escape keeps the program and
# Return ends it. The box equals the headless picture in docs/quit-box.png.
import os
import struct

from zte2e import Picture, check, wait_for

BUTTON_EXIT = 110
QUIT_BOX = (15, 83, 290, 74)


def config_pairs(s):
    """The pairs of the configuration file in the private HOME, in order."""
    with open(os.path.join(s.home, ".zarvotracker_config"), "rb") as f:
        data = f.read()
    count, = struct.unpack_from("<I", data, 0)
    pos, pairs = 4, []
    for _ in range(count):
        fields = []
        for _ in range(2):
            n, = struct.unpack_from("<I", data, pos)
            fields.append(data[pos + 4:pos + 4 + n].decode("latin-1"))
            pos += 4 + n
        pairs.append(tuple(fields))
    return pairs


def expect_quit_box(s, label):
    """Waits for the quit box and checks it against the headless picture."""
    want = Picture.load(os.path.join(s.source_dir, "docs", "quit-box.png")).region(*QUIT_BOX)
    wait_for(lambda: s.screenshot(label).region(*QUIT_BOX) == want, 10, "the quit box (%s)" % label)
    s.settled_screenshot(label)


def expect_no_box(s, before, label):
    wait_for(lambda: s.screenshot(label).region(*QUIT_BOX) == before.region(*QUIT_BOX), 10,
             "the quit box to close (%s)" % label)
    s.check_running()


def run(s):
    _, places = s.headless_frame([BUTTON_EXIT])
    exit_button = s.control_centre(places, BUTTON_EXIT)

    # A first run: no configuration file until the program ends.
    config = os.path.join(s.home, ".zarvotracker_config")
    check(not os.path.exists(config), "a configuration file before the first run")
    s.start()
    s.settled_screenshot("first-run")
    s.click(*exit_button)
    expect_quit_box(s, "exit-quit-box")
    s.key("Return")
    check(s.wait_exit() == 0, "Return on the quit box did not end the program with 0")
    pairs = config_pairs(s)
    check(pairs and pairs[0] == ("VERSION", "36997"), "the first pair is %r" % (pairs[:1],))
    check(("EDITMODE", "0") in pairs, "no EDITMODE 0 among the pairs written")

    # The Fasttracker II layout: Escape is the quit key.
    s.write_settings({"EDITMODE": 1})
    s.start()
    main = s.settled_screenshot("ft2-start")
    s.key("Escape")
    expect_quit_box(s, "ft2-escape-quit-box")
    s.key("Escape")
    expect_no_box(s, main, "ft2-escape-no")
    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")

    # The program's own layout: Ctrl+Q asks, Escape stops the program
    # playing (nothing plays) and does not quit.
    s.write_settings({"EDITMODE": 0})
    s.start()
    main = s.settled_screenshot("own-start")
    s.key("Escape")
    s.check_running()
    check(s.settled_screenshot("own-escape").region(*QUIT_BOX) == main.region(*QUIT_BOX),
          "Escape in the own layout changed the screen")
    s.key("ctrl+q")
    expect_quit_box(s, "own-ctrl-q-quit-box")
    s.key("Escape")
    expect_no_box(s, main, "own-ctrl-q-no")
    s.key("ctrl+q")
    expect_quit_box(s, "own-ctrl-q-again")
    s.key("Return")
    check(s.wait_exit() == 0, "Return on the quit box did not end the program with 0")
