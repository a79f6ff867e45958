"""What a drawn frame adds of the shell's own: the prompt bar."""
from images import read_png

SCENE = """import kr, sv
root = kr.createcell(kr.createslice('', '', 'scene'), 'slab')
sv.updatescene(root)
{prompt}
sv.setrefreshscript(sv.compile("print('SHOT', sv.screenshot({shot!r}))\\nsv.exit()"))
"""


def frame(make_app, prompt_line):
    app = make_app("")
    shot = app.root / "shot.png"
    app.write("scripts/startup.py", SCENE.format(prompt=prompt_line, shot=str(shot)))
    run = app.run()
    assert "SHOT 1" in run.stdout, run.stdout + run.stderr
    return read_png(str(shot))


def test_prompt_bar_is_drawn_along_the_bottom_only_while_a_prompt_is_set(make_app):
    shown = frame(make_app, "sv.setprompt('name?')")
    cleared = frame(make_app, "sv.setprompt('name?')\nsv.setprompt()")
    width, height, pixel, plain = shown.width, shown.height, shown.pixel, cleared.pixel
    inside = (width // 2, height - 20)   # between 10 and 30 pixels above the bottom edge
    for x, y in [inside, (15, height - 15), (width - 15, height - 25)]:
        r, g, b = pixel(x, y)
        r0, g0, b0 = plain(x, y)
        assert g > g0 and r <= r0 + 1 and b <= b0 + 1, (x, y, pixel(x, y), plain(x, y))
    for x, y in [(5, height - 20), (width - 5, height - 20), (width // 2, height - 5), (width // 2, height - 35)]:
        assert pixel(x, y) == plain(x, y), (x, y)
