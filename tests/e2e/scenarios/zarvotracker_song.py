# program: zarvotracker
# A song named on the command line by a path relative to the folder the
# program was started in loads and names the window; then a corpus song.
# The Return that follows the named file plays it: Escape stops it, so that
# the screen settles.
import os
import subprocess

from zte2e import Skip, check, write_small_xm


def load(s, folder, name, title):
    s.start(name, cwd=folder)
    s.wait_title("ZarvoTracker - " + title, 20)
    s.key("Escape")
    s.settled_screenshot("loaded-" + title)
    s.close_window()
    check(s.wait_exit() == 0, "exit code")


def corpus_song(s):
    corpus = os.path.join(s.source_dir, "..", "shared", "corpus", "corpus.sh")
    if not os.path.exists(corpus):
        return None
    r = subprocess.run(["bash", corpus, "list", "xm"], capture_output=True, text=True, timeout=120)
    files = r.stdout.split()
    return files[0] if r.returncode == 0 and files else None


def run(s):
    songs = os.path.join(s.dir, "songs")
    os.makedirs(songs)
    write_small_xm(os.path.join(songs, "small.xm"))
    elsewhere = os.path.join(s.dir, "elsewhere")
    os.makedirs(elsewhere)
    load(s, elsewhere, "../songs/small.xm", "small.xm")

    song = corpus_song(s)
    if song is None:
        raise Skip("the corpus is unavailable (the small song passed)")
    load(s, os.path.dirname(song), os.path.basename(song), os.path.basename(song))
