"""Still frames pixel for pixel against pictures kept from the plain drawing, one draw (or a
front-then-back pair) per vunit: opaque and translucent, one- and two-sided, culled and
textured slabs, bent ones, and long runs of alike slabs that a frame may draw together.

The pictures in pictures/ were made by this program before slabs were drawn together; a frame
drawn any other way must give exactly the same pixels."""
from pathlib import Path

import pytest

from images import read_png, write_png
from test_scene_pixels import shoot

PICTURES = Path(__file__).resolve().parent / "pictures"


def stripes(path):
    write_png(path, 16, 16, lambda x, y: (255 * (x < 8), 128, 255 * (y < 8)))


SCENES = {
    # Overlapping, touching and turned boxes of three colours, near faces meeting far ones.
    "opaque": """
cells = [box(-24, 14, -20, 14, 12, 10, (1, 0.5, 0, 1)), box(-12, 8, -24, 14, 12, 10, (1, 0.5, 0, 1)),
         box(-10, 8, -14, 10, 10, 10, (0.2, 0.6, 1, 1)), box(4, 12, -10, 12, 8, 12, (0.3, 0.9, 0.2, 1)),
         box(4, 0, -10, 12, 8, 12, (0.3, 0.9, 0.2, 1)), box(-20, -6, -5, 30, 4, 4, (1, 0.5, 0, 1))]
for i, c in enumerate(cells):
    kr.brek(c, 'd.rotate', str(10 * i), str(25 + 7 * i), str(5 * i))
show(cells, SHOT_PATH)
""",
    "translucent": """
cells = [box(-20, 10, -20, 30, 20, 4, (1, 1, 1, 1)), box(-15, 12, -10, 14, 14, 14, (1, 0, 0, 0.5)),
         box(-5, 6, -6, 14, 14, 14, (0, 0, 1, 0.4)), box(2, 4, -30, 20, 20, 20, (0, 1, 0, 0.6)),
         box(-25, -4, -8, 10, 10, 10, (1, 1, 0, 1))]
kr.brek(cells[2], 'd.rotate', '20', '35', '0')
show(cells, SHOT_PATH)
""",
    "sides": """
cells = []
for i, single in enumerate((None, 1, 0.5, 1, None, 0.5, 0, 1)):
    c = box(-28 + 14 * (i % 4), 14 - 16 * (i // 4), -20, 11, 11, 11, (0.9, 0.4, 0.4, 1), single=single)
    kr.brek(c, 'd.rotate', str(15 * i), str(40 - 9 * i), '0')
    cells.append(c)
show(cells, SHOT_PATH)
""",
    "culled-inside": """
cells = [box(-30, 22, 20, 60, 44, 40, (0.8, 0.8, 0.8, 1), single=1),
         box(-6, 6, -4, 12, 12, 12, (0.2, 0.4, 1, 1)), box(-20, 0, 0, 8, 8, 8, (0.2, 0.4, 1, 1), single=1)]
show(cells, SHOT_PATH)
""",
    "textured": """
cells = [box(-24, 10, -10, 14, 14, 6, (1, 1, 1, 1)), box(-8, 10, -10, 14, 14, 6, (1, 1, 1, 1), texture='stripes.png'),
         box(8, 10, -10, 14, 14, 6, (1, 1, 1, 1)), box(-8, -6, -10, 14, 14, 6, (1, 1, 1, 1), texture='stripes.png',
         single=1)]
for i, c in enumerate(cells):
    kr.brek(c, 'd.rotate', '20', str(30 * i - 30), '0')
show(cells, SHOT_PATH)
""",
    "bent": """
cells = [box(-26, 10, -10, 14, 14, 14, (1, 0.3, 0.3, 1), 'spheroid'), box(-8, 10, -10, 14, 14, 14, (0.3, 1, 0.3, 1), 'tube'),
         box(10, 10, -10, 14, 14, 14, (0.3, 0.3, 1, 1), 'ring'), box(-8, -8, -10, 14, 14, 14, (1, 1, 0.3, 1), 'bigbend'),
         box(-26, -8, -10, 14, 14, 14, (1, 0.3, 0.3, 1), 'spheroid', single=1)]
show(cells, SHOT_PATH)
""",
    # Hundreds of alike boxes in a grid, some turned, the run broken by other colours, a
    # translucent box and a textured one.
    "grid": """
cells = []
for i in range(600):
    colour = (1, 1, 1, 1) if i % 97 else (0.5, 0.8, 1, 1)
    if i == 250:
        colour = (1, 0, 0, 0.5)
    c = box(-38 + 3 * (i % 30), 22 - 2.2 * (i // 30), -30 - (i % 7), 2, 1.8, 2, colour,
            texture='stripes.png' if i == 400 else None)
    if i % 5 == 0:
        kr.brek(c, 'd.rotate', str(i % 40), str(3 * i % 90), '0')
    cells.append(c)
show(cells, SHOT_PATH)
""",
}


@pytest.mark.parametrize("name", sorted(SCENES))
def test_still_frame_matches_the_plain_drawing(make_app, name):
    _, image = shoot(make_app, SCENES[name], files=[("stripes.png", stripes)])
    kept = read_png(str(PICTURES / f"{name}.png"))
    assert (image.width, image.height) == (kept.width, kept.height)
    if any(image.rows[y] != kept.rows[y] for y in range(image.height)):  # rows first: quick when alike
        differing = [(x, y) for y in range(image.height) for x in range(image.width)
                     if image.pixel(x, y) != kept.pixel(x, y)]
        assert not differing, f"{len(differing)} pixels differ, first at {differing[:5]}"
    assert kept.count(lambda p: p != (0, 0, 0)) > 2000  # the picture shows something
