# program: zarvotracker
# One song, one file: the name a song is saved under, with the real program.
# - SONG.XM named on the command line opens as "SONG.XM"; one BPM step and
#   Ctrl+S write it back into SONG.XM, and nothing else appears beside it.
# - tune.xm.gz (and t.xm.zip) open as "tune.xm" ("t.xm"); Ctrl+S writes
#   tune.xm beside the archive, which stays as it was.
# - Save As of a new song with "other" typed into the panel writes other.xm
#   and the title says so; started again on other.xm, Ctrl+S writes there.
# The folders are checked by content hashes of every file (or their listing),
# the songs written by what modtool reads of them.
import os
import subprocess

from zte2e import FILE_PANEL, check, quit_with_ctrl_q, song_info, tree_hashes, type_panel_name, write_small_xm

BUTTON_BPM_PLUS = 210


def changed_files(before, after):
    return sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))


def raise_bpm(s, song_page, name):
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - %s (modified)" % name, 10)


def open_edit_save(s, song_page, folder, opened, name):
    """Starts on `opened`, raises the BPM, Ctrl+S; the title names `name`."""
    s.start(opened, cwd=folder)
    s.wait_title("ZarvoTracker - %s" % name, 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    raise_bpm(s, song_page, name)
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - %s" % name, 10)
    quit_with_ctrl_q(s, s.settled_screenshot("saved-" + name))


def upper_case_extension(s, song_page):
    work = os.path.join(s.dir, "upper")
    os.makedirs(work)
    own = write_small_xm(os.path.join(work, "SONG.XM"), title="upper case")
    before = tree_hashes(work)
    open_edit_save(s, song_page, work, "SONG.XM", "SONG.XM")
    check(changed_files(before, tree_hashes(work)) == [own], "beside SONG.XM: %s" % sorted(os.listdir(work)))
    info = song_info(s, own)
    check(info.get("bpm") == "126" and info.get("title") == "upper case", "SONG.XM: %s" % info)


def packed(s, song_page, archive, make, name):
    work = os.path.join(s.dir, "packed-" + archive)
    os.makedirs(os.path.join(work, "src"))
    member = write_small_xm(os.path.join(work, "src", name), title="packed " + name)
    make(work, member)
    subprocess.run(["rm", "-rf", os.path.join(work, "src")], check=True)
    before = tree_hashes(work)
    open_edit_save(s, song_page, work, archive, name)
    saved = os.path.join(work, name)
    check(changed_files(before, tree_hashes(work)) == [saved], "beside %s: %s" % (archive, sorted(os.listdir(work))))
    info = song_info(s, saved)
    check(info.get("bpm") == "126" and info.get("title") == "packed " + name, "%s: %s" % (name, info))


def gzipped(work, member):
    with open(os.path.join(work, "tune.xm.gz"), "wb") as f:
        f.write(subprocess.run(["gzip", "-n", "-c", member], capture_output=True, check=True).stdout)


def zipped(work, member):
    subprocess.run(["zip", "-q", "-j", os.path.join(work, "t.xm.zip"), member], check=True)


def typed_without_extension(s, song_page):
    work = os.path.join(s.dir, "typed")
    os.makedirs(work)
    s.start(cwd=work)
    s.wait_title("ZarvoTracker - Untitled.xm", 20)
    raise_bpm(s, song_page, "Untitled.xm")
    main = s.settled_screenshot("untitled-changed")
    s.key("ctrl+shift+s")
    s.wait_changed("save-panel", main, FILE_PANEL, "the save panel")
    type_panel_name(s, "other")
    s.key("Return")  # ends the edit
    s.key("Return")  # saves
    s.wait_title("ZarvoTracker - other.xm", 10)
    other = os.path.join(work, "other.xm")
    check(sorted(os.listdir(work)) == ["other.xm"], "written: %s" % sorted(os.listdir(work)))
    check(song_info(s, other).get("bpm") == "126", "other.xm: %s" % song_info(s, other))
    quit_with_ctrl_q(s, s.settled_screenshot("saved-as"))

    # Started again on the file written: the same name, and Ctrl+S goes there.
    before = tree_hashes(work)
    s.start("other.xm", cwd=work)
    s.wait_title("ZarvoTracker - other.xm", 20)
    s.key("Escape")
    raise_bpm(s, song_page, "other.xm")
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - other.xm", 10)
    check(changed_files(before, tree_hashes(work)) == [other], "beside other.xm: %s" % sorted(os.listdir(work)))
    check(song_info(s, other).get("bpm") == "127", "other.xm again: %s" % song_info(s, other))
    quit_with_ctrl_q(s, s.settled_screenshot("saved-again"))


def run(s):
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")
    # First, while no folder is remembered: the panel opens where it starts.
    typed_without_extension(s, song_page)
    upper_case_extension(s, song_page)
    packed(s, song_page, "tune.xm.gz", gzipped, "tune.xm")
    if subprocess.run(["zip", "-v"], capture_output=True).returncode == 0:
        packed(s, song_page, "t.xm.zip", zipped, "t.xm")
    else:
        print("zip is not installed: t.xm.zip not checked")
