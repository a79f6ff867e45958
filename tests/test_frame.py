"""What a drawn frame adds of the shell's own: the prompt bar; and what it loads on the way: the image
library only for the first image read or written."""
import re

import pytest

from images import read_png, write_png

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


IMAGE_LIBRARY = """import kr, sv
def image_library_loaded():
    with open('/proc/self/maps') as maps:
        return 'libfreeimage' in maps.read()
print('START', image_library_loaded())
kr.createdimkey('d.texture')
root = kr.createcell(kr.createslice('', '', 'scene'), 'slab')
{texture}
sv.updatescene(root)
def on_refresh():
    print('FRAME', image_library_loaded())
    print('SHOT', sv.screenshot({shot!r}), image_library_loaded())
    sv.exit()
sv.setrefreshscript(sv.compile("on_refresh()"))
"""


@pytest.mark.parametrize("texture, after_frame", [
    ("kr.brek(root, 'd.texture', 'green.png')", "True"),  # the first texture loads it
    ("", "False"),                                         # the screenshot does
])
def test_the_image_library_is_loaded_by_the_first_image_read_or_written(make_app, texture, after_frame):
    app = make_app("")
    write_png(str(app.root / "green.png"), 8, 8, lambda x, y: (0, 255, 0))
    shot = app.root / "shot.png"
    app.write("scripts/startup.py", IMAGE_LIBRARY.format(texture=texture, shot=str(shot)))
    run = app.run()
    assert run.status == 0, run.stdout + run.stderr
    # The start-up script prints on the line of "Running startup script... ".
    out = re.findall(r"(?:START|FRAME|SHOT)[^\n]*", run.stdout)
    assert out == ["START False", f"FRAME {after_frame}", "SHOT 1 True"], run.stdout + run.stderr
    assert ("Creating texture 'green.png'... ok" in run.log_lines()) == bool(texture)
    r, g, b = read_png(str(shot)).pixel(400, 300)
    assert (g > 200 and r < 60 and b < 60) == bool(texture), (r, g, b)
