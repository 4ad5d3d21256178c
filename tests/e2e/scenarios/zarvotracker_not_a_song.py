# program: zarvotracker
# Files named on the command line that are no song: an empty "empty.xm", a
# text file called "notes.xm" or "notes.xm.gz", 4 KB of random bytes called
# "junk.xm", and a real gzip file holding the text. Each leaves the box a
# damaged song gets ("Error while loading/unknown format", as the Load panel
# says of them all) over the empty song; the Return start-up sends after the
# file neither closes it nor plays. Once the user answers it the screen is
# that of a start without a file and stays still (a playing song moves the
# pattern cursor), the title has no "(modified)", and closing the window ends
# the program without asking to save.
import os
import random
import shutil
import subprocess
import time

from zte2e import Failure, check, wait_for

# The middle of the screen, where the error box sits.
MIDDLE = (40, 90, 240, 60)
UNTITLED = "ZarvoTracker - Untitled.xm"


def run(s):
    words = b"These are notes, not a song.\nA second line.\n"
    files = [
        # First: a damaged song, whose box says what the Load panel says.
        ("damaged.xm", b"Extended Module: " + b"\xff" * 383),
        ("empty.xm", b""),
        ("notes.xm", words),
        ("notes.xm.gz", words),
        ("junk.xm", random.Random(45).randbytes(4096)),
    ]
    if shutil.which("gzip"):
        files.append(("words.xm.gz", subprocess.run(["gzip", "-c"], input=words, capture_output=True,
                                                    check=True).stdout))
    for name, data in files:
        with open(os.path.join(s.dir, name), "wb") as f:
            f.write(data)

    s.start()
    quiet = s.settled_screenshot("no-file")
    s.close_window()
    check(s.wait_exit() == 0, "exit code without a file")

    reference = None
    for name, _ in files:
        label = name.replace(".", "-")
        s.start(name)
        try:
            box = s.settled_screenshot(label).region(*MIDDLE)
        except Failure:
            raise Failure("%s: the screen never settles: the song plays" % name)
        check(box != quiet.region(*MIDDLE), "%s: nothing says why the file did not load" % name)
        if reference is None:
            reference = box
        else:
            check(box == reference, "%s: the box is not the one the Load panel shows" % name)
        check(s.title() == UNTITLED, "%s: title %r" % (name, s.title()))

        s.key("Return")
        wait_for(lambda: s.screenshot(label + "-answered").region(*MIDDLE) == quiet.region(*MIDDLE), 10,
                 "%s: the box to close" % name)
        answered = s.settled_screenshot(label + "-answered")
        check(answered.rows == quiet.rows, "%s: the screen is not that of the empty song" % name)
        time.sleep(1)
        check(s.screenshot(label + "-later").rows == answered.rows, "%s: the song plays" % name)
        check(s.title() == UNTITLED, "%s: title after the box %r" % (name, s.title()))

        s.close_window()
        check(s.wait_exit(10) == 0, "%s: closing did not end the program (a save question?)" % name)
