# program: zarvotracker
# The README's recipe for a larger window, run as a newcomer would: after a
# first run has written the settings file, the README's Python sets
# SCREENSCALEFACTOR to 3 and keeps every other setting; the next start opens
# a 960x720 window.
import os
import re
import struct
import subprocess

from zte2e import check


def readme_recipe(s):
    text = open(os.path.join(s.source_dir, "README.md")).read()
    m = re.search(r"\n    (python3 - 3 <<'EOF'\n(?:    .*\n)*?    EOF)\n", text)
    check(m is not None, "README.md has no SCREENSCALEFACTOR recipe")
    return "\n".join(line[4:] if line.startswith("    ") else line for line in m.group(0).splitlines()) + "\n"


def settings(path):
    data = open(path, "rb").read()
    pairs, at = [], 4
    for _ in range(struct.unpack_from("<I", data)[0]):
        pair = []
        for _ in range(2):
            n = struct.unpack_from("<I", data, at)[0]
            pair.append(data[at + 4:at + 4 + n])
            at += 4 + n
        pairs.append(tuple(pair))
    check(at == len(data), "%s: %d bytes after the last pair" % (path, len(data) - at))
    return dict(pairs)


def run(s):
    s.start()
    check(s.size() == (320, 240), "first window %s" % (s.size(),))
    s.close_window()
    check(s.wait_exit() == 0, "exit code of the first run")
    config = os.path.join(s.home, ".zarvotracker_config")
    written = settings(config)
    check(len(written) > 10, "the first run wrote only %d settings" % len(written))

    r = subprocess.run(["bash", "-c", readme_recipe(s)], env=dict(os.environ, HOME=s.home), capture_output=True,
                       text=True, timeout=30)
    check(r.returncode == 0, "the recipe failed: %s" % r.stderr)
    changed = settings(config)
    check(changed[b"SCREENSCALEFACTOR"] == b"3", "SCREENSCALEFACTOR is %r" % changed[b"SCREENSCALEFACTOR"])
    del written[b"SCREENSCALEFACTOR"], changed[b"SCREENSCALEFACTOR"]
    check(changed == written, "the recipe changed other settings")

    s.start(scale=3)
    check(s.size() == (960, 720), "window after the recipe %s" % (s.size(),))
    s.close_window()
    check(s.wait_exit() == 0, "exit code of the second run")
