# program: zarvotracker
# "Overwrite existing file?" answered from the keyboard, as the quit and
# save-changes questions are: a song opened from the command line, one BPM
# step, Save As (Ctrl+Shift+S) proposes its own name in its own folder;
# Return asks the question, Escape is No (the panel is back, the file
# untouched), Return again asks, and Return is Yes: the song is written with
# the new BPM and the title loses " (modified)".
import hashlib
import os
import subprocess

from zte2e import check, wait_for, write_small_xm

BUTTON_BPM_PLUS = 210
PANEL = (5, 5, 310, 230)
# The question: a centred 290 x 74 box.
QUESTION = (15, 83, 290, 74)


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
    wait_for(lambda: s.screenshot("panel").region(*PANEL) != main.region(*PANEL), 10, "the save panel")
    panel = s.settled_screenshot("panel")

    def ask(label):
        s.key("Return")
        # The panel goes and the question stands over the main screen.
        wait_for(lambda: s.screenshot(label).region(0, 0, 320, 40) == main.region(0, 0, 320, 40), 10,
                 "Overwrite existing file? (%s)" % label)
        question = s.settled_screenshot(label)
        check(question.region(*QUESTION) != main.region(*QUESTION), "no question is drawn (%s)" % label)

    ask("question")
    s.key("Escape")
    wait_for(lambda: s.screenshot("escaped").region(*PANEL) == panel.region(*PANEL), 10,
             "Escape to answer No and bring the panel back")
    s.check_running()
    check(digest(song) == before, "No wrote the song")
    check(s.title() == "ZarvoTracker - song.xm (modified)", "the title is %r" % s.title())

    ask("question-again")
    s.key("Return")
    s.wait_title("ZarvoTracker - song.xm", 10)
    saved = s.settled_screenshot("saved")
    check(saved.region(*QUESTION) != panel.region(*QUESTION), "the panel stays after Yes")
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", song], capture_output=True, text=True,
                       timeout=30)
    info = dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)
    check(info.get("bpm") == "126", "song.xm after Yes: %s" % r.stdout)
    check(sorted(os.listdir(work)) == ["song.xm"], "beside the song: %s" % os.listdir(work))
