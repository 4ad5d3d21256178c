# program: zarvotracker
# A corpus XM plays and stops by the main screen's buttons: Stop silences
# the disk audio (which keeps running), "Play Sng" makes it sound again,
# Stop silences it once more.
import os
import subprocess

from zte2e import Skip, check, wait_for

BUTTON_PLAY_SONG = "3004/542"
BUTTON_STOP = "3004/544"


def corpus_xm(s):
    corpus = os.path.join(s.source_dir, "..", "shared", "corpus", "corpus.sh")
    if not os.path.exists(corpus):
        return None
    r = subprocess.run(["bash", corpus, "list", "xm"], capture_output=True, text=True, timeout=120)
    files = [f for f in r.stdout.split() if f.endswith(".xm")]
    return files[0] if r.returncode == 0 and files else None


def sounding(s):
    return s.audio_rms(44100) > 0.01


def silent(s):
    return s.audio_rms(44100) < 0.001


def run(s):
    song = corpus_xm(s)
    if song is None:
        raise Skip("the corpus is unavailable")
    _, places = s.headless_frame([BUTTON_PLAY_SONG, BUTTON_STOP], song=song)
    play = s.control_centre(places, BUTTON_PLAY_SONG)
    stop = s.control_centre(places, BUTTON_STOP)

    s.start(song)
    s.wait_title("ZarvoTracker - " + os.path.basename(song), 20)
    # The Return after the named file plays it.
    wait_for(lambda: sounding(s), 20, "the song to sound (RMS %.4f)" % s.audio_rms(44100))

    s.click(*stop)
    wait_for(lambda: silent(s), 10, "silence after Stop (RMS %.4f)" % s.audio_rms(44100))
    s.screenshot("stopped")
    grown = s.audio_bytes()
    wait_for(lambda: s.audio_bytes() > grown, 5, "the audio output to keep running")

    s.click(*play)
    wait_for(lambda: sounding(s), 20, "the song to sound after Play (RMS %.4f)" % s.audio_rms(44100))
    s.screenshot("playing")

    s.click(*stop)
    wait_for(lambda: silent(s), 10, "silence after the second Stop (RMS %.4f)" % s.audio_rms(44100))
    s.close_window()
    check(s.wait_exit() == 0, "exit code")
