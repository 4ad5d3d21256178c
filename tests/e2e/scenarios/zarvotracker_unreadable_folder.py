# program: zarvotracker
# A folder the user may not enter, double-clicked in the Load panel (Ctrl+O),
# as an ordinary user meets it (the program runs as "nobody" when the
# scenarios run as root, whom permissions do not stop): "Couldn't change
# directory." comes up over the panel; Return takes it away and the panel is
# back where it was, listing the same folder; a readable folder beside it
# still opens.
import os

from zte2e import check, wait_for

# The file dialog is a 310 x 230 frame at (5, 5); its list starts at y 76
# with rows of 8 pixels, 2 pixels in; "Cancel" is centred at (200, 214).
PANEL = (5, 5, 310, 230)
CANCEL = (200, 214)
# The message is an Okay box centred on the screen.
MESSAGE = (15, 88, 290, 64)


def row(n):
    return 60, 76 + 2 + 8 * n + 4


def run(s):
    work = os.path.join(s.dir, "work")
    os.makedirs(os.path.join(work, "open"))
    with open(os.path.join(work, "open", "inside.xm"), "wb") as f:
        f.write(b"not a song")
    os.makedirs(os.path.join(work, "shut"))
    s.use_ordinary_user()
    os.chmod(os.path.join(work, "shut"), 0)

    s.start(cwd=work)
    main = s.settled_screenshot("main")
    s.key("ctrl+o")
    wait_for(lambda: s.screenshot("panel").region(*PANEL) != main.region(*PANEL), 10, "the Load panel")
    panel = s.settled_screenshot("panel")

    # The list: "../", "open/", "shut/".
    s.double_click(*row(2))
    # The panel makes way for the message, which stands over the main screen.
    wait_for(lambda: s.screenshot("refused").region(0, 0, 320, 40) == main.region(0, 0, 320, 40), 10,
             "the message in place of the panel")
    refused = s.settled_screenshot("refused")
    check(refused.region(*MESSAGE) != main.region(*MESSAGE), "no message is drawn")

    s.key("Return")
    wait_for(lambda: s.screenshot("back").region(*PANEL) == panel.region(*PANEL), 10,
             "the panel back as it was, in the same folder")
    s.check_running()

    # The panel still works: the readable folder opens.
    s.double_click(*row(1))
    wait_for(lambda: s.screenshot("inside").region(*PANEL) != panel.region(*PANEL), 10, "the folder beside it to open")
    s.settled_screenshot("inside")
    s.click(*CANCEL)
    wait_for(lambda: s.screenshot("cancelled").region(*PANEL) == main.region(*PANEL), 10, "the panel to close")
    s.key("ctrl+q")
    wait_for(lambda: s.screenshot("quit").region(*MESSAGE) != main.region(*MESSAGE), 10, "the quit question")
    s.key("Return")
    check(s.wait_exit() == 0, "the program did not end with 0: %s" % s.stderr()[-500:])
    # It ran as the ordinary user: its settings file is that user's.
    config = os.stat(os.path.join(s.home, ".zarvotracker_config"))
    check(config.st_uid == (s.user[0] if s.user else os.geteuid()), "the settings file's owner is %d" % config.st_uid)
