"""The window: a user's resize, the fullscreen toggle and back, with every frame filling the
window it is shown in; the clipboard both ways with another X client (xclip)."""
import re
import subprocess
import time

from images import read_png
from x_input import CAPTION, drive, lines, own_x_server, x_client, xdotool

SCENE = f"""import kr, sv
for d in ('d.size', 'd.color', 'd.translate'):
    kr.createdimkey(d)
slab = kr.createcell(kr.createslice('', '', 'scene'), 'slab')
kr.brek(slab, 'd.size', '10', '10', '1')
kr.brek(slab, 'd.translate', '-5', '-5', '0')  # centred on the view's axis (placement y points down)
kr.brek(slab, 'd.color', '1', '0', '0', '1')
sv.updatescene(slab)
sv.setcaption({CAPTION!r})
"""
DROP_AND_REBUILD = r"  Destroying vertex buffers\.\.\. ok\n  Destroying textures\.\.\. ok\n  Rebuilding \d+ fonts\.\.\. ok\n"


def blocks(log, first_line):
    return len(re.findall(re.escape(first_line) + DROP_AND_REBUILD, log))


def red_box(image):
    """(left, top, right, bottom) of the red pixels."""
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            r, g, b = image.pixel(x, y)
            if r > 128 and g < 64 and b < 64:
                xs.append(x)
                ys.append(y)
    assert xs, "no slab drawn"
    return min(xs), min(ys), max(xs), max(ys)


def assert_centred_square(image, width, height):
    assert (image.width, image.height) == (width, height)
    left, top, right, bottom = red_box(image)
    assert abs((left + right) / 2 - width / 2) <= 2, (left, right)
    assert abs((top + bottom) / 2 - height / 2) <= 2, (top, bottom)
    assert abs((right - left) - (bottom - top)) <= 2, "the frame's aspect is not the window's"


def shots_after(app, steps):
    """Runs the scene; the refresh hook runs `steps` in turn, one per refresh, each a line of
    script that may save "shotN.png"; the last step exits."""
    body = SCENE + "steps = %r\n" % steps + """
def on_refresh():
    if steps:
        exec(steps.pop(0), globals())
sv.setrefreshscript(sv.compile("on_refresh()"))
"""
    app.write("scripts/startup.py", body)
    with own_x_server() as display:  # fullscreen takes the whole screen
        run = app.run(env={"DISPLAY": display})
    assert run.status == 0, run.stdout + run.stderr
    return run


def test_fullscreen_fills_1280_by_1024_and_two_toggles_return_to_800_by_600(make_app):
    app = make_app("")
    run = shots_after(app, ["sv.togglefullscreen()", "pass", "sv.screenshot('shot1.png')",
                            "sv.togglefullscreen()", "pass", "sv.screenshot('shot2.png')", "sv.exit()"])
    assert_centred_square(read_png(str(app.root / "shot1.png")), 1280, 1024)
    assert_centred_square(read_png(str(app.root / "shot2.png")), 800, 600)
    main = run.log.split("Entering main loop\n")[1]
    assert blocks(main, "Switching to fullscreen\n") == 1
    assert blocks(main, "Switching to window\n") == 1
    assert "Resizing window" not in main


def test_two_toggles_in_one_hook_leave_no_resize_behind(make_app):
    app = make_app("")
    run = shots_after(app, ["sv.togglefullscreen(); sv.togglefullscreen()", "pass", "pass",
                            "sv.screenshot('shot.png')", "sv.exit()"])
    assert_centred_square(read_png(str(app.root / "shot.png")), 800, 600)
    main = run.log.split("Entering main loop\n")[1]
    assert "Resizing window" not in main, main
    assert main.count("Switching to") == 2


def test_a_user_resize_logs_its_lines_and_the_next_frame_takes_the_new_aspect(make_app):
    # Each key press shoots the next frame; escape ends.
    script = SCENE + """
shoot = []
def on_input():
    last = sv.lastinput()
    if last[4] == 1.0 and last[3] in ('1', '2', '3'):
        shoot.append('shot%s.png' % last[3])
    if last[3:5] == ('escape', 0.0):
        sv.exit()
def on_refresh():
    while shoot:
        print('SHOT', sv.screenshot(shoot[0]), sv.isfullscreen(), flush=True)
        shoot.pop(0)
sv.setinputscript(sv.compile("on_input()"))
sv.setrefreshscript(sv.compile("on_refresh()"))
sv.rebuild()
"""
    app = make_app(script)

    def act(window):
        time.sleep(0.3)
        xdotool("windowsize", window, 1000, 500)
        time.sleep(0.5)
        xdotool("key", "--window", window, "1")
        time.sleep(0.3)
        xdotool("windowsize", window, 500, 700)
        time.sleep(0.5)
        xdotool("key", "--window", window, "2")
        time.sleep(0.3)
        xdotool("key", "--window", window, "Escape")
    out, err, status = drive(app, act)
    assert status == 0, out + err
    assert lines(out, "SHOT") == ["1 0", "1 0"], out
    assert_centred_square(read_png(str(app.root / "shot1.png")), 1000, 500)
    assert_centred_square(read_png(str(app.root / "shot2.png")), 500, 700)
    log = (app.root / "log.txt").read_text()
    assert blocks(log, "Resizing window\n") == 2, log


def test_after_a_user_resize_two_toggles_return_to_800_by_600(make_app):
    script = SCENE + """
steps = []
def on_input():
    if sv.lastinput()[3:5] == ('t', 1.0):
        steps.extend(['sv.togglefullscreen()', 'pass', 'sv.togglefullscreen()', 'pass', 'pass',
                      "print('SHOT', sv.screenshot('shot.png'), flush=True)", 'sv.exit()'])
def on_refresh():
    if steps:
        exec(steps.pop(0), globals())
sv.setinputscript(sv.compile("on_input()"))
sv.setrefreshscript(sv.compile("on_refresh()"))
"""
    app = make_app(script)

    def act(window):
        time.sleep(0.3)
        xdotool("windowsize", window, 900, 400)
        time.sleep(0.5)
        xdotool("key", "--window", window, "t")
    out, err, status = drive(app, act)
    assert status == 0, out + err
    assert lines(out, "SHOT") == ["1"]
    assert_centred_square(read_png(str(app.root / "shot.png")), 800, 600)


def test_the_clipboard_round_trips_with_another_x_client(make_app):
    script = SCENE + """
sv.setclipboard('from quenvale \\u00e9')
def on_input():
    if sv.lastinput()[3:5] == ('c', 1.0):
        print('CLIP', repr(sv.clipboard()), flush=True)
        sv.exit()
sv.setinputscript(sv.compile("on_input()"))
"""
    app = make_app(script)
    seen = []

    def act(window):
        time.sleep(0.3)
        seen.append(x_client(["xclip", "-o", "-selection", "clipboard"], capture_output=True).stdout)
        x_client(["xclip", "-i", "-selection", "clipboard"], input=b"to quenvale",
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.2)
        xdotool("key", "--window", window, "c")
    out, err, status = drive(app, act)
    assert status == 0, out + err
    assert seen == ["from quenvale \u00e9".encode()]
    assert lines(out, "CLIP") == ["'to quenvale'"]


def test_textures_survive_a_resize_and_are_not_uploaded_again(make_app):
    script = SCENE.replace("'d.translate'", "'d.translate', 'd.texture'") + """
kr.brek(slab, 'd.color', '1', '1', '1', '1')
kr.brek(slab, 'd.texture', 'green.png')
sv.updatescene(slab)
shoot = []
def on_input():
    last = sv.lastinput()
    if last[3:5] == ('r', 1.0):
        sv.updatescene(slab)  # the rebuild asks for the texture again
    if last[4] == 1.0 and last[3] in ('1', '2'):
        shoot.append('shot%s.png' % last[3])
    if last[3:5] == ('escape', 0.0):
        sv.exit()
def on_refresh():
    while shoot:
        print('SHOT', sv.screenshot(shoot.pop(0)), flush=True)
sv.setinputscript(sv.compile("on_input()"))
sv.setrefreshscript(sv.compile("on_refresh()"))
"""
    app = make_app(script)
    from images import write_png
    write_png(str(app.root / "green.png"), 8, 8, lambda x, y: (0, 255, 0))

    def act(window):
        time.sleep(0.3)
        xdotool("windowsize", window, 700, 700)
        time.sleep(0.5)
        xdotool("key", "--window", window, "1")
        time.sleep(0.3)
        xdotool("key", "--window", window, "r")
        time.sleep(0.3)
        xdotool("key", "--window", window, "2", "Escape")
    out, err, status = drive(app, act)
    assert status == 0, out + err
    assert lines(out, "SHOT") == ["1", "1"]
    for name in ("shot1.png", "shot2.png"):
        image = read_png(str(app.root / name))
        r, g, b = image.pixel(350, 350)
        assert g > 150 and r < 60 and b < 60, (name, (r, g, b))
    log = (app.root / "log.txt").read_text()
    assert blocks(log, "Resizing window\n") == 1
    assert log.count("Creating texture 'green.png'") == 1, log
