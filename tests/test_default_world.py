"""The world that opens when the program starts: it builds, draws and answers its keys."""
from images import read_png
from quenvale_app import BUILD
from world_session import data_env

STARTUP = (BUILD / "scripts" / "startup.py").read_text()

SHOT = """
import sv
_frames = [0]
def _shot():
    world.on_refresh()
    _frames[0] += 1
    if _frames[0] == 60:  # well after the first sworph
        print('SHOT', sv.screenshot({shot!r}))
        sv.exit()
sv.setrefreshscript(sv.compile("_shot()"))
"""


def is_band(p):
    r, g, b = p
    return r > 90 and r > g + 25 and g > b + 15


def test_welcome_world_draws_pages_and_link_bands_without_errors(make_app):
    app = make_app("")
    shot = app.root / "world.png"
    app.write("scripts/startup.py", STARTUP + SHOT.format(shot=str(shot)))
    run = app.run(env=data_env(app.root))
    assert run.status == 0
    assert "Traceback" not in run.stderr + run.stdout, run.stdout + run.stderr
    assert "WARNING" not in run.log and "ERROR" not in run.log
    assert "Warning" not in run.stdout, run.stdout
    assert "SHOT 1" in run.stdout
    image = read_png(str(shot))
    paper = image.count(lambda p: min(p) > 200)
    assert paper > 0.4 * image.width * image.height  # the page in front fills much of the window
    assert image.count(is_band) > 2000
    assert ink(image, 200, 40, 600, 420) > 2000  # text on the page in front


def ink(image, x0, y0, x1, y1):
    """Dark pixels inside a rectangle of the window, which the page in front covers."""
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(image.pixel(x, y)) < 100)


def test_input_hook_ignores_the_empty_last_input(make_app):
    # The input hook reads sv.lastinput; before any key it does nothing.
    app = make_app(STARTUP + "\nimport sv\nworld.on_input()\nprint('SCENE', sv.scene() is not None)\nsv.exit()\n")
    run = app.run(env=data_env(app.root))
    assert "SCENE True" in run.stdout
    assert run.status == 0
