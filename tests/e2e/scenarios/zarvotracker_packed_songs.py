# program: zarvotracker
# Packed songs named on the command line: a gzip file without a stored name
# (gzip -n, as the corpus's own .gz songs are) opens its song; a ZIP whose
# member has one damaged byte opens nothing (it used to open the damaged
# song) and says so in a box. A song named on the command line starts
# playing; Escape stops it.
import os
import subprocess

from zte2e import Skip, check, wait_for, write_small_xm

# The middle of the screen, where the error box sits.
MIDDLE = (40, 90, 240, 60)


def run(s):
    song = os.path.join(s.dir, "small.xm")
    write_small_xm(song, title="packed song")
    with open(song, "rb") as f:
        data = f.read()
    with open(os.path.join(s.dir, "nameless.gz"), "wb") as f:
        f.write(subprocess.run(["gzip", "-n", "-c", song], capture_output=True, check=True).stdout)
    check(open(os.path.join(s.dir, "nameless.gz"), "rb").read(4)[3] == 0, "gzip -n stored a name")

    s.start("nameless.gz")
    s.wait_title(lambda t: t.startswith("ZarvoTracker - nameless"), 20)
    s.key("Escape")   # the named song plays: stop it, so the screen settles
    s.settled_screenshot("nameless-gz")
    s.close_window()
    check(s.wait_exit() == 0, "exit code")

    if subprocess.run(["zip", "-v"], capture_output=True).returncode != 0:
        raise Skip("zip is not installed (the gzip file passed)")
    subprocess.run(["zip", "-q", "-0", "stored.zip", "small.xm"], cwd=s.dir, check=True)
    with open(os.path.join(s.dir, "stored.zip"), "rb") as f:
        z = bytearray(f.read())
    start = 30 + int.from_bytes(z[26:28], "little") + int.from_bytes(z[28:30], "little")
    check(z[start:start + len(data)] == data, "the member is not stored")
    z[start + len(data) - 1] ^= 1   # the song's last byte, far from its header
    with open(os.path.join(s.dir, "damaged.zip"), "wb") as f:
        f.write(z)

    s.start()
    quiet = s.settled_screenshot("untitled").region(*MIDDLE)
    s.close_window()
    check(s.wait_exit() == 0, "exit code")

    # The box says the file is corrupt and stays until the user answers it.
    s.start("damaged.zip")
    box = s.settled_screenshot("damaged-zip").region(*MIDDLE)
    check(box != quiet, "nothing says the archive is corrupt")
    check(s.title() == "ZarvoTracker - Untitled.xm", "title %r" % s.title())
    s.key("Return")
    wait_for(lambda: s.screenshot("damaged-zip-answered").region(*MIDDLE) == quiet, 10, "the box to close")
    s.settled_screenshot("damaged-zip-answered")
    check(s.title() == "ZarvoTracker - Untitled.xm", "title %r" % s.title())
    s.close_window()
    check(s.wait_exit() == 0, "exit code")
