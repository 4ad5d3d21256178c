# program: zarvotracker
# A corpus song named on the command line: "Zap" then "Pattern" empties the
# pattern shown (order 0's; Escape stops the song the Return after the
# named file plays) while the song's other patterns keep their notes.
# Zapping a pattern does not mark the song changed, so one BPM step does,
# and the crash backup written on SIGTERM shows the song. "Exit" asks "Quit
# ZarvoTracker?": Escape leaves the program running, "Exit" and Return end
# it with 0.
import os
import signal
import subprocess

from zte2e import Skip, check, wait_for

BUTTON_ZAP = 530
BUTTON_EXIT = 110
BUTTON_BPM_PLUS = 210
# The zap dialog is centred: 290 x 74 at (15, 83), "Pattern" at (165, 118).
ZAP_DIALOG = (15, 83, 290, 74)
ZAP_PATTERN = (165 + 30, 118 + 5)
QUIT_BOX = (15, 83, 290, 74)
# The box's lower part, over the controls of the main screen, which paint
# again when it goes (nothing draws above them until the pattern grid does).
QUIT_BOX_LOWER = (15, 125, 290, 32)


def corpus_song(s):
    corpus = os.path.join(s.source_dir, "..", "shared", "corpus", "corpus.sh")
    if not os.path.exists(corpus):
        return None
    r = subprocess.run(["bash", corpus, "list", "xm"], capture_output=True, text=True, timeout=120)
    files = r.stdout.split() if r.returncode == 0 else []
    for f in files:
        if f.endswith("flobopuyo_game2.xm"):
            return f
    return None


def patterns(s, path, *numbers):
    """modtool's dump of the patterns: {number: the lines of its rows}."""
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "dump", path] + [str(n) for n in numbers],
                       capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "modtool cannot dump %s: %s" % (path, r.stderr[-500:]))
    rows, current = {}, None
    for line in r.stdout.splitlines():
        if line.startswith("pattern "):
            current = int(line.split()[1])
            rows[current] = []
        elif current is not None and "|" in line:
            rows[current].append(line)
    return rows


def run(s):
    song = corpus_song(s)
    if song is None:
        raise Skip("the corpus song flobopuyo_game2.xm is unavailable")
    before = patterns(s, song, 0, 2)
    check(before.get(0) and before.get(2), "the song's patterns 0 and 2 hold notes")
    _, places = s.headless_frame([BUTTON_ZAP, BUTTON_EXIT], song=song)
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], song=song, page="Song")

    s.start(song)
    s.wait_title("ZarvoTracker - " + os.path.basename(song), 20)
    s.key("Escape")
    start = s.settled_screenshot("zap-before")
    s.click(*s.control_centre(places, BUTTON_ZAP))
    wait_for(lambda: s.screenshot("zap-dialog").region(*ZAP_DIALOG) != start.region(*ZAP_DIALOG), 10,
             "the zap dialog")
    dialog = s.settled_screenshot("zap-dialog").region(*ZAP_DIALOG)
    s.click(*ZAP_PATTERN)
    wait_for(lambda: s.screenshot("zap-closing").region(*ZAP_DIALOG) != dialog, 10, "the zap dialog to close")
    s.settled_screenshot("zap-after")
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - %s (modified)" % os.path.basename(song), 10)
    s.kill(signal.SIGTERM)
    check(s.wait_exit() == -signal.SIGTERM, "SIGTERM did not end the program")
    backup = os.path.join(s.home, "BACKUP00.XM")
    check(os.path.exists(backup), "no backup: %r" % s.stderr()[-500:])
    zapped = patterns(s, backup, 0, 2)
    check(zapped.get(0) == [], "pattern 0 keeps %d rows of notes" % len(zapped.get(0) or []))
    check(zapped.get(2) == before[2], "pattern 2 changed")

    s.start(song)
    s.wait_title("ZarvoTracker - " + os.path.basename(song), 20)
    s.key("Escape")
    main = s.settled_screenshot("quit-before")
    exit_button = s.control_centre(places, BUTTON_EXIT)
    s.click(*exit_button)
    wait_for(lambda: s.screenshot("quit-box").region(*QUIT_BOX) != main.region(*QUIT_BOX), 10, "the quit box")
    s.key("Escape")
    wait_for(lambda: s.screenshot("quit-escaped").region(*QUIT_BOX_LOWER) == main.region(*QUIT_BOX_LOWER), 10,
             "the quit box to close on Escape")
    s.check_running()
    s.click(*exit_button)
    wait_for(lambda: s.screenshot("quit-box-again").region(*QUIT_BOX) != main.region(*QUIT_BOX), 10,
             "the quit box again")
    s.key("Return")
    check(s.wait_exit() == 0, "Return on the quit box did not end the program with 0")
