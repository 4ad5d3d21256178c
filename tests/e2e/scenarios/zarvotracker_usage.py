# program: zarvotracker
# Usage errors and a depth the display device refuses: their texts, each a
# whole line, and codes.
from zte2e import check


def run(s):
    usage = ("Usage: %s [-bpp N] [-swap] [-orientation NORMAL|ROTATE90CCW|ROTATE90CW] [-fullscreen] "
             "[-nosplash] [-nonstdkb] [-recvelocity] [-mouseemu]\n" % s.program)
    for args in (["-bogus"], ["-bpp"], ["-orientation", "SIDEWAYS"], ["a.xm", "-x"]):
        rc, out, err = s.run(*args, need_x=False)
        check(rc == 1, "%s gave %d" % (args, rc))
        check(err == usage, "%s: %r" % (args, err))

    # The message is a whole line: a shell prompt after it starts on a line
    # of its own.
    rc, out, err = s.run("-bpp", "8")
    check(rc == 2, "-bpp 8 gave %d" % rc)
    check(err.endswith("Unsupported color depth (8), try either 16, 24 or 32\n"), "-bpp 8: %r" % err)
    rc, out, err = s.run("-bpp", "-swap")
    check(rc == 2 and err.endswith("Unsupported color depth (0), try either 16, 24 or 32\n"),
          "-bpp -swap: %d %r" % (rc, err))
