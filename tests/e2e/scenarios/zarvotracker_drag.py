# program: zarvotracker
# A real mouse drag on a list's scroll bar scrolls the list: the instrument
# list of the Ins. page, with a song of more instruments than it shows.
import os

from zte2e import wait_for, write_small_xm

LIST_INSTRUMENTS = 2002


def run(s):
    song = write_small_xm(os.path.join(s.dir, "small.xm"), instruments=24)
    _, places = s.headless_frame([LIST_INSTRUMENTS], song=song, page="Ins.")
    s.control_centre(places, LIST_INSTRUMENTS)
    lx, ly, lw, lh, _ = places[LIST_INSTRUMENTS]

    s.start(song)
    s.wait_title("ZarvoTracker - small.xm")
    s.key("Escape")
    s.show_page(places, "Ins.")
    before = s.settled_screenshot("list-before").region(lx, ly, lw, lh)
    # The vertical scroll bar runs down the list's right edge.
    s.drag(lx + lw - 5, ly + 12, lx + lw - 5, ly + lh - 6)
    wait_for(lambda: s.screenshot("list-after").region(lx, ly, lw, lh) != before, 10,
             "the instrument list to scroll with the drag")
