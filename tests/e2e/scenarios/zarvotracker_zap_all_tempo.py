# program: zarvotracker
# Zap, All gives a new song's tempo: dragonf.mod of the test data named on
# the command line, the Song page's BPM "+" twice and Spd "+" (127 and 7),
# Main, "Zap", "All", "Save current changes?" answered "No". The new
# Untitled.xm's Song page shows the BPM and speed a new song shows (the
# memory display's first frame), also after a play and a stop, and the XM
# saved from it (Ctrl+S, "zapped" typed into the panel) holds BPM 125 and
# speed 6.
import os
import shutil

from zte2e import FILE_PANEL, QUESTION_BOX, Skip, check, quit_with_ctrl_q, song_info, type_panel_name, wait_for

BUTTON_ZAP = 530
BUTTON_PLAY_SONG = "3004/542"
BUTTON_STOP = "3004/544"
BUTTON_BPM_PLUS = 210
BUTTON_SPEED_PLUS = 212
TEXT_BPM = 10305
TEXT_SPEED = 10306
# The zap dialog (290 x 74 at (15, 83)) and its "All"; the question's "No",
# the middle of its three buttons.
ZAP_DIALOG = (15, 83, 290, 74)
ZAP_ALL = (15 + 10 + 30, 83 + 35 + 5)
QUESTION_NO = (160, 83 + 74 - 26 + 5)


def region(places, control):
    x, y, w, h, visible = places[control]
    check(visible, "control %s is not on the page" % control)
    return x, y, w, h


def run(s):
    song = os.path.join(s.source_dir, "..", "shared", "testdata", "modules", "stk", "dragonf.mod")
    if not os.path.exists(song):
        raise Skip("the test data's dragonf.mod is unavailable")
    work = os.path.join(s.dir, "songs")
    os.makedirs(work)
    shutil.copy(song, os.path.join(work, "dragonf.mod"))
    _, main = s.headless_frame([BUTTON_ZAP, BUTTON_PLAY_SONG, BUTTON_STOP])
    fresh, song_page = s.headless_frame([BUTTON_BPM_PLUS, BUTTON_SPEED_PLUS, TEXT_BPM, TEXT_SPEED], page="Song")
    tempo = [region(song_page, TEXT_BPM), region(song_page, TEXT_SPEED)]

    s.start("dragonf.mod", cwd=work)
    s.wait_title("ZarvoTracker - dragonf.mod", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    s.show_page(song_page, "Song")
    for button in (BUTTON_BPM_PLUS, BUTTON_BPM_PLUS, BUTTON_SPEED_PLUS):
        s.click(*s.control_centre(song_page, button))
    s.wait_title("ZarvoTracker - dragonf.mod (modified)", 10)
    raised = s.settled_screenshot("tempo-raised")
    check(any(raised.region(*r) != fresh.region(*r) for r in tempo), "the Song page shows the raised tempo")

    s.show_page(main, "Main")
    before = s.settled_screenshot("main")
    s.click(*s.control_centre(main, BUTTON_ZAP))
    s.wait_changed("zap-dialog", before, ZAP_DIALOG, "the zap dialog")
    dialog = s.settled_screenshot("zap-dialog").region(*QUESTION_BOX)
    s.click(*ZAP_ALL)
    wait_for(lambda: s.screenshot("question").region(*QUESTION_BOX) != dialog, 10, "Save current changes?")
    s.settled_screenshot("question")
    s.click(*QUESTION_NO)
    s.wait_title("ZarvoTracker - Untitled.xm", 10)

    def new_songs_tempo(label):
        s.show_page(song_page, "Song")
        shown = s.settled_screenshot(label)
        for r in tempo:
            check(shown.region(*r) == fresh.region(*r), "%s: the Song page at %s shows the old tempo" % (label, r))

    new_songs_tempo("zapped")
    s.show_page(main, "Main")
    s.click(*s.control_centre(main, BUTTON_PLAY_SONG))
    s.click(*s.control_centre(main, BUTTON_STOP))
    new_songs_tempo("played-and-stopped")

    shown = s.settled_screenshot("before-save")
    s.key("ctrl+s")
    s.wait_changed("save-panel", shown, FILE_PANEL, "the save panel")
    type_panel_name(s, "zapped")
    s.key("Return")  # ends the edit
    s.key("Return")  # saves
    s.wait_title("ZarvoTracker - zapped.xm", 10)
    info = song_info(s, os.path.join(work, "zapped.xm"))
    check(info.get("bpm") == "125" and info.get("speed") == "6", "zapped.xm: %s" % info)
    quit_with_ctrl_q(s, s.settled_screenshot("saved"))
