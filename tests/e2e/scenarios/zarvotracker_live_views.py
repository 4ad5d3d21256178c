# program: zarvotracker
# While a song plays, the scopes page differs from its silent picture; a click
# on the only sounding channel (channel 1 of write_small_xm's song) shows
# "MUTE" there and silences the disk audio; the title line's peak page shows
# bars. The Return that follows the named file plays it: Escape stops it first,
# so that the silent picture settles.
import os

from zte2e import check, wait_for, write_small_xm

CONTROL_SCOPES = 10004
CONTROL_PEAK = 10003
BUTTON_PEAK_PAGE = 601


def run(s):
    song = write_small_xm(os.path.join(s.dir, "small.xm"))
    _, places = s.headless_frame([CONTROL_SCOPES], song=song, page="Scopes")
    sx, sy, sw, sh, _ = places[CONTROL_SCOPES]

    s.start("small.xm")
    s.wait_title("ZarvoTracker - small.xm", 20)
    s.key("Escape")
    s.show_page(places, "Scopes")
    s.move(319, 0)
    silent = s.settled_screenshot("silent").region(sx, sy, sw, sh)
    s.key("Return")
    wait_for(lambda: s.audio_rms() > 0.01, 20, "sound in the disk audio")
    wait_for(lambda: s.screenshot("playing").region(sx, sy, sw, sh) != silent, 10, "the scopes to move")

    # Channel 1 has the first of four cells, 73 pixels wide.
    s.click(sx + 30, sy + sh // 2)
    s.move(319, 0)
    wait_for(lambda: s.audio_rms(44100) < 0.001, 10, "silence after muting channel 1")
    muted = s.screenshot("muted")
    yellow = [x for x in range(sx + 2, sx + 73) for y in range(sy + 20, sy + 44)
              if muted.pixel(x, y) == (255, 255, 0)]
    check(len(yellow) > 30, "no MUTE on channel 1 (%d yellow pixels)" % len(yellow))

    # Unmute and look at the peak page.
    s.click(sx + 30, sy + sh // 2)
    wait_for(lambda: s.audio_rms() > 0.01, 10, "sound again")
    _, title = s.headless_frame([CONTROL_PEAK, BUTTON_PEAK_PAGE], song=song, page="Song")
    s.show_page(title, "Song")
    s.click(*s.control_centre(title, BUTTON_PEAK_PAGE))
    s.move(319, 0)
    px, py, pw, ph, _ = title[CONTROL_PEAK]
    wait_for(lambda: any(s.screenshot("peak").pixel(x, py + ph // 2)[1] > 150
                         for x in range(px + 2, px + pw - 2)), 10, "bars on the peak page")
    s.close_window()
    check(s.wait_exit() == 0, "exit code")
