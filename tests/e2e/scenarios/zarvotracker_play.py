# program: zarvotracker
# The Return after a file named on the command line plays it, so the disk
# audio grows and is not silent, and Escape stops it (the output keeps
# running, silent).
import os
import time

from zte2e import check, wait_for, write_small_xm


def run(s):
    songs = os.path.join(s.dir, "songs")
    os.makedirs(songs)
    write_small_xm(os.path.join(songs, "small.xm"))
    elsewhere = os.path.join(s.dir, "elsewhere")
    os.makedirs(elsewhere)
    s.start("../songs/small.xm", cwd=elsewhere)
    s.wait_title("ZarvoTracker - small.xm", 20)
    wait_for(lambda: s.audio_bytes() > 200000, 20, "the disk audio to grow")
    wait_for(lambda: s.audio_rms() > 0.01, 10, "sound in the disk audio (RMS %.4f)" % s.audio_rms())
    s.screenshot("playing")
    s.key("Escape")
    wait_for(lambda: s.audio_rms(44100) < 0.001, 10, "silence after Escape (RMS %.4f)" % s.audio_rms(44100))
    grown = s.audio_bytes()
    time.sleep(0.3)
    check(s.audio_bytes() > grown, "the audio output stopped running after Escape")
    s.close_window()
    check(s.wait_exit() == 0, "exit code")
