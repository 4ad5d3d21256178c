# program: zarvotracker
# The ordinary user's runs from a clone inside a folder only root may enter
# (root's home, any mktemp -d folder), where that user reaches neither the
# build nor the source tree: a session made there still runs the program as
# that user, from a copy in its own folder, with a TMPDIR of its own that no
# other user may write, and opens a song from beside the clone copied in.
import os
import shutil
import signal
import stat
import tempfile

import zte2e
from zte2e import Skip, check, quit_with_ctrl_q, write_small_xm


def run(s):
    if os.geteuid() != 0:
        raise Skip("only root's clones lie out of the ordinary user's reach")
    user = zte2e.ordinary_user()
    if user is None:
        raise Skip("no unprivileged user to run the program as")

    private = tempfile.mkdtemp(prefix="clone_", dir=s.dir)
    os.chmod(private, 0o700)
    bin_dir = os.path.join(private, "zt", "build", "bin")
    os.makedirs(bin_dir)
    program = shutil.copy2(s.program, bin_dir)
    work = os.path.join(private, "zt", "build", "e2e-work")
    os.makedirs(work)
    shared = os.path.join(private, "shared")
    os.makedirs(shared)
    song = write_small_xm(os.path.join(shared, "private.xm"), title="private")
    check(not zte2e.reachable_by(program, *user), "the ordinary user reaches %s" % program)

    inner = zte2e.Session(program, work, s.keep_dir, s.name + "_inner", asan=s.asan)
    inner.source_dir, inner.bin_dir = s.source_dir, bin_dir
    failed = True
    try:
        inner.use_ordinary_user()
        check(inner.user == user, "the session runs the program as %r" % (inner.user,))
        check(zte2e.reachable_by(inner.program, *user), "the program's copy %s is out of reach" % inner.program)

        rc, out, err = inner.run("-bogus", need_x=False)
        check(rc == 1 and err.startswith("Usage: %s " % inner.program), "-bogus gave %d: %r" % (rc, err))

        inner.start()
        with open("/proc/%d/status" % inner.proc.pid) as f:
            ids = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
        check(int(ids["Uid"].split()[1]) == user[0], "the program runs as %s" % ids["Uid"].strip())
        with open("/proc/%d/environ" % inner.proc.pid, "rb") as f:
            env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        tmp = env.get(b"TMPDIR", b"").decode()
        check(tmp == inner.tmp, "the program's TMPDIR is %r" % tmp)
        st = os.stat(tmp)
        check(st.st_uid == user[0] and stat.S_IMODE(st.st_mode) == 0o700,
              "its TMPDIR is %o and %d's" % (stat.S_IMODE(st.st_mode), st.st_uid))
        check(not tmp.startswith("/dev/"), "its TMPDIR %s is a device folder" % tmp)

        quit_with_ctrl_q(inner, inner.settled_screenshot("main"))
        config = os.stat(os.path.join(inner.home, ".zarvotracker_config"))
        check(config.st_uid == user[0], "the settings file's owner is %d" % config.st_uid)

        # A song from beside the clone, copied in, opens (and plays).
        inner.start(inner.copy_in(song))
        inner.wait_title("ZarvoTracker - private.xm", 10)
        inner.kill(signal.SIGTERM)
        check(inner.wait_exit() == -signal.SIGTERM, "SIGTERM did not end the program")
        failed = False
    finally:
        inner.close(failed)
