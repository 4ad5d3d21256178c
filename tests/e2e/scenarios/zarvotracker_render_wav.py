# program: zarvotracker
# A song rendered to WAV: the disk menu's browser with ".wav" chosen hands
# the name to the hard-disk recorder, whose "Record" writes the file. sox
# reads it as 16-bit stereo at 44100 Hz, as long as modtool measures the song
# (to one 1024-frame block), and not silent.
import os
import shutil
import subprocess

from zte2e import Skip, check, wait_for, write_small_xm

BUTTON_DISK_MENU = 533
FLIP = "3041/7000"  # the quick options have a 7000 too
SAVE, NAME_FIELD, MODULE_BUTTON = 7025, 7026, 7020
RECORD = 33011
BOX = (15, 83, 290, 74)


def centre(places, control):
    x, y, w, h, _ = places[control]
    check(x >= 0, "control %s does not exist" % control)
    return x + w // 2, y + h // 2


def sox_info(path, flag):
    r = subprocess.run(["sox", "--i", flag, path], capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "sox --i %s: %s" % (flag, r.stderr))
    return r.stdout.strip()


def run(s):
    if shutil.which("sox") is None:
        raise Skip("sox is not installed")
    songs = os.path.join(s.dir, "songs")
    os.makedirs(songs)
    song = write_small_xm(os.path.join(songs, "tune.xm"), rows=64)
    _, main = s.headless_frame([BUTTON_DISK_MENU, FLIP, SAVE, NAME_FIELD, MODULE_BUTTON, RECORD])

    s.start("tune.xm", cwd=songs)
    s.wait_title("ZarvoTracker - tune.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    s.click(*s.control_centre(main, BUTTON_DISK_MENU))
    s.click(*centre(main, FLIP))
    # ".wav", the third format where the "Module" button stands.
    mx, my, _, _, _ = main[MODULE_BUTTON]
    s.click(mx + 8, my + 2 * 13 + 6)
    s.click(*centre(main, NAME_FIELD))
    s.key(*(["BackSpace"] * 25 + ["Delete"] * 25), delay_ms=5)
    s.type("render")
    s.key("Return")
    s.settled_screenshot("wav-chosen")
    s.click(*centre(main, SAVE))
    recorder = s.settled_screenshot("recorder")
    check(not os.path.exists(os.path.join(songs, "render.wav")), "the browser wrote the file itself")
    s.click(*centre(main, RECORD))
    wav = os.path.join(songs, "render.wav")
    wait_for(lambda: os.path.exists(wav), 30, "render.wav")
    wait_for(lambda: s.screenshot("recorded").region(*BOX) != recorder.region(*BOX), 10, "the recorded message")
    s.settled_screenshot("recorded")
    s.key("Return")

    check(sox_info(wav, "-b") == "16", "bits")
    check(sox_info(wav, "-c") == "2", "channels")
    check(sox_info(wav, "-r") == "44100", "rate")
    frames = int(sox_info(wav, "-s"))
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "length", song], capture_output=True, text=True,
                       timeout=30)
    expected = int(r.stdout.split()[1])
    check(abs(frames - expected) <= 1024, "%d frames rendered, the song lasts %d" % (frames, expected))
    stat = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True, timeout=30).stderr
    rms = [float(line.split()[-1]) for line in stat.splitlines() if line.startswith("RMS     amplitude")]
    check(rms and rms[0] > 0, "silent: %s" % stat)

    s.close_window()
    check(s.wait_exit() == 0, "exit code")
