# program: zarvotracker
# kill -SEGV leaves a backup of the song in HOME; kill -TERM after a change
# (one BPM step on the Song page) leaves another with the change; both are
# songs that modtool and openmpt123 read.
import os
import shutil
import signal
import subprocess

from zte2e import check, write_small_xm

BUTTON_BPM_PLUS = 210


def info(s, path):
    """modtool's key: value lines of a file it must read."""
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", path], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0 and "result: 0" in r.stdout, "modtool cannot read %s: %s" % (path, r.stdout))
    if shutil.which("openmpt123"):
        o = subprocess.run(["openmpt123", "--info", path], capture_output=True, text=True, timeout=30)
        check(o.returncode == 0 and "xm" in o.stdout, "openmpt123 cannot read %s: %s" % (path, o.stdout[-500:]))
    return dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)


def run(s):
    song = write_small_xm(os.path.join(s.dir, "small.xm"))
    _, places = s.headless_frame([BUTTON_BPM_PLUS], song=song, page="Song")

    s.start(song)
    s.wait_title("ZarvoTracker - small.xm")
    s.kill(signal.SIGSEGV)
    check(s.wait_exit() == -signal.SIGSEGV, "SIGSEGV did not end the program")
    first = os.path.join(s.home, "BACKUP00.XM")
    check("A backup has been saved to " + first in s.stderr(), "stderr: %r" % s.stderr()[-500:])
    check(info(s, first)["title"] == "e2e song", "the first backup is not the song")

    s.start(song)
    s.wait_title("ZarvoTracker - small.xm")
    s.show_page(places, "Song")
    s.click(*s.control_centre(places, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - small.xm (modified)", 10)
    s.kill(signal.SIGTERM)
    check(s.wait_exit() == -signal.SIGTERM, "SIGTERM did not end the program")
    check("TERM signal received." in s.stderr(), "no TERM notice")
    second = os.path.join(s.home, "BACKUP01.XM")
    check("A backup has been saved to " + second in s.stderr(), "stderr: %r" % s.stderr()[-500:])
    fields = info(s, second)
    check(fields.get("bpm") == "126", "the backup's BPM is %s, not 126" % fields.get("bpm"))
