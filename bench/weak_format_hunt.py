#!/usr/bin/env python3
"""Files of no format against the weak head tests (15-sample MOD, Game Music
Creator): sparse files of 1,700 bytes (a few random non-zero bytes at random
places), and files with a song length, a sample length and up to 64 odd bytes
in the song and sample names. Each file that modtool loads as M15, MOD, SFX or
GMC is given to openmpt123 and xmp, which should load it too; prints the counts
per build and the files that only we load.

Usage: weak_format_hunt.py BUILD_DIR [BUILD_DIR ...] [--sparse N] [--odd N]
(not run by make bench; 40,000 sparse and 4,000 odd files take about 5 minutes)
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from multiprocessing import Pool

SIZE = 1700


def sparse(i):
    rnd = random.Random(1000003 * i + 7)
    b = bytearray(SIZE)
    for _ in range(rnd.randint(1, 8)):
        b[rnd.randrange(SIZE)] = rnd.randint(1, 255)
    return bytes(b)


def odd_names(i):
    rnd = random.Random(7919 * i + 13)
    b = bytearray(SIZE)
    b[470] = rnd.randint(1, 4)
    for o in range(b[470]):
        b[472 + o] = rnd.randint(0, 3)
    s = rnd.randrange(15)
    b[20 + 30 * s + 22 + rnd.randint(0, 1)] = rnd.randint(1, 255)
    if rnd.random() < 0.5:
        b[20 + 30 * s + 25] = 64
    title = rnd.random() < 0.3
    for _ in range(rnd.randint(0, 64)):
        if title and rnd.random() < 0.3:
            p = rnd.randrange(20)
        else:
            p = 20 + 30 * rnd.randrange(15) + rnd.randrange(22)
        b[p] = rnd.choice([rnd.randint(1, 13), rnd.randint(127, 255), 0xFF, 0x0D])
    for _ in range(rnd.randint(0, 4)):
        b[rnd.randrange(SIZE)] = rnd.randint(1, 255)
    return bytes(b)


def ours(modtool, path):
    out = subprocess.run([modtool, "info", path], capture_output=True, text=True).stdout
    info = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    if info.get("result") != "0":
        return None
    kind = info.get("type")
    if kind == "17":
        return "M15" if info.get("instruments") == "15" else "MOD"
    return {"26": "SFX", "13": "GMC"}.get(kind, "type " + str(kind))


def peer(cmd, pattern, path):
    try:
        r = subprocess.run(cmd + [path], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    m = re.search(pattern, r.stdout + r.stderr)
    return m.group(1).strip() if m else None


def check(job):
    kind, i, builds, work = job
    data = sparse(i) if kind == "sparse" else odd_names(i)
    path = os.path.join(work, f"{kind}{i}.mod")
    with open(path, "wb") as f:
        f.write(data)
    got = [ours(os.path.join(b, "bin", "modtool"), path) for b in builds]
    mpt = xmp = None
    if any(got):
        mpt = peer(["openmpt123", "--info"], r"Type\.+: (\S+)", path)
        xmp = peer(["xmp", "--norc", "-d", "null", "-t", "0", "-v"], r"Module type  : (.*)", path)
    os.unlink(path)
    return kind, i, got, mpt, xmp


def main():
    args = sys.argv[1:]
    counts = {"sparse": 40000, "odd": 4000}
    builds = []
    while args:
        a = args.pop(0)
        if a in ("--sparse", "--odd"):
            counts[a[2:]] = int(args.pop(0))
        else:
            builds.append(os.path.abspath(a))
    if not builds:
        sys.exit(__doc__)
    work = tempfile.mkdtemp(prefix="zt-hunt-")
    try:
        jobs = [(k, i, builds, work) for k in ("sparse", "odd") for i in range(counts[k])]
        with Pool(6) as pool:
            results = pool.map(check, jobs, chunksize=50)
    finally:
        shutil.rmtree(work)
    for kind in ("sparse", "odd"):
        rows = [r for r in results if r[0] == kind]
        for n, build in enumerate(builds):
            loaded = [r for r in rows if r[2][n]]
            formats = {}
            for r in loaded:
                formats[r[2][n]] = formats.get(r[2][n], 0) + 1
            alone = [r for r in loaded if not r[3] and not r[4]]
            print(f"{kind} {build}: {len(rows)} files, {len(loaded)} loaded {formats}; "
                  f"openmpt123 refuses {sum(1 for r in loaded if not r[3])}, "
                  f"xmp {sum(1 for r in loaded if not r[4])}, both {len(alone)}")
            for r in alone[:20]:
                print(f"  only we load {kind} {r[1]} as {r[2][n]}")


if __name__ == "__main__":
    main()
