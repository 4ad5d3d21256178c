#!/usr/bin/env python3
"""Where openmpt123 and xmp agree with each other, does modtool agree with them?

For every corpus song and every module of the test data (or the songs named): the song length from `modtool
length`, `openmpt123 --info` and the length of xmp's WAV render; the loudness envelope (first SECONDS, mono RMS
in 50 ms windows, normalised, best correlation over lags of 0..100 ms, as envelope_vs_openmpt.py) of modtool's
and xmp's renders against openmpt123's, and of modtool's against xmp's. Lengths agree within max(1 s, 1 %); the
peers' envelopes agree at 0.95 or more, ours with openmpt123's at 0.9 or more. Composer 669 and Farandole songs
are measured as the tracker plays them, converted to XM (`modtool save`): their tempo commands act only there.
One line per song, then a summary per format (test data formats marked so).

Usage: agreement_vs_peers.py BUILD_DIR [--jobs N] [SONG...]   (not run by make bench; about 4 minutes)
"""
import array
import math
import multiprocessing
import os
import subprocess
import sys
import tempfile

RATE = 48000
SECONDS = 20
WINDOW = RATE // 20


def envelope(samples, skip=0):
    env = []
    frames = len(samples) // 2
    for start in range(skip, frames - WINDOW + 1, WINDOW):
        seg = samples[2 * start:2 * (start + WINDOW)]
        left, right = seg[0::2], seg[1::2]
        total = sum((a + b) * (a + b) for a, b in zip(left, right)) * 0.25
        env.append(math.sqrt(total / WINDOW))
    top = max(env) if env else 0
    return [v / top for v in env] if top else env


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    return sab / math.sqrt(saa * sbb) if saa and sbb else 0.0


def best(samples, reference):
    """Best correlation of `samples` (started 0..100 ms later) with `reference`."""
    return max(correlation(envelope(samples, RATE * lag // 1000), reference) for lag in range(0, 101, 10))


def wav_samples(path, frames=None):
    out = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    if at < 0:
        return out, 0
    body = data[at + 8:]
    total = len(body) // 4
    if frames is not None:
        body = body[:frames * 4]
    out.frombytes(body[:len(body) // 2 * 2])
    return out, total


def openmpt_length(song):
    out = subprocess.run(["openmpt123", "--info", "--subsong", "0", song], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Duration"):
            s = 0.0
            for part in line.split(":", 1)[1].strip().split(":"):
                s = s * 60 + float(part)
            return s
    return None


# Formats whose tempo commands only the XM conversion carries out.
AS_XM = ("669", "far")


def measure(args):
    modtool, song, testdata = args
    with tempfile.TemporaryDirectory() as work:
        name = os.path.basename(song)
        folder = os.path.basename(os.path.dirname(song))
        row = {"song": folder + "/" + name if testdata else name, "format": ("test data: " if testdata else "") + folder}
        ours = song
        if testdata and folder in AS_XM:
            ours = os.path.join(work, "song.xm")
            if subprocess.run([modtool, "save", song, ours], capture_output=True).returncode != 0:
                return row
        r = subprocess.run([modtool, "length", ours, "--rate", str(RATE)], capture_output=True, text=True)
        if r.returncode != 0:
            return row
        row["ours"] = float([l.split()[1] for l in r.stdout.splitlines() if l.startswith("seconds")][0])
        row["openmpt"] = openmpt_length(song)
        xwav = os.path.join(work, "xmp.wav")
        subprocess.run(["xmp", "--quiet", "-f", str(RATE), "-i", "linear", "-o", xwav, song], capture_output=True)
        keep = (SECONDS * RATE + RATE // 5)
        if os.path.exists(xwav):
            xs, xframes = wav_samples(xwav, keep)
            row["xmp"] = xframes / RATE
        else:
            xs = None
        owav = os.path.join(work, "ours.wav")
        subprocess.run([modtool, "render", ours, owav, "--rate", str(RATE)], capture_output=True)
        ours, _ = wav_samples(owav, keep)
        raw = subprocess.run(["openmpt123", "--quiet", "--batch", "--stdout", "--no-float", "--channels", "2",
                              "--samplerate", str(RATE), "--end-time", str(SECONDS), song],
                             capture_output=True).stdout
        theirs = array.array("h")
        theirs.frombytes(raw[:len(raw) // 2 * 2])
        reference = envelope(theirs)
        row["env_ours"] = best(ours, reference)
        if xs is not None and len(xs):
            row["env_xmp"] = best(xs, reference)
            row["env_ours_xmp"] = best(ours, envelope(xs))
        return row


def lengths_agree(a, b):
    return a is not None and b is not None and abs(a - b) <= max(1.0, 0.01 * b)


def fmt(v, spec="%.3f"):
    return spec % v if v is not None else "-"


def main():
    argv = sys.argv[1:]
    build = argv.pop(0) if argv else "build"
    jobs = 4
    if len(argv) >= 2 and argv[0] == "--jobs":
        jobs = int(argv[1])
        argv = argv[2:]
    modtool = os.path.join(build, "bin", "modtool")
    here = os.path.dirname(os.path.abspath(__file__))
    # Beside the repository, or beside the folder of worktrees.
    shared = next((c for c in (os.path.join(here, up, "shared") for up in ("../..", "../../..")) if os.path.isdir(c)),
                  "shared")
    testdata = os.path.join(shared, "testdata", "modules")
    songs = argv
    if not songs:
        songs = subprocess.run(["bash", os.path.join(shared, "corpus", "corpus.sh"), "list"], capture_output=True,
                               text=True).stdout.split()
        for folder in sorted(os.listdir(testdata)) if os.path.isdir(testdata) else []:
            songs += sorted(os.path.join(testdata, folder, f) for f in os.listdir(os.path.join(testdata, folder)))
    with multiprocessing.Pool(jobs) as pool:
        rows = pool.map(measure, [(modtool, s, os.path.abspath(s).startswith(os.path.abspath(testdata)))
                                  for s in songs])

    print("%-48s %9s %9s %9s %6s %6s %6s  %s" % ("song", "ours s", "openmpt", "xmp", "env", "xmp", "o/xmp", "verdict"))
    summary = {}
    for row in rows:
        s = summary.setdefault(row["format"], dict(songs=0, peers_len=0, ours_len=0, peers_env=0, ours_env=0))
        s["songs"] += 1
        if "ours" not in row:
            print("%-48s not loaded" % row["song"])
            continue
        verdict = []
        if lengths_agree(row.get("xmp"), row.get("openmpt")):
            s["peers_len"] += 1
            if lengths_agree(row["ours"], row["openmpt"]):
                s["ours_len"] += 1
            else:
                verdict.append("LENGTH")
        if row.get("env_xmp", 0) >= 0.95:
            s["peers_env"] += 1
            if row["env_ours"] >= 0.9:
                s["ours_env"] += 1
            else:
                verdict.append("ENVELOPE")
        print("%-48s %9s %9s %9s %6s %6s %6s  %s" % (
            row["song"], fmt(row["ours"]), fmt(row.get("openmpt")), fmt(row.get("xmp")), fmt(row.get("env_ours")),
            fmt(row.get("env_xmp")), fmt(row.get("env_ours_xmp")), " ".join(verdict) or "ok"))
    print()
    print("| format | songs | peers agree in length | ours agrees too | peers agree in envelope | ours at 0.9 or more |")
    print("|---|---:|---:|---:|---:|---:|")
    total = dict(songs=0, peers_len=0, ours_len=0, peers_env=0, ours_env=0)
    for f, s in sorted(summary.items(), key=lambda kv: (kv[0].startswith("test data"), kv[0])):
        print("| %s | %d | %d | %d | %d | %d |" % (f, s["songs"], s["peers_len"], s["ours_len"], s["peers_env"],
                                                s["ours_env"]))
        for k in total:
            total[k] += s[k]
    print("| all | %d | %d | %d | %d | %d |" % (total["songs"], total["peers_len"], total["ours_len"],
                                              total["peers_env"], total["ours_env"]))


if __name__ == "__main__":
    main()
