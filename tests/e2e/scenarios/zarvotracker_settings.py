# program: zarvotracker
# The settings screen by its keys: "48000 Hz" on the mixer page and the
# splash-screen box on the third "Misc." page, then Ok, and quitting
# (Ctrl+Q, Yes) writes both into the configuration file; started again, the
# screen shows them. The same changes ended with Cancel, or left open when
# the window is closed, leave the file as it was.
import os
import struct

from zte2e import check, wait_for

# The panel is 148 pixels high along the bottom of the 320 x 240 screen.
PANEL_Y = 240 - 148
# "48000 Hz", the fourth row of the mix-frequency group on the second page
# (the group at (160, PANEL_Y + 13), rows 13 pixels apart, the button at the
# left of each row).
HZ_48000 = (160 + 7, PANEL_Y + 13 + 4 + 3 * 13)
HZ_44100 = (160 + 7, PANEL_Y + 13 + 4 + 2 * 13)
MIX_GROUP = (160, PANEL_Y + 13, 160, 56)
# The category buttons are (320 - 34) / 4 = 71 wide from x 4; ">" follows.
MISC = (4 + 3 * 71 + 35, PANEL_Y + 118 + 6)
NEXT_PAGE = (4 + 4 * 71 + 1 + 13 + 6, PANEL_Y + 118 + 6)
SPLASH_BOX = (160 + 144 + 4, PANEL_Y + 26 + 4)
SPLASH_AREA = (160 + 140, PANEL_Y + 22, 18, 14)
OK = (320 - 153 + 23, PANEL_Y + 134 + 5)
CANCEL = (320 - 55 + 25, PANEL_Y + 134 + 5)


def read_settings(path):
    """The pairs of a configuration file: a count, then length-prefixed key
    and value texts."""
    with open(path, "rb") as f:
        data = f.read()
    (count,), at, pairs = struct.unpack_from("<I", data, 0), 4, {}
    for _ in range(count):
        (n,) = struct.unpack_from("<I", data, at)
        key = data[at + 4:at + 4 + n].decode()
        at += 4 + n
        (n,) = struct.unpack_from("<I", data, at)
        pairs[key] = data[at + 4:at + 4 + n].decode()
        at += 4 + n
    return pairs


def open_settings(s, label):
    before = s.settled_screenshot(label + "-main")
    s.key("ctrl+alt+c")
    wait_for(lambda: s.screenshot(label + "-opening").region(0, PANEL_Y, 320, 148) !=
             before.region(0, PANEL_Y, 320, 148), 10, "the settings screen")
    return s.settled_screenshot(label + "-open")


def click_and_settle(s, point, label):
    s.click(*point)
    s.move(319, 0)
    return s.settled_screenshot(label)


def quit_with_yes(s, label):
    main = s.settled_screenshot(label)
    s.key("ctrl+q")
    wait_for(lambda: s.screenshot(label + "-box").region(15, 83, 290, 74) != main.region(15, 83, 290, 74), 10,
             "the quit box")
    s.key("Return")
    check(s.wait_exit() == 0, "the program did not end with 0 after Yes")


def run(s):
    config = os.path.join(s.home, ".zarvotracker_config")
    s.write_settings({"MIXERFREQ": 44100, "SHOWSPLASH": 1})

    # Ok: both changes reach the file.
    s.start()
    opened = open_settings(s, "ok")
    chosen = click_and_settle(s, HZ_48000, "ok-48000")
    check(chosen.region(*MIX_GROUP) != opened.region(*MIX_GROUP), "the mix frequency group did not change")
    s.click(*MISC)
    misc = click_and_settle(s, NEXT_PAGE, "ok-misc")
    unticked = click_and_settle(s, SPLASH_BOX, "ok-splash")
    check(unticked.region(*SPLASH_AREA) != misc.region(*SPLASH_AREA), "the splash box did not change")
    click_and_settle(s, OK, "ok-closed")
    quit_with_yes(s, "ok-quit")
    pairs = read_settings(config)
    check(pairs.get("MIXERFREQ") == "48000", "MIXERFREQ %r" % pairs.get("MIXERFREQ"))
    check(pairs.get("SHOWSPLASH") == "0", "SHOWSPLASH %r" % pairs.get("SHOWSPLASH"))

    # Started again, the pages show what was chosen.
    s.start()
    reopened = open_settings(s, "again")
    check(reopened.region(*MIX_GROUP) == chosen.region(*MIX_GROUP), "48000 Hz is not chosen after the restart")
    s.click(*MISC)
    misc_again = click_and_settle(s, NEXT_PAGE, "again-misc")
    check(misc_again.region(*SPLASH_AREA) == unticked.region(*SPLASH_AREA), "the splash box is ticked again")

    # Cancel: the same kind of changes leave the file as it was.
    click_and_settle(s, (4 + 35, PANEL_Y + 118 + 6), "cancel-io")
    click_and_settle(s, HZ_44100, "cancel-44100")
    s.click(*MISC)
    click_and_settle(s, SPLASH_BOX, "cancel-splash")
    click_and_settle(s, CANCEL, "cancel-closed")
    quit_with_yes(s, "cancel-quit")
    pairs = read_settings(config)
    check(pairs.get("MIXERFREQ") == "48000", "MIXERFREQ %r after Cancel" % pairs.get("MIXERFREQ"))
    check(pairs.get("SHOWSPLASH") == "0", "SHOWSPLASH %r after Cancel" % pairs.get("SHOWSPLASH"))

    # The window closed with the changes still open on the screen: they were
    # never applied, so the file keeps what it held.
    s.start()
    opened = open_settings(s, "close")
    chosen = click_and_settle(s, HZ_44100, "close-44100")
    check(chosen.region(*MIX_GROUP) != opened.region(*MIX_GROUP), "44100 Hz was not chosen before closing")
    s.click(*MISC)
    misc = click_and_settle(s, NEXT_PAGE, "close-misc")
    ticked = click_and_settle(s, SPLASH_BOX, "close-splash")
    check(ticked.region(*SPLASH_AREA) != misc.region(*SPLASH_AREA), "the splash box did not change before closing")
    s.close_window()
    check(s.wait_exit() == 0, "the program did not end with 0 when its window was closed")
    pairs = read_settings(config)
    check(pairs.get("MIXERFREQ") == "48000", "MIXERFREQ %r after closing the window" % pairs.get("MIXERFREQ"))
    check(pairs.get("SHOWSPLASH") == "0", "SHOWSPLASH %r after closing the window" % pairs.get("SHOWSPLASH"))
