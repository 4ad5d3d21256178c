#!/usr/bin/env python3
"""synthetic_hunt.py BUILD_DIR REPORT_DIR [--sparse N] [--text N] [--magic N] [--odd N] [--zeros N] [--title N] [--seed S] [--jobs J]

Looks for files that are no module but that the player library takes for
one, among files made to tempt weak identification tests:

- sparse: zeros (1,700 bytes, or a size between 2 and 4,000) with a few
  random non-zero bytes at random places;
- text: short texts, many beginning with the letters of a reader's magic
  ("if", "JN", "MTM", ...) or with a shell, CMake or make keyword;
- magic: a reader's or an archive kind's magic at its place, followed by
  nothing, by zeros, or by a few random bytes;
- odd: 1,700 bytes with a 15-sample song's length and orders, one sample
  length, and up to 64 odd bytes (control codes, 0x7F and above) in the
  song and sample names, against the 15-sample test's name rule;
- zeros: each reader's magic at its place followed by zeros, the file
  cut to each of several sizes in turn (then to random ones): a
  signature with a header of zeros holds nothing to play;
- title: real MOD-type songs (the corpus's and the test data's 15-sample
  ones), whole or cut, with their title's first bytes replaced by "if",
  "JN" or another reader's short mark, alone or with more letters: the
  song is still the MOD it was.

The corpus is listed by ZT_CORPUS_SCRIPT (default
/work/shared/corpus/corpus.sh), the test data found by ZT_TESTDATA
(default the corpus script's ../testdata); without them the title kind
makes no file.

Every file goes through `modtool info` and `modtool unpack --hint 1`
(tools/hunt/hunt_one.sh); every file taken, directly or through an archive,
is put to openmpt123 and xmp (tools/hunt/peers_take.sh). A file taken that
neither peer takes is a false positive, kept in REPORT_DIR/refused-by-peers/.

Writes REPORT_DIR/all.tsv (kind, file, type, archive kind, unpacked type),
taken.tsv (with the peers' answers) and summary.txt (the counts by kind of
file and type; --summary writes it again from the two lists). A developer
tool: not part of the build or of `make test`.
"""
import argparse
import collections
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (offset, bytes) of each reader's magic, and of the archive kinds'.
MAGICS = [
    (0, b"if"), (0, b"JN"), (0, b"ASYLUM Music Format"), (0, b"DMF"), (0, b"Extreme\x30\x01"),
    (0, b"AMShdr\x1a"), (0, b"CBA\xf9"), (0, b"DBM0"), (0, b"DIGI Booster module\x00"), (0, b"DSM\x10"),
    (0, b"RIFF\x00\x00\x00\x00DSMFSONG"), (0, b"DSm\x1a\x20"), (0, b"SONG"), (0, b"D.T."), (0, b"FAR\xfe"),
    (0, b"GDM\xfe"), (60, b"IM10"), (0, b"IMPM"), (0, b"DMDL\x11"), (0, b"MTM\x10"), (0, b"MXM\x00"),
    (0, b"OKTASONG"), (0, b"PLM\x1a"), (0, b"PSM\xfe"), (0, b"PSM "), (44, b"PTMF"), (44, b"SCRM"),
    (20, b"!Scream!"), (20, b"BMOD2STM"), (60, b"SONG"), (0, b"UN05"), (0, b"UN04"),
    (0, b"MAS_UTrack_V004"), (0, b"Extended Module: "), (1080, b"M.K."), (1080, b"8CHN"),
    (0, b"PP20\x09\x0a\x0a\x0a"), (0, b"LZX"), (0, b"\x1f\x8b\x08\x00"), (0, b"\xc1\x83\x2a\x9e"),
    (2, b"-lh5-"), (0, b"PK\x03\x04"),
]

# Sizes the zeros kind cuts each magic's file to, in turn: headers of a few
# readers (669 499 bytes, MOD 1084), a few blocks around them, and larger.
ZERO_SIZES = [0, 16, 32, 64, 128, 200, 256, 499, 512, 600, 1084, 1200, 1500, 2048, 4096, 8192]

# The short marks of a file's first bytes a reader tests: a MOD's title
# may begin with any of them.
TITLE_MARKS = [b"if", b"JN", b"MTM\x10", b"DSM\x10", b"DSm\x1a", b"FAR\xfe", b"GDM\xfe", b"PSM\xfe", b"PSM ",
               b"CBA\xf9", b"DMF", b"UN05", b"UN04", b"PLM\x1a", b"DBM0", b"SONG", b"D.T.", b"IMPM", b"MXM\x00",
               b"DMDL"]
TITLE_TAILS = [b"", b" only", b"\x00", b"_gone", b"-r-ba"]

WORDS = ("true then echo hello fi else endif set add_executable include the a of to and is in "
         "that file module song for not exists let finish border margin color 0 1 2 $(CC) "
         "-Wall {} () [] ; : = \" ' / # -- .").split()
LEADS = ["if ", "if(", "ifeq ", "ifneq ", "ifdef ", "iframe ", "if [ ", "JN", "JNI", "MTM", "DSM", "FAR",
         "GDM", "PSM", "MXM", "CBA", "DBM0", "IMPM", "UN05", "DMDL", "SONG", "D.T.", "OKTASONG", "LZX",
         "PP20", "Extended Module: ", "MAS_UTrack_V00", "AMShdr", "Extreme", ""]


def sparse(rng, _i):
    size = 1700 if rng.random() < 0.7 else rng.randint(2, 4000)
    data = bytearray(size)
    for _ in range(rng.randint(1, 8)):
        data[rng.randrange(size)] = rng.randint(1, 255)
    return bytes(data)


def odd(rng, _i):
    data = bytearray(1700)
    data[470] = rng.randint(1, 4)
    for o in range(data[470]):
        data[472 + o] = rng.randint(0, 3)
    s = rng.randrange(15)
    data[20 + 30 * s + 22 + rng.randint(0, 1)] = rng.randint(1, 255)
    if rng.random() < 0.5:
        data[20 + 30 * s + 25] = 64
    in_title = rng.random() < 0.3
    for _ in range(rng.randint(0, 64)):
        if in_title and rng.random() < 0.3:
            at = rng.randrange(20)
        else:
            at = 20 + 30 * rng.randrange(15) + rng.randrange(22)
        data[at] = rng.choice([rng.randint(1, 13), rng.randint(127, 255), 0xFF, 0x0D])
    for _ in range(rng.randint(0, 4)):
        data[rng.randrange(len(data))] = rng.randint(1, 255)
    return bytes(data)


def text(rng, _i):
    lines = []
    for _ in range(rng.randint(1, 12)):
        lines.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 10))))
    body = "\n".join(lines) + "\n"
    return (rng.choice(LEADS) + body).encode()


def magic(rng, _i):
    offset, tag = rng.choice(MAGICS)
    data = bytearray(offset) + tag
    tail = rng.random()
    if tail < 0.3:
        pass                                             # nothing behind
    elif tail < 0.7:
        data += bytes(rng.randint(1, 3000))              # zeros
    else:
        data += bytes(rng.randint(0, 255) for _ in range(rng.randint(1, 64)))
    return bytes(data)


def zeros(rng, i):
    offset, tag = MAGICS[i % len(MAGICS)]
    turn = i // len(MAGICS)
    size = ZERO_SIZES[turn] if turn < len(ZERO_SIZES) else rng.randint(1, 20000)
    data = bytearray(offset) + tag
    return bytes(data + bytes(max(0, size - len(data))))


def mod_songs():
    """The MOD-type songs to write marks over: the corpus's MOD files and the test data's 15-sample ones."""
    script = os.environ.get("ZT_CORPUS_SCRIPT", "/work/shared/corpus/corpus.sh")
    songs = []
    try:
        listed = subprocess.run([script, "list", "mod"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True, check=True).stdout.split()
        songs += [f for f in listed if f.endswith(".mod")]
    except (OSError, subprocess.CalledProcessError):
        pass
    testdata = os.environ.get("ZT_TESTDATA", os.path.join(os.path.dirname(script), "..", "testdata"))
    stk = os.path.join(testdata, "modules", "stk")
    if os.path.isdir(stk):
        songs += [os.path.join(stk, n) for n in sorted(os.listdir(stk))]
    return sorted(songs)


MOD_SONGS = None


def title(rng, i):
    global MOD_SONGS
    if MOD_SONGS is None:
        MOD_SONGS = [open(f, "rb").read() for f in mod_songs()]
    if not MOD_SONGS:
        return b""
    # First every song whole under every mark, then random cuts and tails.
    turn = i // len(MOD_SONGS)
    song = bytearray(MOD_SONGS[i % len(MOD_SONGS)])
    if turn < len(TITLE_MARKS):
        mark = TITLE_MARKS[turn]
    else:
        mark = rng.choice(TITLE_MARKS) + rng.choice(TITLE_TAILS)
        if rng.random() < 0.5 and len(song) > 600:
            song = song[:rng.randint(600, len(song))]
    song[:len(mark)] = mark
    return bytes(song)


def run_batches(script, files, jobs, env, cwd):
    """Runs `script` over the files, 64 at a time, `jobs` at once; its lines."""
    batches = [files[i:i + 64] for i in range(0, len(files), 64)]
    lines = []
    running = []
    while batches or running:
        while batches and len(running) < jobs:
            running.append(subprocess.Popen([script] + batches.pop(), stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL, env=env, cwd=cwd, text=True))
        done = running.pop(0)
        out, _ = done.communicate()
        lines += out.splitlines()
    return lines


def summarize(report):
    """summary.txt from all.tsv and taken.tsv: the counts by kind of file and by type."""
    with open(os.path.join(report, "all.tsv")) as f:
        tried = collections.Counter(line.split("\t")[0] for line in f)
    taken, refused = collections.Counter(), collections.Counter()
    with open(os.path.join(report, "taken.tsv")) as f:
        for line in f:
            kind, _, type_, _, inner, mpt, xmp = line.rstrip("\n").split("\t")
            what = (kind, type_ if type_ != "-" else "unpacked to " + inner)
            taken[what] += 1
            if mpt == "-" and xmp == "-":
                refused[what] += 1
    lines = ["files tried: %d (%s)" % (sum(tried.values()), ", ".join("%s %d" % kv for kv in sorted(tried.items()))),
             "taken (loaded, or unpacked to a module): %d" % sum(taken.values()),
             "taken, and refused by both peers: %d (the files: refused-by-peers/)" % sum(refused.values()),
             "", "kind\ttype\ttaken\trefused by both peers"]
    lines += ["%s\t%s\t%d\t%d" % (k, t, n, refused[(k, t)]) for (k, t), n in sorted(taken.items())]
    with open(os.path.join(report, "summary.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("report")
    counts = (("sparse", 40000), ("text", 8000), ("magic", 8000), ("odd", 4000),
              ("zeros", len(MAGICS) * len(ZERO_SIZES) + 400), ("title", 2000))
    for kind, n in counts:
        ap.add_argument("--" + kind, type=int, default=n, help="files of that kind (%d)" % n)
    ap.add_argument("--seed", type=int, default=6)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--summary", action="store_true", help="only write summary.txt again from REPORT_DIR's lists")
    args = ap.parse_args()
    if args.summary:
        summarize(os.path.abspath(args.report))
        return
    modtool = os.path.join(os.path.abspath(args.build), "bin", "modtool")
    if not os.access(modtool, os.X_OK):
        sys.exit("synthetic_hunt: no %s; build first" % modtool)
    for peer in ("openmpt123", "xmp"):
        if not shutil.which(peer):
            sys.exit("synthetic_hunt: %s not installed" % peer)
    os.makedirs(args.report, exist_ok=True)
    report = os.path.abspath(args.report)

    rng = random.Random(args.seed)
    makers = [(kind, globals()[kind], getattr(args, kind)) for kind, _ in counts]
    work = tempfile.mkdtemp(prefix="synthetic-hunt.")
    try:
        files, kind_of = [], {}
        for kind, make, count in makers:
            folder = os.path.join(work, kind)
            os.mkdir(folder)
            for i in range(count):
                path = os.path.join(folder, "%05d" % i)
                with open(path, "wb") as f:
                    f.write(make(rng, i))
                files.append(path)
                kind_of[path] = kind
        run_dir = os.path.join(work, "run")
        os.mkdir(run_dir)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": run_dir, "TMPDIR": run_dir,
               "MODTOOL": modtool}
        rows = [l.split("\t") for l in run_batches(os.path.join(HERE, "hunt_one.sh"), files, args.jobs, env,
                                                     run_dir)]
        taken = [r for r in rows if len(r) == 4 and (r[1] != "-" or r[3] != "-")]
        peers = {}
        for line in run_batches(os.path.join(HERE, "peers_take.sh"), [r[0] for r in taken], args.jobs, env,
                                run_dir):
            p = line.split("\t")
            peers[p[0]] = p[1:]

        kept = os.path.join(report, "refused-by-peers")
        shutil.rmtree(kept, ignore_errors=True)
        os.makedirs(kept)
        with open(os.path.join(report, "all.tsv"), "w") as f:
            for r in sorted(rows):
                f.write("%s\t%s\n" % (kind_of.get(r[0], "?"), "\t".join(r)))
        with open(os.path.join(report, "taken.tsv"), "w") as f:
            for r in sorted(taken):
                mpt, xmp = peers.get(r[0], ["?", "?"])
                f.write("%s\t%s\t%s\t%s\n" % (kind_of[r[0]], "\t".join(r), mpt, xmp))
                if mpt == "-" and xmp == "-":
                    name = kind_of[r[0]] + "-" + os.path.basename(r[0])
                    shutil.copy(r[0], os.path.join(kept, name))

        summarize(report)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
