# program: zarvotracker
# Quitting a changed song (a MOD, one BPM step): Escape in "Quit
# ZarvoTracker?" keeps the program running; "Yes" there, then Escape in
# "Save current changes?" keeps it running and writes no configuration file;
# "Yes" in both and Return in the save panel write the song as XM under its
# own name with ".xm" and end the program with 0, the configuration file
# beginning with the pair VERSION.
import os
import struct
import subprocess

from zte2e import check, wait_for, write_small_xm

BUTTON_EXIT = 110
BUTTON_BPM_PLUS = 210
# Both questions are centred 290 x 74 boxes.
BOX = (15, 83, 290, 74)


def first_pair(path):
    with open(path, "rb") as f:
        data = f.read()
    count, klen = struct.unpack("<II", data[:8])
    key = data[8:8 + klen].decode()
    (vlen,) = struct.unpack("<I", data[8 + klen:12 + klen])
    return count, key, data[12 + klen:12 + klen + vlen].decode()


def run(s):
    songs = os.path.join(s.dir, "songs")
    os.makedirs(songs)
    small = write_small_xm(os.path.join(s.dir, "small.xm"))
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "save", small, os.path.join(songs, "tune.mod")],
                       capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "modtool save: %s" % r.stderr)
    config = os.path.join(s.home, ".zarvotracker_config")
    _, main = s.headless_frame([BUTTON_EXIT])
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")

    s.start("tune.mod", cwd=songs)
    s.wait_title("ZarvoTracker - tune.mod", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - tune.mod (modified)", 10)
    quiet = s.settled_screenshot("changed").region(*BOX)
    exit_button = s.control_centre(main, BUTTON_EXIT)

    def ask_to_quit(label):
        s.click(*exit_button)
        wait_for(lambda: s.screenshot(label).region(*BOX) != quiet, 10, "the quit question")
        return s.settled_screenshot(label).region(*BOX)

    ask_to_quit("quit-question")
    s.key("Escape")
    wait_for(lambda: s.screenshot("quit-escaped").region(*BOX) == quiet, 10, "the quit question to close")
    s.check_running()

    question = ask_to_quit("quit-question-again")
    s.key("Return")
    wait_for(lambda: s.screenshot("save-question").region(*BOX) not in (question, quiet), 10,
             "Save current changes?")
    s.settled_screenshot("save-question")
    s.key("Escape")
    wait_for(lambda: s.screenshot("save-escaped").region(*BOX) == quiet, 10, "the save question to close")
    s.check_running()
    check(not os.path.exists(config), "the configuration file was written")
    check(not os.path.exists(os.path.join(songs, "tune.xm")), "a song was written")

    question = ask_to_quit("quit-question-third")
    s.key("Return")
    wait_for(lambda: s.screenshot("save-question-again").region(*BOX) not in (question, quiet), 10,
             "Save current changes? again")
    save_question = s.settled_screenshot("save-question-again")
    s.key("Return")
    wait_for(lambda: s.screenshot("save-panel").rows != save_question.rows, 10, "the save panel")
    s.settled_screenshot("save-panel")
    s.key("Return")
    check(s.wait_exit() == 0, "the program did not end with 0: %s" % s.stderr()[-500:])

    song = os.path.join(songs, "tune.xm")
    check(os.path.exists(song), "no tune.xm: %s" % os.listdir(songs))
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", song], capture_output=True, text=True,
                       timeout=30)
    info = dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)
    check(info.get("type") == "29" and info.get("bpm") == "126", "tune.xm: %s" % r.stdout)
    count, key, value = first_pair(config)
    check(count > 100 and key == "VERSION" and value == "36997", "the first pair is %r = %r of %d" % (key, value, count))
