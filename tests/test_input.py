"""Keys, mouse buttons and the pointer from real X input (xdotool), as the input hook and the
input queries see them."""
import time

from x_input import PRELUDE, drive, lines, xdotool

# Every button action prints itself; escape's release ends the run.
RECORD = PRELUDE + """
def on_input():
    print('IN', sv.lastinput()[3:], flush=True)
    if sv.lastinput()[3:5] == ('escape', 0.0):
        sv.exit()
sv.setinputscript(sv.compile("on_input()"))
"""


def keys(app, *sequence):
    def act(window):
        time.sleep(0.3)
        xdotool("key", "--window", window, *sequence)
        xdotool("key", "--window", window, "Escape")
    out, err, status = drive(app, act)
    assert status == 0, out + err
    return lines(out, "IN")[:-2]  # escape's press and release


def test_a_with_and_without_shift_and_its_release(make_app):
    assert keys(make_app(RECORD), "a", "shift+a") == [
        "('a', 1.0, 'a')", "('a', 0.0, '')",
        "('left shift', 1.0, '')", "('a', 1.0, 'A')", "('left shift', 0.0, '')", "('a', 0.0, '')",
    ]


def test_a_fast_burst_gives_each_key_its_own_character(make_app):
    # The hook sleeps on f1, so the keys behind it reach the program together, in one pump.
    # (xdotool lets go of shift before the key it modifies.)
    script = RECORD + """
def on_input():
    print('IN', sv.lastinput()[3:], flush=True)
    if sv.lastinput()[3:5] == ('f1', 1.0):
        import time; time.sleep(0.5)
    if sv.lastinput()[3:5] == ('escape', 0.0):
        sv.exit()
"""
    assert keys(make_app(script), "F1", "shift+h", "i", "shift+1", "Up", "x") == [
        "('f1', 1.0, '')", "('f1', 0.0, '')",
        "('left shift', 1.0, '')", "('h', 1.0, 'H')", "('left shift', 0.0, '')", "('h', 0.0, '')",
        "('i', 1.0, 'i')", "('i', 0.0, '')",
        "('left shift', 1.0, '')", "('1', 1.0, '!')", "('left shift', 0.0, '')", "('1', 0.0, '')",
        "('up', 1.0, '')", "('up', 0.0, '')",
        "('x', 1.0, 'x')", "('x', 0.0, '')",
    ]


def test_names_of_special_keys(make_app):
    pressed = [line for line in keys(make_app(RECORD), "Return", "Up", "F1", "shift", "BackSpace", "Tab",
                                     "space", "Delete", "Next", "Super_L", "Menu", "KP_Enter", "KP_1")
               if ", 1.0," in line]
    assert pressed == [
        "('return', 1.0, '')", "('up', 1.0, '')", "('f1', 1.0, '')", "('left shift', 1.0, '')",
        "('backspace', 1.0, '')", "('tab', 1.0, '')", "('space', 1.0, ' ')", "('delete', 1.0, '')",
        "('page down', 1.0, '')", "('left super', 1.0, '')", "('menu', 1.0, '')", "('enter', 1.0, '')",
        "('numlock', 1.0, '')", "('[1]', 1.0, '1')",  # xdotool switches numlock on for the keypad digit
    ]


def test_a_held_key_reads_one_and_no_change_after_the_poll(make_app):
    # The refresh hook runs after the poll; the first one after the press prints the key's entry.
    script = RECORD + """
held = False
def on_refresh():
    global held
    if sv.lastinput()[3:5] == ('a', 1.0) and not held:
        held = True
        print('HELD', sv.input('keyboard', 0, 'button', 'a'), sv.input('keyboard', 0, 'button', 97), flush=True)
sv.setrefreshscript(sv.compile("on_refresh()"))
"""

    def act(window):
        time.sleep(0.3)
        xdotool("keydown", "--window", window, "a")
        time.sleep(0.3)
        xdotool("keyup", "--window", window, "a")
        xdotool("key", "--window", window, "Escape")
    out, err, status = drive(make_app(script), act)
    assert status == 0, out + err
    assert lines(out, "HELD") == ["(1.0, 0.0) (1.0, 0.0)"]


def test_mouse_axes_keep_the_last_shown_position_while_the_cursor_is_hidden(make_app):
    script = RECORD + """
def on_input():
    last = sv.lastinput()
    if last[3:5] == ('h', 1.0):
        print('SHOWN', sv.input('mouse', 0, 'axis', 'x'), sv.input('mouse', 0, 'axis', 'y'), flush=True)
        sv.togglecursor()
    if last[3:5] == ('q', 1.0):
        print('HIDDEN', sv.input('mouse', 0, 'axis', 'x'), sv.input('mouse', 0, 'axis', 'y'), flush=True)
    if last[3:5] == ('escape', 0.0):
        sv.exit()
"""

    def act(window):
        xdotool("mousemove", "--window", window, 400, 300)
        time.sleep(0.3)
        xdotool("key", "--window", window, "h")
        time.sleep(0.2)
        xdotool("mousemove", "--window", window, 50, 60)
        time.sleep(0.3)
        xdotool("key", "--window", window, "q", "Escape")
    out, err, status = drive(make_app(script), act)
    assert status == 0, out + err
    shown = lines(out, "SHOWN")
    assert shown == [lines(out, "HIDDEN")[0]], out
    x, y = eval(shown[0].replace(") (", "), ("))
    assert (x[0], y[0]) == (400.0, 300.0)


def test_misses_answer_integer_zeros(make_app):
    script = PRELUDE + """
for args in [('keyboard', 0, 'button', 'no such key'), ('keyboard', 0, 'button', '%'),
             ('keyboard', -1, 'button', 'a'), ('gamepad', 0, 'button', 0), ('mouse', 0, 'slider', 0),
             ('mouse', 0, 'button', 3), ('joystick', 0, 'axis', 0), ('keyboard', 0, 'button'),
             ('mouse', 0, 'axis', 'z'), (1, 0, 'button', 0)]:
    r = sv.input(*args)
    print('MISS', r, type(r[0]).__name__, type(r[1]).__name__)
sv.exit()
"""
    run = make_app(script).run()
    assert lines(run.stdout, "MISS") == ["(0, 0) int int"] * 10


def test_a_held_key_repeats_at_the_programs_own_pace(make_app):
    # Each key-down of 'a' prints its time. The X server repeats later and slower (660 ms, then
    # every 40 ms); those repeats must not reach the hook.
    script = RECORD + """
import time
def on_input():
    last = sv.lastinput()
    if last[3] == 'a':
        print('A', last[4], last[5], round(time.monotonic() * 1000), flush=True)
    if last[3:5] == ('escape', 0.0):
        sv.exit()
"""

    def act(window):
        time.sleep(0.3)
        xdotool("keydown", "--window", window, "a")
        time.sleep(1.5)
        xdotool("keyup", "--window", window, "a")
        xdotool("key", "--window", window, "Escape")
    out, err, status = drive(make_app(script), act)
    assert status == 0, out + err
    events = [line.split() for line in lines(out, "A")]
    downs = [int(e[2]) for e in events if e[0] == "1.0"]
    assert all(e[1] == "a" for e in events if e[0] == "1.0"), events
    assert [e[0] for e in events][-1] == "0.0" and sum(e[0] == "0.0" for e in events) == 1, events
    # The first repeat waits the delay; the rest come at about the interval.
    assert len(downs) >= 10, events
    assert 450 <= downs[1] - downs[0] < 640, downs
    gaps = sorted(b - a for a, b in zip(downs[1:], downs[2:]))
    assert gaps[len(gaps) // 2] <= 36, gaps
