# program: zarvotracker
# Ctrl+F with either Ctrl toggles the follow-song button (on the Song page).
from zte2e import wait_for

BUTTON_FOLLOW_SONG = 603


def run(s):
    _, places = s.headless_frame([BUTTON_FOLLOW_SONG], page="Song")
    s.control_centre(places, BUTTON_FOLLOW_SONG)
    bx, by, bw, bh, _ = places[BUTTON_FOLLOW_SONG]

    s.start()
    s.show_page(places, "Song")
    initial = s.settled_screenshot("follow-initial").region(bx, by, bw, bh)
    s.key("ctrl+f")
    wait_for(lambda: s.screenshot("follow-left-ctrl").region(bx, by, bw, bh) != initial, 10,
             "the follow-song button to change with left Ctrl+F")
    s.key("Control_R+f")
    wait_for(lambda: s.screenshot("follow-right-ctrl").region(bx, by, bw, bh) == initial, 10,
             "the follow-song button back with right Ctrl+F")
