# program: zarvotracker
# The disk menu: "Flip" to the file browser, a double click on a song loads
# it; a new title and one BPM step; then the browser saves it as XM and as
# MOD (the MOD warning answered "No", nothing written, then "Yes").
# modtool, libopenmpt (tools/openmptinfo) and openmpt123 read both files with
# the new title and the source's order list, the XM also with the new BPM.
import os
import shutil
import struct
import subprocess

from zte2e import check, wait_for, write_small_xm

BUTTON_DISK_MENU = 533
BUTTON_BPM_PLUS = 210
TITLE_FIELD = 2000
# The quick options use 7000 to 7012 too: those two are looked up inside
# the disk menu's container.
FLIP, EXIT = "3041/7000", "3041/7001"
SAVE, NAME_FIELD, FILES, MODULE_BUTTON = 7025, 7026, 7027, 7020
ORDERS = [0, 0, 0]
# The MOD warning names linear frequencies and the 32-row pattern: three
# lines, a 318 x 98 box at (1, 71) with "Yes" and "No" 26 pixels above its
# bottom.
WARNING = (1, 71, 318, 98)
WARNING_YES = (125, 148)
WARNING_NO = (195, 148)


def write_song(path):
    """The small song with an order list of three positions."""
    write_small_xm(path, title="e2e source")
    with open(path, "r+b") as f:
        f.seek(64)
        f.write(struct.pack("<H", len(ORDERS)))
        f.seek(80)
        f.write(bytes(ORDERS))


def centre(places, control):
    """The centre of a control wherever it stands, shown or not yet."""
    x, y, w, h, _ = places[control]
    check(x >= 0, "control %s does not exist" % control)
    return x + w // 2, y + h // 2


def read(s, path):
    """(title, bpm, orders) as modtool and libopenmpt read the file, and
    openmpt123 reading it at all."""
    r = subprocess.run([os.path.join(s.bin_dir, "modtool"), "info", path], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0 and "result: 0" in r.stdout, "modtool cannot read %s: %s" % (path, r.stdout))
    info = dict(line.split(": ", 1) for line in r.stdout.splitlines() if ": " in line)
    o = subprocess.run([os.path.join(s.bin_dir, "openmptinfo"), path], capture_output=True, text=True, timeout=30)
    check(o.returncode == 0, "libopenmpt cannot read %s: %s" % (path, o.stderr[-500:]))
    orders = [int(line.split()[2]) for line in o.stdout.splitlines() if line.startswith("order ")]
    title = [line[6:] for line in o.stdout.splitlines() if line.startswith("title ")]
    check(title == [info.get("title")], "libopenmpt reads the title %r, modtool %r" % (title, info.get("title")))
    if shutil.which("openmpt123"):
        p = subprocess.run(["openmpt123", "--info", path], capture_output=True, text=True, timeout=30)
        check(p.returncode == 0 and "Disk e2e" in p.stdout, "openmpt123: %s" % p.stdout[-500:])
    return info.get("title"), info.get("bpm"), orders


def clear_and_type(s, text):
    s.key(*(["BackSpace"] * 25 + ["Delete"] * 25), delay_ms=5)
    s.type(text)
    s.key("Return")


def run(s):
    songs = os.path.join(s.dir, "songs")
    os.makedirs(songs)
    write_song(os.path.join(songs, "source.xm"))
    disk = [FLIP, EXIT, SAVE, NAME_FIELD, FILES, MODULE_BUTTON]
    _, main = s.headless_frame([BUTTON_DISK_MENU] + disk)
    _, song_page = s.headless_frame([BUTTON_BPM_PLUS, TITLE_FIELD], page="Song")

    s.start(cwd=songs)
    s.click(*s.control_centre(main, BUTTON_DISK_MENU))
    s.settled_screenshot("disk-menu")
    s.click(*centre(main, FLIP))
    s.settled_screenshot("browser")
    # The browser lists ".." and the song: its second row.
    fx, fy, _, _, _ = main[FILES]
    s.double_click(fx + 40, fy + 2 + 8 + 4)
    s.wait_title("ZarvoTracker - source.xm", 10)
    s.settled_screenshot("loaded")

    s.click(*centre(main, EXIT))
    s.show_page(song_page, "Song")
    s.click(*s.control_centre(song_page, TITLE_FIELD))
    clear_and_type(s, "Disk e2e")
    s.click(*s.control_centre(song_page, BUTTON_BPM_PLUS))
    s.wait_title("ZarvoTracker - source.xm (modified)", 10)
    s.settled_screenshot("changed")

    s.show_page(main, "Main")
    s.click(*s.control_centre(main, BUTTON_DISK_MENU))
    s.settled_screenshot("browser-again")
    s.click(*centre(main, NAME_FIELD))
    clear_and_type(s, "saved.xm")
    s.click(*centre(main, SAVE))
    wait_for(lambda: os.path.exists(os.path.join(songs, "saved.xm")), 10, "saved.xm")
    s.wait_title("ZarvoTracker - saved.xm", 10)

    # ".mod", the second format where the "Module" button stands.
    mx, my, _, _, _ = main[MODULE_BUTTON]
    s.click(mx + 8, my + 13 + 6)
    before = s.settled_screenshot("mod-chosen")
    s.click(*centre(main, SAVE))
    wait_for(lambda: s.screenshot("mod-warning").region(*WARNING) != before.region(*WARNING), 10, "the MOD warning")
    s.settled_screenshot("mod-warning")
    s.click(*WARNING_NO)
    s.settled_screenshot("mod-warning-no")
    check(not os.path.exists(os.path.join(songs, "saved.mod")), "No wrote the MOD")
    s.click(*centre(main, SAVE))
    wait_for(lambda: s.screenshot("mod-warning-again").region(*WARNING) != before.region(*WARNING), 10,
             "the MOD warning again")
    s.click(*WARNING_YES)
    wait_for(lambda: os.path.exists(os.path.join(songs, "saved.mod")), 10, "saved.mod")
    s.settled_screenshot("saved")

    title, bpm, orders = read(s, os.path.join(songs, "saved.xm"))
    check(title == "Disk e2e", "the XM's title is %r" % title)
    check(bpm == "126", "the XM's BPM is %r" % bpm)
    check(orders == ORDERS, "the XM's orders are %r" % orders)
    title, _, orders = read(s, os.path.join(songs, "saved.mod"))
    check(title == "Disk e2e", "the MOD's title is %r" % title)
    check(orders == ORDERS, "the MOD's orders are %r" % orders)

    s.close_window()
    check(s.wait_exit() == 0, "the saved song quits without a question")
