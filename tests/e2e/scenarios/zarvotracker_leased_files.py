# program: zarvotracker
# Files another program holds a write lease on, as a file server takes on a
# file its client has open: the program's open waits until the holder lets
# go, where it used to fail at once. The settings file under a lease (scale
# factor 2) gives the 640 x 480 window, not the defaults; the song named on
# the command line under a lease is the one shown. Each holder is a child
# that lets go when the kernel tells it someone opens the file. A holder that
# never lets go (a file server whose client is gone) is given up on within a
# few seconds, not the kernel's 45: the box says another program holds it.
import fcntl
import os
import signal
import time

from zte2e import Skip, check, wait_for, write_small_xm

# The middle of the screen, where the error box sits.
MIDDLE = (40, 90, 240, 60)

F_SETLEASE = getattr(fcntl, "F_SETLEASE", 1024)


class LeaseHolder:
    def __init__(self, path, lets_go=True):
        reports, self.stop = os.pipe(), None
        stop = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            # Nothing else of the parent's stays open here: another holder's
            # pipes kept would never tell it to stop.
            keep = sorted((reports[1], stop[0]))
            os.closerange(3, keep[0])
            os.closerange(keep[0] + 1, keep[1])
            os.closerange(keep[1] + 1, os.sysconf("SC_OPEN_MAX"))
            self._hold(path, lets_go, reports[1], stop[0])
        os.close(reports[1])
        os.close(stop[0])
        self.reports, self.stop = reports[0], stop[1]
        answer = os.read(self.reports, 200)
        if not answer.startswith(b"L"):
            self.finish()
            raise Skip("no lease can be taken on %s: %s" % (path, answer[1:].decode(errors="replace")))

    @staticmethod
    def _hold(path, lets_go, report, stop):
        try:
            fd = os.open(path, os.O_RDWR)

            def let_go(*_):
                if lets_go:
                    fcntl.fcntl(fd, F_SETLEASE, fcntl.F_UNLCK)
                os.write(report, b"B")

            signal.signal(signal.SIGIO, let_go)
            fcntl.fcntl(fd, F_SETLEASE, fcntl.F_WRLCK)
            os.write(report, b"L")
            os.read(stop, 1)
        except OSError as e:
            os.write(report, b"E" + str(e).encode())
        os._exit(0)

    def finish(self):
        """Ends the holder; True when someone opened the file under the lease."""
        os.close(self.stop)
        said = b""
        while True:
            part = os.read(self.reports, 100)
            if not part:
                break
            said += part
        os.close(self.reports)
        os.waitpid(self.pid, 0)
        return b"B" in said


def run(s):
    s.write_settings({"SCREENSCALEFACTOR": 2})
    config = os.path.join(s.home, ".zarvotracker_config")
    song = os.path.join(s.dir, "leased.xm")
    write_small_xm(song, title="leased song")

    settings_holder = LeaseHolder(config)
    song_holder = LeaseHolder(song)
    s.start("leased.xm", scale=2, timeout=30)
    s.wait_title("ZarvoTracker - leased.xm", 30)
    check(s.size() == (640, 480), "the window is %dx%d: the settings file was not read" % s.size())
    s.screenshot("leased song")
    check(settings_holder.finish(), "the settings file was read without meeting the lease")
    check(song_holder.finish(), "the song was read without meeting the lease")
    s.close_window()
    check(s.wait_exit(10) == 0, "closing did not end the program: %s" % s.stderr()[-500:])

    middle = tuple(2 * v for v in MIDDLE)
    s.start(scale=2, timeout=30)
    quiet = s.settled_screenshot("no song").region(*middle)
    s.close_window()
    check(s.wait_exit(10) == 0, "closing did not end the program: %s" % s.stderr()[-500:])

    stuck = os.path.join(s.dir, "stuck.xm")
    write_small_xm(stuck, title="stuck song")
    holder = LeaseHolder(stuck, lets_go=False)
    started = time.monotonic()
    s.start("stuck.xm", scale=2, timeout=30)
    wait_for(lambda: s.screenshot("never let go").region(*middle) != quiet, 30, "the box of a song not loaded")
    waited = time.monotonic() - started
    s.settled_screenshot("never let go")
    check(holder.finish(), "the song was not opened under the lease")
    check(waited < 20, "the program waited %.0f s for the lease" % waited)
    check(s.title() == "ZarvoTracker - Untitled.xm", "title %r" % s.title())
    s.key("Return")
    wait_for(lambda: s.screenshot("never let go, answered").region(*middle) == quiet, 10, "the box to close")
    s.close_window()
    check(s.wait_exit(10) == 0, "closing did not end the program: %s" % s.stderr()[-500:])
