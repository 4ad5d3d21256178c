# program: zarvotracker
# "Overwrite existing file?" answered from the keyboard, as the quit and
# save-changes questions are: a song opened from the command line, one BPM
# step, Save As (Ctrl+Shift+S) proposes its own name in its own folder;
# Return asks the question, Escape is No (the panel is back, the file
# untouched), Return again asks, and Return is Yes: the song is written with
# the new BPM and the title loses " (modified)".
import hashlib
import os

from zte2e import FILE_PANEL, QUESTION_BOX, check, song_info, write_small_xm

BUTTON_BPM_PLUS = 210
# Above the question the panel's frame or the main screen show.
TOP = (0, 0, 320, 40)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run(s):
    work = os.path.join(s.dir, "work")
    os.makedirs(work)
    song = write_small_xm(os.path.join(work, "song.xm"), title="overwrite keys")
    before = digest(song)
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")

    s.start("song.xm", cwd=work)
    s.wait_title("ZarvoTracker - song.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - song.xm (modified)", 10)
    main = s.settled_screenshot("changed")

    s.key("ctrl+shift+s")
    panel = s.wait_changed("panel", main, FILE_PANEL, "the save panel")

    def ask(label):
        s.key("Return")
        # The panel goes and the question stands over the main screen.
        question = s.wait_like(label, main, TOP, "Overwrite existing file? (%s)" % label)
        check(question.region(*QUESTION_BOX) != main.region(*QUESTION_BOX), "no question is drawn (%s)" % label)

    ask("question")
    s.key("Escape")
    s.wait_like("escaped", panel, FILE_PANEL, "Escape to answer No and bring the panel back")
    s.check_running()
    check(digest(song) == before, "No wrote the song")
    check(s.title() == "ZarvoTracker - song.xm (modified)", "the title is %r" % s.title())

    ask("question-again")
    s.key("Return")
    s.wait_title("ZarvoTracker - song.xm", 10)
    saved = s.settled_screenshot("saved")
    check(saved.region(*QUESTION_BOX) != panel.region(*QUESTION_BOX), "the panel is still up after Yes")
    info = song_info(s, song)
    check(info.get("bpm") == "126", "song.xm after Yes: %s" % info)
    check(sorted(os.listdir(work)) == ["song.xm"], "beside the song: %s" % os.listdir(work))
