# program: zarvotracker
# Ctrl+S onto a name the program chose: tune.s3m opens as "tune.xm" in a
# folder that already holds an unrelated tune.xm. One BPM step, Ctrl+S asks
# "Overwrite existing file?"; No leaves every file as it was (content
# hashes) and the song modified; Ctrl+S again and Yes write tune.xm with the
# new BPM; one more step and Ctrl+S writes it unasked, now the song's own.
import os

from zte2e import QUESTION_BOX, check, quit_with_ctrl_q, song_info, tree_hashes, wait_for, write_small_xm

BUTTON_BPM_PLUS = 210
# The buttons of the application's two-button box.
YES = (125, 136)
NO = (195, 136)


def s3m_song(title):
    """An S3M of four channels and one empty pattern."""
    b = bytearray(114 + 64)
    b[0:len(title)] = title.encode()
    b[28] = 0x1A
    b[29] = 16
    b[32:34] = (1).to_bytes(2, "little")    # orders
    b[36:38] = (1).to_bytes(2, "little")    # patterns
    b[40:42] = (0x1320).to_bytes(2, "little")
    b[42:44] = (2).to_bytes(2, "little")
    b[44:48] = b"SCRM"
    b[48], b[49], b[50] = 64, 6, 125
    for c in range(32):
        b[64 + c] = c if c < 4 else 255
    b[96] = 0                                # the order list
    b[97:99] = (7).to_bytes(2, "little")     # the pattern at paragraph 7
    b[112:114] = (66).to_bytes(2, "little")  # its packed length
    return bytes(b)


def run(s):
    work = os.path.join(s.dir, "work")
    os.makedirs(work)
    with open(os.path.join(work, "tune.s3m"), "wb") as f:
        f.write(s3m_song("tune s3m"))
    unrelated = write_small_xm(os.path.join(work, "tune.xm"), title="unrelated tune", rows=48)
    before = tree_hashes(work)
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS], page="Song")

    s.start("tune.s3m", cwd=work)
    s.wait_title("ZarvoTracker - tune.xm", 20)
    s.key("Escape")  # stops the song the Return after the named file plays
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - tune.xm (modified)", 10)
    main = s.settled_screenshot("changed")

    s.key("ctrl+s")
    s.wait_changed("question", main, QUESTION_BOX, "Overwrite existing file?")
    s.click(*NO)
    s.wait_like("no", main, QUESTION_BOX, "the question to go after No")
    s.check_running()
    check(tree_hashes(work) == before, "No changed the folder: %s" % sorted(os.listdir(work)))
    check(s.title() == "ZarvoTracker - tune.xm (modified)", "the title is %r" % s.title())

    s.key("ctrl+s")
    s.wait_changed("question-again", main, QUESTION_BOX, "Overwrite existing file? again")
    s.click(*YES)
    s.wait_title("ZarvoTracker - tune.xm", 10)
    info = song_info(s, unrelated)
    check(info.get("bpm") == "126" and info.get("title") == "tune s3m", "tune.xm after Yes: %s" % info)
    after = tree_hashes(work)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    check(changed == [unrelated], "changed by the save: %s" % changed)

    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - tune.xm (modified)", 10)
    shown = s.settled_screenshot("changed-again")
    s.key("ctrl+s")
    s.wait_title("ZarvoTracker - tune.xm", 10)
    wait_for(lambda: song_info(s, unrelated).get("bpm") == "127", 10, "the unasked save of the song's own file")
    check(s.settled_screenshot("saved").region(*QUESTION_BOX) == shown.region(*QUESTION_BOX),
          "a question stands over the song's own file")
    quit_with_ctrl_q(s, shown)
