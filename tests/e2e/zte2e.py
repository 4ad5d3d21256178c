"""Drives the running program under Xvfb for the end-to-end scenarios.

A scenario is a module in scenarios/ with a function run(s), where s is a
Session: it starts a private X server, a private HOME and the program, and
offers the verbs listed in README.md. Every wait has a timeout; a failing
scenario keeps its screenshots and logs.
"""

import contextlib
import ctypes
import hashlib
import math
import os
import pwd
import shutil
import signal
import stat as stat_module
import struct
import subprocess
import tempfile
import time
import zlib

SKIP = 77  # CTest's SKIP_RETURN_CODE for the e2e tests


class Skip(Exception):
    """The scenario cannot run here (a tool or an input is missing)."""


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls until predicate() returns something true; its value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0, "%s: unsupported PNG form" % path)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        previous = line
        if channels == 4:
            line = bytearray(v for j, v in enumerate(line) if j % 4 != 3)
        rows.append(bytes(line))
    return width, height, rows


class Picture:
    """An RGB picture: from a PNG file or from raw bytes."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    @staticmethod
    def load(path):
        return Picture(*read_png(path))

    def pixel(self, x, y):
        r = self.rows[y]
        return tuple(r[x * 3:x * 3 + 3])

    def logical(self, scale=1, orientation="NORMAL"):
        """The 320 x 240 picture a window shot shows: unturned, unscaled."""
        w, h = (240, 320) if orientation != "NORMAL" else (320, 240)
        rows = []
        for y in range(240):
            line = bytearray()
            for x in range(320):
                if orientation == "ROTATE90CCW":
                    c, r = y, h - 1 - x
                elif orientation == "ROTATE90CW":
                    c, r = w - 1 - y, x
                else:
                    c, r = x, y
                line += bytes(self.pixel(c * scale, r * scale))
            rows.append(bytes(line))
        return Picture(320, 240, rows)

    def differences(self, other):
        """Pixels that differ, as (x, y) pairs."""
        check((self.width, self.height) == (other.width, other.height),
              "sizes differ: %dx%d and %dx%d" % (self.width, self.height, other.width, other.height))
        diff = []
        for y in range(self.height):
            if self.rows[y] != other.rows[y]:
                for x in range(self.width):
                    if self.pixel(x, y) != other.pixel(x, y):
                        diff.append((x, y))
        return diff

    def region(self, x, y, w, h):
        return [self.rows[j][x * 3:(x + w) * 3] for j in range(y, y + h)]


def _need(tool):
    path = shutil.which(tool)
    if path is None:
        raise Skip("%s is not installed (scripts/packages.txt)" % tool)
    return path


def write_small_xm(path, title="e2e song", rows=32, instruments=1):
    """A small XM file: one pattern of `rows` rows in which a looped square
    wave plays C-4, E-4 and G-4 on channel 1 every four rows, at speed 6
    and 125 BPM, in 4 channels; the square is instrument 1 of `instruments`
    alike ones."""
    channels = 4
    cells = bytearray()
    notes = (49, 53, 56)
    for row in range(rows):
        for ch in range(channels):
            if ch == 0 and row % 4 == 0:
                cells += bytes([0x80 | 0x01 | 0x02, notes[(row // 4) % 3], 1])
            else:
                cells += b"\x80"
    header = b"Extended Module: " + title.encode()[:20].ljust(20, b"\0") + b"\x1a"
    header += b"ZarvoTracker e2e".ljust(20, b"\0") + struct.pack("<H", 0x0104)
    orders = bytes([0]) + bytes(255)
    header += struct.pack("<IHHHHHHHH", 276, 1, 0, channels, 1, instruments, 1, 6, 125) + orders
    pattern = struct.pack("<IBHH", 9, 0, rows, len(cells)) + cells
    period = 32
    wave = bytes((96 if (i // (period // 2)) % 2 == 0 else 256 - 96) for i in range(period * 8))
    deltas, previous = bytearray(), 0
    for v in wave:
        deltas.append((v - previous) & 255)
        previous = v
    body = b""
    for i in range(instruments):
        name = ("square %d" % (i + 1)).encode()
        instrument = struct.pack("<I", 263) + name.ljust(22, b"\0") + b"\0" + struct.pack("<H", 1)
        instrument += struct.pack("<I", 40) + bytes(96) + bytes(48) + bytes(48)
        instrument += bytes(14) + struct.pack("<H", 0) + bytes(22)
        check(len(instrument) == 263, "instrument header size %d" % len(instrument))
        sample = struct.pack("<IIIBbBBbB", len(wave), 0, len(wave), 48, 0, 1, 128, 0, 0) + name.ljust(22, b"\0")
        body += instrument + sample + bytes(deltas)
    with open(path, "wb") as f:
        f.write(header + pattern + body)
    return path


# The file panels: a 310 x 230 frame at (5, 5) whose list starts at y 76, rows
# of 8 pixels 2 pixels in; "Cancel" is centred at (200, 214). The questions
# ("Quit ZarvoTracker?", "Overwrite existing file?") are centred 290 x 74
# boxes.
FILE_PANEL = (5, 5, 310, 230)
FILE_PANEL_CANCEL = (200, 214)
# The panels' name field.
FILE_PANEL_NAME_FIELD = (40, 193)
QUESTION_BOX = (15, 83, 290, 74)


def file_panel_row(n):
    """The logical point of row n (0: "../") of a file panel's list."""
    return 60, 76 + 2 + 8 * n + 4


def type_panel_name(s, name):
    """Clicks a file panel's name field, empties it and types the name; the edit stays open."""
    s.click(*FILE_PANEL_NAME_FIELD)
    s.key("End", *(["BackSpace"] * 20), delay_ms=5)
    s.type(name)


def song_info(s, path):
    """What modtool info reads of a song: {field: text}."""
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", path], capture_output=True, text=True,
                       timeout=30)
    return dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)


def quit_with_ctrl_q(s, shown):
    """Ctrl+Q, Return on "Quit ZarvoTracker?" (over the screen `shown`),
    and the program ends with 0."""
    s.key("ctrl+q")
    wait_for(lambda: s.screenshot("quit").region(*QUESTION_BOX) != shown.region(*QUESTION_BOX), 10,
             "the quit question")
    s.key("Return")
    check(s.wait_exit() == 0, "the program did not end with 0: %s" % s.stderr()[-500:])


def tree_hashes(*folders):
    """{path: sha256 of its bytes} of every file under the folders, hidden
    ones included; a folder maps to "dir", anything else to its kind."""
    hashes = {}
    for folder in folders:
        for top, dirs, files in os.walk(folder):
            for d in dirs:
                hashes[os.path.join(top, d)] = "dir"
            for f in files:
                path = os.path.join(top, f)
                if os.path.islink(path) or not os.path.isfile(path):
                    hashes[path] = "special %o" % os.lstat(path).st_mode
                    continue
                with open(path, "rb") as stream:
                    hashes[path] = hashlib.sha256(stream.read()).hexdigest()
    return hashes


def ordinary_user():
    """(uid, gid) of the ordinary user the program runs as for what only
    holds for one: "nobody" when the scenarios run as root, else the
    scenarios' own user; None when root and there is no nobody."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        return None
    return (nobody.pw_uid, nobody.pw_gid) if nobody.pw_uid != 0 else None


def reachable_by(path, uid, gid):
    """Whether that user (without other groups) may reach path: search
    permission on every folder from the root down to it. Root may go
    anywhere; a clone inside a folder only root may enter (root's home, a
    mktemp -d folder) is out of everybody else's reach."""
    if uid == 0:
        return True
    folder = os.path.abspath(path)
    folders = []
    while True:
        folders.append(folder)
        parent = os.path.dirname(folder)
        if parent == folder:
            break
        folder = parent
    for folder in folders:
        try:
            st = os.stat(folder)
        except OSError:
            continue  # not there (yet): the folders above decide
        if not stat_module.S_ISDIR(st.st_mode):
            continue
        bit = (stat_module.S_IXUSR if st.st_uid == uid else
               stat_module.S_IXGRP if st.st_gid == gid else stat_module.S_IXOTH)
        if not st.st_mode & bit:
            return False
    return True


def session_base(work_dir):
    """Where a session's folder is made: in the build's work folder, unless
    the scenarios run as root and the ordinary user could not reach it
    there; then in the temporary folder (or /tmp) where it can."""
    user = ordinary_user()
    if os.geteuid() != 0 or user is None or reachable_by(work_dir, *user):
        return work_dir
    for base in (tempfile.gettempdir(), "/tmp"):
        if reachable_by(base, *user):
            return base
    return work_dir


class _XClient:
    """Just enough Xlib, through ctypes, to ask a window to close as a
    window manager would (WM_DELETE_WINDOW); xdotool only destroys."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    def __init__(self, display):
        try:
            self.x = ctypes.CDLL("libX11.so.6")
        except OSError as e:
            raise Skip("libX11 not found: %s" % e)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = display

    def close_window(self, window):
        d = self.x.XOpenDisplay(self.display.encode())
        check(d, "cannot open display %s" % self.display)
        try:
            e = _XClient.ClientMessage()
            e.type = 33  # ClientMessage
            e.window = window
            e.message_type = self.x.XInternAtom(d, b"WM_PROTOCOLS", 0)
            e.format = 32
            e.data[0] = self.x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
            e.data[1] = 0  # CurrentTime
            self.x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
            self.x.XFlush(d)
        finally:
            self.x.XCloseDisplay(d)


class Session:
    """One scenario's world: an X server, a HOME, the program."""

    def __init__(self, program, work_dir, keep_dir, name, asan=False):
        for tool in ("Xvfb", "xdotool", "import", "xprop", "xwininfo"):
            _need(tool)
        self.program = program
        self.name = name
        self.keep_dir = keep_dir
        self.asan = asan
        self.dir = tempfile.mkdtemp(prefix="zt_e2e_%s_" % name, dir=session_base(work_dir))
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.audio_file = os.path.join(self.dir, "audio.raw")
        self.audio_driver = "disk"  # SDL's, into audio_file
        self.log_file = os.path.join(self.dir, "standin.log")
        self.shots = []
        self.xvfb = None
        self.display = None
        self.proc = None
        self.window = None
        self.scale = 1
        self.orientation = "NORMAL"
        self.stdout_path = os.path.join(self.dir, "program.out")
        self.stderr_path = os.path.join(self.dir, "program.err")
        self.user = None  # (uid, gid) the program runs as, None: the scenarios' own
        self.tmp = None  # the program's TMPDIR while it runs as the ordinary user
        here = os.path.dirname(os.path.abspath(__file__))
        self.lsan_suppressions = os.path.join(here, "lsan.supp")

    # -- the X server ------------------------------------------------------

    def start_x(self, width=1280, height=1024):
        if self.xvfb is not None:
            return
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_end, "rb") as r:
            while not number.endswith(b"\n"):
                check(time.monotonic() < deadline, "Xvfb gave no display number")
                chunk = r.read(1)
                check(chunk, "Xvfb ended before giving its display number")
                number += chunk
        self.display = ":" + number.decode().strip()

    def x_env(self):
        env = dict(os.environ)
        env.update({"DISPLAY": self.display, "HOME": self.home, "SDL_VIDEODRIVER": "x11",
                    "SDL_AUDIODRIVER": self.audio_driver, "SDL_DISKAUDIOFILE": self.audio_file,
                    "SDL_DISKAUDIODELAY": "10", "ZT_STANDIN_LOG": self.log_file})
        if self.tmp is not None:
            env["TMPDIR"] = self.tmp
        if self.asan:
            env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % self.lsan_suppressions
            env["ASAN_OPTIONS"] = "detect_leaks=1:handle_segv=0:handle_abort=0:allow_user_segv_handler=1"
        return env

    def tool(self, *args, timeout=10, check_rc=True):
        r = subprocess.run(list(args), env=self.x_env(), capture_output=True, text=True, timeout=timeout)
        if check_rc and r.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.strip()))
        return r.stdout

    # -- the program -------------------------------------------------------

    def use_ordinary_user(self):
        """From now on the program runs as an ordinary user, for what only
        holds for one (permissions do not stop root): as "nobody" when the
        scenarios run as root, which then owns the session's folder and its
        HOME; otherwise as the scenarios' own user. The build and source
        trees may lie where that user cannot go (a clone inside a folder
        only root may enter): the program runs from a copy in the session's
        folder, its TMPDIR is a folder of the session's made for it, and
        what else it reads from those trees goes in with copy_in()."""
        if os.geteuid() != 0 or self.user is not None:
            return
        user = ordinary_user()
        if user is None:
            raise Skip("no unprivileged user to run the program as")
        # The session's folder becomes the user's below; the folders above it
        # must let the user through.
        check(reachable_by(os.path.dirname(self.dir), *user),
              "the ordinary user cannot reach the session's folder %s" % self.dir)
        self.user = user
        programs = os.path.join(self.dir, "bin")
        os.makedirs(programs, exist_ok=True)
        self.program = shutil.copy2(self.program, programs)
        if self.asan:
            self.lsan_suppressions = shutil.copy2(self.lsan_suppressions, self.dir)
        self.tmp = os.path.join(self.dir, "tmp")
        os.makedirs(self.tmp, mode=0o700, exist_ok=True)
        self.give_to_user(self.dir)

    def copy_in(self, path, name=None):
        """A copy of a file or folder (from ../shared or the source tree,
        say) in the session's folder under `name` (its own by default),
        the program's user's; its path."""
        target = os.path.join(self.dir, name or os.path.basename(os.path.normpath(path)))
        if os.path.isdir(path):
            shutil.copytree(path, target, symlinks=True)
        else:
            shutil.copy2(path, target)
        self.give_to_user(target)
        return target

    def give_to_user(self, path):
        """Makes path and everything under it the program's user's."""
        if self.user is None:
            return
        uid, gid = self.user
        os.chown(path, uid, gid)
        for top, dirs, files in os.walk(path):
            for name in dirs + files:
                os.lchown(os.path.join(top, name), uid, gid)

    def _as_user(self):
        if self.user is None:
            return {}
        return {"user": self.user[0], "group": self.user[1], "extra_groups": []}

    def run(self, *args, timeout=20, cwd=None, need_x=True):
        """Runs the program to its end: (exit code, stdout, stderr)."""
        if need_x:
            self.start_x()
        if need_x:
            env = self.x_env()
        else:
            env = dict(os.environ, HOME=self.home)
            if self.tmp is not None:
                env["TMPDIR"] = self.tmp
        r = subprocess.run([self.program] + list(args), env=env, cwd=cwd or self.dir, capture_output=True,
                           text=True, timeout=timeout, **self._as_user())
        return r.returncode, r.stdout, r.stderr

    def start(self, *args, cwd=None, nosplash=True, scale=1, orientation="NORMAL", timeout=20):
        """Starts the program and waits for its window."""
        self.start_x()
        self.scale, self.orientation = scale, orientation
        argv = [self.program] + (["-nosplash"] if nosplash else []) + list(args)
        env = self.x_env()
        env["ZT_STANDIN_SCALE"] = str(scale)
        self.proc = subprocess.Popen(argv, env=env, cwd=cwd or self.dir, stdout=open(self.stdout_path, "w"),
                                     stderr=open(self.stderr_path, "w"), **self._as_user())
        self.window = wait_for(self._find_window, timeout, "the program's window")
        self.wait_title(lambda t: not t.startswith("Loading"), timeout, "start-up to end")
        return self.window

    def _find_window(self):
        self.check_running()
        out = self.tool("xdotool", "search", "--pid", str(self.proc.pid), "--onlyvisible", "--name", ".",
                        check_rc=False)
        ids = [int(w) for w in out.split()]
        # SDL's window holds a child that does the drawing; the top one has
        # the title.
        for w in ids:
            if self.tool("xprop", "-id", str(w), "WM_NAME", check_rc=False).find("=") >= 0:
                return w
        return None

    def check_running(self):
        if self.proc is not None and self.proc.poll() is not None:
            raise Failure("the program ended (%s): %s" % (self.proc.returncode, self.stderr()[-2000:]))

    def stderr(self):
        try:
            with open(self.stderr_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_exit(self, timeout=20):
        """The exit code (negative: the signal that ended it)."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)

    def kill(self, sig):
        os.kill(self.proc.pid, sig)

    def close_window(self):
        _XClient(self.display).close_window(self.window)

    # -- what the window shows ---------------------------------------------

    def _xprop(self, prop):
        out = self.tool("xprop", "-id", str(self.window), prop)
        value = out.split("=", 1)[1].strip() if "=" in out else ""
        return value[1:-1] if value.startswith('"') else value

    def title(self):
        return self._xprop("WM_NAME")

    def icon_name(self):
        return self._xprop("WM_ICON_NAME")

    def wait_title(self, want, timeout=10, what=None):
        test = want if callable(want) else (lambda t: t == want)
        return wait_for(lambda: (lambda t: t if test(t) else None)(self.title()), timeout,
                        what or "the title %r (now %r)" % (want, self.title()))

    def size(self):
        out = self.tool("xwininfo", "-id", str(self.window))
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return int(fields["Width"]), int(fields["Height"])

    def screenshot(self, label):
        """A PNG of the window, kept for the report as <label>.png (the
        newest shot of a label replaces the older); its Picture."""
        path = os.path.join(self.dir, "%s.png" % label)
        self.tool("import", "-window", str(self.window), "PNG24:" + path, timeout=20)
        if path not in self.shots:
            self.shots.append(path)
        return Picture.load(path)

    def settled_screenshot(self, label, timeout=10):
        """A shot once two in a row agree (the program has drawn)."""
        last = [None]

        def same():
            pic = self.screenshot(label)
            agree = last[0] is not None and pic.rows == last[0].rows
            last[0] = pic
            return pic if agree else None

        return wait_for(same, timeout, "the window to stop changing", interval=0.1)

    def wait_changed(self, label, before, region, what, timeout=10):
        """Waits until the region (x, y, w, h) of the window differs from
        that of the picture `before`; the settled shot."""
        wait_for(lambda: self.screenshot(label).region(*region) != before.region(*region), timeout, what)
        return self.settled_screenshot(label)

    def wait_like(self, label, like, region, what, timeout=10):
        """Waits until the region of the window is that of the picture
        `like`; the settled shot."""
        wait_for(lambda: self.screenshot(label).region(*region) == like.region(*region), timeout, what)
        return self.settled_screenshot(label)

    # -- input ---------------------------------------------------------------

    def window_point(self, x, y):
        """The window pixel at the centre of logical pixel (x, y)."""
        s, half = self.scale, self.scale // 2
        if self.orientation == "ROTATE90CCW":
            return y * s + half, 320 * s - 1 - (x * s + half)
        if self.orientation == "ROTATE90CW":
            return 240 * s - 1 - (y * s + half), x * s + half
        return x * s + half, y * s + half

    def focus(self):
        self.tool("xdotool", "windowfocus", "--sync", str(self.window), check_rc=False)

    def key(self, *keys, delay_ms=30):
        """Key presses through the X server, as a keyboard makes them
        (xdotool names: "q", "Escape", "ctrl+f", "Control_R+f")."""
        self.check_running()
        self.focus()
        self.tool("xdotool", "key", "--delay", str(delay_ms), *keys)

    def key_down(self, key):
        self.focus()
        self.tool("xdotool", "keydown", key)

    def key_up(self, key):
        self.focus()
        self.tool("xdotool", "keyup", key)

    def type(self, text):
        self.focus()
        self.tool("xdotool", "type", "--delay", "30", text)

    def move(self, x, y):
        wx, wy = self.window_point(x, y)
        self.tool("xdotool", "mousemove", "--window", str(self.window), str(wx), str(wy))

    def click(self, x, y, button=1):
        """A click at logical (x, y): the coordinates times the scale."""
        self.check_running()
        self.move(x, y)
        self.tool("xdotool", "click", str(button))

    def double_click(self, x, y, button=1):
        """Two clicks 80 ms apart (separate click() calls may be too slow
        for the 500 ms a double click allows)."""
        self.check_running()
        self.move(x, y)
        self.tool("xdotool", "click", "--repeat", "2", "--delay", "80", str(button))

    def drag(self, x1, y1, x2, y2, steps=10):
        self.check_running()
        self.move(x1, y1)
        self.tool("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
            time.sleep(0.02)
        self.tool("xdotool", "mouseup", "1")

    def hold(self, key, seconds):
        """Holds a key down for about that long (the mouse emulator moves
        while a cursor key is held)."""
        self.key_down(key)
        time.sleep(seconds)
        self.key_up(key)

    def logical_pointer(self):
        """The pointer's position in logical screen coordinates."""
        wx, wy = self.pointer()
        s = self.scale
        if self.orientation == "ROTATE90CCW":
            return (320 * s - 1 - wy) // s, wx // s
        if self.orientation == "ROTATE90CW":
            return wy // s, (240 * s - 1 - wx) // s
        return wx // s, wy // s

    def pointer(self):
        """The pointer's position in the window."""
        out = self.tool("xdotool", "getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in out.split())
        geometry = self.tool("xdotool", "getwindowgeometry", "--shell", str(self.window))
        g = dict(line.split("=", 1) for line in geometry.split())
        return int(fields["X"]) - int(g["X"]), int(fields["Y"]) - int(g["Y"])

    # -- files ---------------------------------------------------------------

    def log_lines(self):
        """The stand-in program's log."""
        try:
            with open(self.log_file) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def wait_log(self, predicate, timeout=10, what="a log line"):
        test = predicate if callable(predicate) else (lambda line: line == predicate)
        return wait_for(lambda: next((l for l in self.log_lines() if test(l)), None), timeout,
                        "%s in the stand-in's log" % (what if callable(predicate) else repr(predicate)))

    def audio_bytes(self):
        try:
            return os.path.getsize(self.audio_file)
        except OSError:
            return 0

    def audio_rms(self, last_bytes=176400):
        """RMS (0..1) of the newest 16-bit stereo bytes the disk driver wrote."""
        size = self.audio_bytes()
        with open(self.audio_file, "rb") as f:
            f.seek(max(0, size - last_bytes) & ~3)
            data = f.read()
        n = len(data) // 2
        if n == 0:
            return 0.0
        samples = struct.unpack("<%dh" % n, data[:n * 2])
        return math.sqrt(sum(s * s for s in samples) / n) / 32768.0

    def write_settings(self, pairs):
        """A configuration file in the private HOME holding these pairs (the
        rest stay defaults)."""
        data = struct.pack("<I", len(pairs))
        for k, v in pairs.items():
            kb, vb = k.encode(), str(v).encode()
            data += struct.pack("<I", len(kb)) + kb + struct.pack("<I", len(vb)) + vb
        with open(os.path.join(self.home, ".zarvotracker_config"), "wb") as f:
            f.write(data)

    # The lower area's pages and their tabs (buttons 100 + page).
    PAGES = {"Main": 0, "Song": 1, "Ins.": 2, "Scopes": 3, "Jam": 4}

    def headless_frame(self, controls=(), song=None, home=None, page=None):
        """The tracker's first frame drawn on the memory display with the
        session's settings (or those of `home`), on a page of the lower area
        when asked ("Song", ...), and where the given controls are:
        (Picture, {id: (x, y, width, height, visible)}); the page tabs are
        always among them. Ids repeat across containers: a shown control
        wins, and "CONTAINER/ID" (its key in the places too) looks only in
        containers with that id."""
        controls = list(controls) + [100 + p for p in self.PAGES.values()]
        helper = os.path.join(self.bin_dir, "zt_e2e_headless")
        if not os.path.exists(helper):
            raise Skip("zt_e2e_headless is not built")
        out = os.path.join(self.dir, "headless-%d.png" % len(self.shots))
        self.shots.append(out)
        args = [helper, out] + (["--song", song] if song else [])
        args += (["--page", str(self.PAGES[page])] if page else []) + [str(c) for c in controls]
        env = dict(os.environ, HOME=home or self.home, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
        r = subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "zt_e2e_headless failed: %s" % r.stderr[-2000:])
        places = {}
        for line in r.stdout.split("\n"):
            f = line.split()
            if len(f) == 6:
                key = int(f[0]) if f[0].isdigit() else f[0]
                places[key] = (int(f[1]), int(f[2]), int(f[3]), int(f[4]), f[5] == "1")
        return Picture.load(out), places

    def show_page(self, places, page):
        """Clicks the tab of a page of the lower area ("Song", ...)."""
        self.click(*self.control_centre(places, 100 + self.PAGES[page]))

    def control_centre(self, places, control):
        """The logical centre of a control from headless_frame's places;
        Skip when the main screen does not show it."""
        x, y, w, h, visible = places.get(control, (-1, -1, -1, -1, False))
        if not visible:
            raise Skip("control %d is not on the main screen" % control)
        return x + w // 2, y + h // 2

    # -- the end ---------------------------------------------------------------

    def close(self, failed):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            with contextlib.suppress(Exception):
                self.proc.wait(timeout=10)
        if self.xvfb is not None:
            self.xvfb.terminate()
            with contextlib.suppress(Exception):
                self.xvfb.wait(timeout=10)
        if failed:
            keep = os.path.join(self.keep_dir, self.name)
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(self.dir, keep, ignore=shutil.ignore_patterns("*.raw"))
            print("kept the screenshots and logs in %s" % keep)
        shutil.rmtree(self.dir, ignore_errors=True)
