# program: standin
# Usage errors and a refused depth end the program with their codes; a crash
# signal leaves a backup in HOME and the signal ends the process; a
# termination request saves only a changed song.
import os
import signal

from zte2e import check


def run(s):
    rc, out, err = s.run("-bogus", need_x=False)
    check(rc == 1, "usage error gave %d" % rc)
    check(err.startswith("Usage: ") and "[-mouseemu]" in err, "usage text: %r" % err)

    rc, out, err = s.run("-bpp", "8")
    check(rc == 2, "-bpp 8 gave %d" % rc)
    check("Unsupported color depth (8), try either 16, 24 or 32" in err, "depth message: %r" % err)

    backup = os.path.join(s.home, "BACKUP00.XM")
    s.start()
    s.kill(signal.SIGTERM)
    check(s.wait_exit() == -signal.SIGTERM, "SIGTERM did not end the program by itself")
    check("TERM signal received." in s.stderr(), "no TERM notice")
    check(not os.path.exists(backup), "an unchanged song was backed up")

    s.start()
    s.key("c")
    s.wait_log(lambda l: l.startswith("key down vk=67"), what="the change")
    s.kill(signal.SIGTERM)
    check(s.wait_exit() == -signal.SIGTERM, "SIGTERM after a change")
    check(open(backup).read() == "stand-in backup\n", "no backup after a change")

    s.start()
    s.kill(signal.SIGSEGV)
    check(s.wait_exit() == -signal.SIGSEGV, "SIGSEGV did not end the program")
    second = os.path.join(s.home, "BACKUP01.XM")
    check(os.path.exists(second), "no second backup")
    check("A backup has been saved to %s" % second in s.stderr(), "stderr: %r" % s.stderr())
