# program: standin
# A real mouse drags a list's scroll bar; the wheel and double clicks arrive.
from zte2e import check


def run(s):
    s.start()
    # The list's scroll bar runs down its right edge (x 150..159).
    s.drag(155, 45, 155, 110)
    line = s.wait_log(lambda l: l.startswith("list first row ") and l != "list first row 0",
                      what="the list scrolled by the drag")
    check(int(line.split()[-1]) > 5, "the drag moved the list only to " + line)
    check(any(l.startswith("left drag ") for l in s.log_lines()), "no drag events")

    s.double_click(250, 200)
    s.wait_log("left double click 250 200")
    s.move(60, 60)
    s.tool("xdotool", "click", "5")
    s.wait_log("wheel 60 60 12")
