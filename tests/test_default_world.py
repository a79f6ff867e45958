"""The world that opens when the program starts: it builds, draws and answers its keys."""

from images import read_png
from quenvale_app import BUILD

STARTUP = (BUILD / "scripts" / "startup.py").read_text()


def test_default_world_draws_its_shapes_without_errors(make_app):
    app = make_app("")
    shot = app.root / "world.png"
    app.write("scripts/startup.py", STARTUP + f"""
import sv
sv.setrefreshscript(sv.compile("print('SHOT', sv.screenshot({str(shot)!r}))\\nsv.exit()"))
""")
    run = app.run()
    assert run.status == 0
    assert "Traceback" not in run.stderr, run.stderr
    assert "WARNING" not in run.log
    assert "SHOT 1" in run.stdout
    image = read_png(str(shot))
    coloured = image.count(lambda p: max(p) - min(p) > 60)  # the coloured shapes, not the grey floor
    assert coloured > 10000


def test_input_hook_ignores_the_empty_last_input(make_app):
    # The input hook reads sv.lastinput; before any key it does nothing.
    app = make_app(STARTUP + "\nimport sv\nworld.on_input()\nprint('SCENE', sv.scene() is not None)\nsv.exit()\n")
    run = app.run()
    assert "SCENE True" in run.stdout
    assert run.status == 0
