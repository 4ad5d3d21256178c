#!/usr/bin/env python3
"""Loudness envelope of modtool's render against openmpt123's, for every corpus
song (or the songs named): the first SECONDS of each, reduced to a mono RMS
envelope in 50 ms windows, normalised; prints the best correlation over lags of
0..100 ms (our first row starts one tick later) and a summary per format.

Usage: envelope_vs_openmpt.py BUILD_DIR [SONG...]   (not run by make bench)
"""
import array
import math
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
        total = 0.0
        for i in range(0, len(seg), 2):
            m = (seg[i] + seg[i + 1]) * 0.5
            total += m * m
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


def compare(modtool, song, work):
    wav = os.path.join(work, "ours.wav")
    r = subprocess.run([modtool, "render", song, wav, "--rate", str(RATE)], capture_output=True)
    if r.returncode != 0:
        return None
    ours = array.array("h")
    with open(wav, "rb") as f:
        f.seek(44)
        ours.frombytes(f.read((SECONDS * RATE + RATE // 5) * 4))
    raw = subprocess.run(["openmpt123", "--quiet", "--batch", "--stdout", "--no-float", "--channels", "2",
                          "--samplerate", str(RATE), "--end-time", str(SECONDS), song],
                         capture_output=True).stdout
    theirs = array.array("h")
    theirs.frombytes(raw[:len(raw) // 2 * 2])
    reference = envelope(theirs)
    return max((correlation(envelope(ours, RATE * lag // 1000), reference), lag) for lag in range(0, 101, 10))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    modtool = os.path.join(build, "bin", "modtool")
    songs = sys.argv[2:]
    if not songs:
        corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus", "corpus.sh")
        songs = subprocess.run(["bash", corpus, "list"], capture_output=True, text=True).stdout.split()
    summary = {}
    with tempfile.TemporaryDirectory() as work:
        for song in songs:
            result = compare(modtool, song, work)
            fmt = os.path.basename(os.path.dirname(song))  # the corpus keeps FORMAT/NAME
            if result is None:
                print("%-50s not loaded" % os.path.basename(song))
                continue
            c, lag = result
            print("%-50s %.3f (lag %d ms)" % (os.path.basename(song), c, lag))
            summary.setdefault(fmt, []).append(c)
    for fmt, values in sorted(summary.items()):
        strong = sum(1 for v in values if v >= 0.9)
        print("%s: %d songs, %d at 0.9 or more, median %.3f" % (fmt, len(values), strong, sorted(values)[len(values) // 2]))


if __name__ == "__main__":
    main()
