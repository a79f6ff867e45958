"""Button actions from real X input: the input hook runs once after each of them."""
import time

from x_input import PRELUDE, drive, lines, xdotool

SCRIPT = PRELUDE + """
sv.setinputscript(sv.compile("print('INPUT', sv.lastinput(), flush=True)\\n"
                             "if sv.lastinput()[3:5] == ('escape', 0.0): sv.exit()"))
"""


def test_each_press_and_release_runs_the_input_hook_once(make_app):
    def act(window):
        xdotool("mousemove", "--window", window, "400", "300")
        time.sleep(0.3)
        xdotool("click", "--window", window, "1")
        xdotool("click", "--window", window, "4")
        xdotool("click", "--window", window, "5")
        xdotool("key", "--window", window, "Escape")
    out, err, status = drive(make_app(SCRIPT), act)
    assert lines(out, "INPUT") == [
        "('mouse', 0, 'button', 0, 1.0, '')",
        "('mouse', 0, 'button', 0, 0.0, '')",
        # a wheel step is a press and release of button 4 (up) or 5 (down)
        "('mouse', 0, 'button', 3, 1.0, '')",
        "('mouse', 0, 'button', 3, 0.0, '')",
        "('mouse', 0, 'button', 4, 1.0, '')",
        "('mouse', 0, 'button', 4, 0.0, '')",
        "('keyboard', 0, 'button', 'escape', 1.0, '')",
        "('keyboard', 0, 'button', 'escape', 0.0, '')",
    ], out + err
    assert status == 0
