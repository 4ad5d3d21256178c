# program: zarvotracker
# Settings and keys as the program meets them under X: a damaged
# configuration file starts the program with the defaults; Ctrl, Shift and
# Alt typed on the keyboard reach the key bindings of both layouts; the
# on-screen "Sh" relabels the extended keyboard as the headless picture
# shows it.
import os
import struct

from zte2e import Picture, check

FOLLOW_SONG = 603
INSTRUMENTS = 2002


def region_of(shot, place):
    x, y, w, h, _ = place
    return shot.region(x, y, w, h)


def expect_picture(s, shot, name, top=0):
    expected = Picture.load(os.path.join(s.source_dir, "docs", name))
    diff = [(x, y) for (x, y) in shot.differences(expected) if y >= top]
    check(not diff, "%d pixels differ from docs/%s, first %s" % (len(diff), name, diff[:3]))


def damaged_file(s):
    # A count far beyond the file and a pair cut off in its key.
    data = struct.pack("<I", 0x7F000005) + struct.pack("<I", 8) + b"EDIT"
    with open(os.path.join(s.home, ".zarvotracker_config"), "wb") as f:
        f.write(data)


def run(s):
    frame, places = s.headless_frame(controls=(FOLLOW_SONG, INSTRUMENTS), home=s.dir)

    damaged_file(s)
    s.start()
    shot = s.settled_screenshot("damaged-file")
    diff = shot.differences(frame)
    check(not diff, "a damaged file: %d pixels differ from the default frame, first %s" % (len(diff), diff[:3]))

    # Ctrl+F toggles following the song, whichever Ctrl; its button is in
    # the title line of the "Song" page.
    s.click(57 + 27, 240 - 8)
    s.move(319, 0)
    follow = region_of(s.settled_screenshot("song-page"), places[FOLLOW_SONG])
    s.key("ctrl+f")
    toggled = s.settled_screenshot("follow-song-off")
    check(region_of(toggled, places[FOLLOW_SONG]) != follow, "ctrl+f left the follow-song button alone")
    s.key("Control_R+f")
    back = s.settled_screenshot("follow-song-on")
    check(region_of(back, places[FOLLOW_SONG]) == follow, "a second ctrl+f did not switch following back")

    # The on-screen Shift relabels the extended keyboard.
    s.click(2 + 27, 240 - 8)
    s.click(320 - 13, 240 - 119 + 28)
    s.click(2 + 7, 240 - 132 + 45)
    s.move(319, 0)
    expect_picture(s, s.settled_screenshot("extended-shift"), "input-panel-extended-shift.png", 240 - 132)
    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")

    # The Fasttracker II layout: Shift+Down moves the instrument selection
    # (the list is on the "Ins." page).
    s.write_settings({"EDITMODE": 1})
    s.start()
    s.click(112 + 27, 240 - 8)
    s.move(319, 0)
    before = region_of(s.settled_screenshot("ft2-start"), places[INSTRUMENTS])
    s.key("shift+Down")
    moved = region_of(s.settled_screenshot("ft2-shift-down"), places[INSTRUMENTS])
    check(moved != before, "shift+Down did not move the instrument selection")
    s.key("shift+Up")
    check(region_of(s.settled_screenshot("ft2-shift-up"), places[INSTRUMENTS]) == before,
          "shift+Up did not move the selection back")
    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")
