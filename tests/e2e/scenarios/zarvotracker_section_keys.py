# program: zarvotracker
# The sections open from the keyboard with the real modifiers: Ctrl+Alt and
# a letter in the program's own layout, Ctrl and the letter in the
# Fasttracker II layout (disk menu D, transpose T, advanced edit A, disk
# recorder R, samples S, quick options O, settings C); each shows its own
# panel, and Ctrl+Alt+X or Ctrl+X brings back the main screen as it was.
# The sample editor asked for over the disk menu that replaced it is the
# whole editor again, as from the main screen (it came up under the pattern
# grid, the lists and the waveform out of sight).
from zte2e import check, wait_for

SECTIONS = ["d", "t", "a", "r", "s", "o", "c"]


def open_each(s, prefix, label):
    start = s.settled_screenshot(label + "-start")
    shown = {}
    for letter in SECTIONS:
        s.key(prefix + letter)
        wait_for(lambda: s.screenshot("%s-%s-opening" % (label, letter)).differences(start), 10,
                 "%s%s to show its panel" % (prefix, letter))
        shot = s.settled_screenshot("%s-%s" % (label, letter))
        for other, picture in shown.items():
            check(shot.differences(picture), "%s%s shows what %s%s showed" % (prefix, letter, prefix, other))
        shown[letter] = shot
        s.key(prefix + "x")
        wait_for(lambda: not s.screenshot("%s-%s-back" % (label, letter)).differences(start), 10,
                 "%sx after %s%s to bring back the main screen as it was" % (prefix, prefix, letter))
    return shown


def samples_after_disk_menu(s, prefix, samples):
    for letter in ("s", "d", "s"):
        s.key(prefix + letter)
    wait_for(lambda: not s.screenshot("samples-after-disk-menu").differences(samples), 10,
             "%ss, %sd, %ss to show the sample editor as %ss alone does" % (prefix, prefix, prefix, prefix))


def run(s):
    s.start()
    s.move(319, 0)
    shown = open_each(s, "ctrl+alt+", "own")
    samples_after_disk_menu(s, "ctrl+alt+", shown["s"])
    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")

    s.write_settings({"EDITMODE": 1})
    s.start()
    s.move(319, 0)
    open_each(s, "ctrl+", "ft2")
    s.close_window()
    check(s.wait_exit() == 0, "exit code after closing the window")
