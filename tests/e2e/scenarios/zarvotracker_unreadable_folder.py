# program: zarvotracker
# A folder the user may not enter, double-clicked in the Load panel (Ctrl+O),
# as an ordinary user meets it (the program runs as "nobody" when the
# scenarios run as root, whom permissions do not stop): "Couldn't change
# directory." comes up over the panel; Return takes it away and the panel is
# back where it was, listing the same folder; a readable folder beside it
# still opens.
import os

from zte2e import FILE_PANEL, FILE_PANEL_CANCEL, check, file_panel_row, quit_with_ctrl_q

# The message is an Okay box centred on the screen; above it the panel's
# frame or the main screen show.
MESSAGE = (15, 88, 290, 64)
TOP = (0, 0, 320, 40)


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
    panel = s.wait_changed("panel", main, FILE_PANEL, "the Load panel")

    # The list: "../", "open/", "shut/".
    s.double_click(*file_panel_row(2))
    # The panel makes way for the message, which stands over the main screen.
    refused = s.wait_like("refused", main, TOP, "the message in place of the panel")
    check(refused.region(*MESSAGE) != main.region(*MESSAGE), "no message is drawn")

    s.key("Return")
    s.wait_like("back", panel, FILE_PANEL, "the panel back as it was, in the same folder")
    s.check_running()

    # The panel still works: the readable folder opens.
    s.double_click(*file_panel_row(1))
    s.wait_changed("inside", panel, FILE_PANEL, "the folder beside it to open")
    s.click(*FILE_PANEL_CANCEL)
    s.wait_like("cancelled", main, FILE_PANEL, "the panel to close")
    quit_with_ctrl_q(s, main)
    # It ran as the ordinary user: its settings file is that user's.
    config = os.stat(os.path.join(s.home, ".zarvotracker_config"))
    check(config.st_uid == (s.user[0] if s.user else os.geteuid()), "the settings file's owner is %d" % config.st_uid)
