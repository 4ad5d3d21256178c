"""Start-up to the first frame under Xvfb: the time from starting
build/bin/zarvotracker -nosplash until its window carries the final title
and shows the main screen (a pixel of the bottom-right "Exit" button that
is black before the first paint). The median and the spread of 20 starts.
    python3 bench/startup_xvfb.py BUILD_DIR [starts]
"""

import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import zte2e  # noqa: E402

TITLE = b"ZarvoTracker - Untitled.xm"
PROBE = (300, 231)  # inside the "Exit" button, not black once painted


class X:
    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        # A window may go between the listing and the look: ignore X errors.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.d = x.XOpenDisplay(display.encode())
        self.root = x.XDefaultRootWindow(self.d)

    def windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.d, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                                 ctypes.byref(n)):
            return []
        out = [children[i] for i in range(n.value)]
        if children:
            self.x.XFree(children)
        return out

    def title(self, w):
        name = ctypes.c_char_p()
        if not self.x.XFetchName(self.d, w, ctypes.byref(name)) or not name.value:
            return b""
        value = name.value
        self.x.XFree(name)
        return value

    def pixel(self, w, x, y):
        image = self.x.XGetImage(self.d, w, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        value = self.x.XGetPixel(image, 0, 0)
        self.x.XDestroyImage(image)
        return value


def one_start(program, display, home, x):
    env = dict(os.environ, DISPLAY=display, HOME=home, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    t0 = time.monotonic()
    proc = subprocess.Popen([program, "-nosplash"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = t0 + 20
        while time.monotonic() < deadline:
            for w in x.windows():
                if x.title(w) == TITLE and x.pixel(w, *PROBE) != 0:
                    return time.monotonic() - t0
            time.sleep(0.0005)
        raise RuntimeError("no first frame within 20 s")
    finally:
        proc.kill()
        proc.wait()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    starts = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    program = os.path.join(build, "bin", "zarvotracker")
    if not os.path.exists(program) or shutil.which("Xvfb") is None:
        print("startup_xvfb: needs %s and Xvfb" % program)
        return 0
    home = tempfile.mkdtemp(prefix="zt-bench-startup-")
    session = zte2e.Session.__new__(zte2e.Session)
    session.xvfb = None
    session.start_x = zte2e.Session.start_x.__get__(session)
    session.start_x()
    try:
        x = X(session.display)
        one_start(program, session.display, home, x)  # the first start writes nothing, warms the caches
        times = sorted(one_start(program, session.display, home, x) for _ in range(starts))
        print("start-up to first frame, -nosplash, %d starts: median %.1f ms, best %.1f ms, worst %.1f ms" %
              (starts, statistics.median(times) * 1000, times[0] * 1000, times[-1] * 1000))
    finally:
        session.xvfb.terminate()
        session.xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
