"""The scene as it appears: scripts build cells, the program draws them under Xvfb and saves the
frame with sv.screenshot, and the test reads the pixels back."""
import math

import pytest

from images import read_png, write_jpeg, write_png
from scene_script import SCENE_PRELUDE

WIDTH, HEIGHT = 800, 600

PRELUDE = SCENE_PRELUDE + r'''
def show(cells, shot):
    scene(cells)
    sv.setrefreshscript(compile('print("SHOT", bool(sv.screenshot(%r)))\nsv.exit()' % shot, 'hook', 'exec'))
'''


def shoot(make_app, body, files=()):
    """Runs the scene script in a fresh application directory; the run and the frame."""
    app = make_app("")
    for name, writer in files:
        writer(str(app.root / name))
    shot = str(app.root / "shot.png")
    app.write("scripts/startup.py", PRELUDE + body.replace("SHOT_PATH", repr(shot)))
    run = app.run()
    assert run.status == 0, run.stdout + run.stderr
    assert "SHOT True" in run.stdout, run.stdout + run.stderr
    return run, read_png(shot)


def to_window(x, y, z):
    """Window pixel (x right, y down) of a world point, camera at home: (0, 0, 50) along -z."""
    f = 1 / math.tan(math.radians(22.5))
    distance = 50 - z
    nx = f / (WIDTH / HEIGHT) * x / distance
    ny = f * y / distance
    return (nx + 1) / 2 * WIDTH, (1 - ny) / 2 * HEIGHT


def near(a, b, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def test_red_slab_covers_its_place_and_nothing_else(make_app):
    _, image = shoot(make_app, "show([box(-10, 5, 0, 20, 15, 1, (1, 0, 0, 1))], SHOT_PATH)\n")
    assert (image.width, image.height) == (WIDTH, HEIGHT)
    left, top = to_window(-10, 5, 1)  # the near face, at z = 1
    right, bottom = to_window(10, -10, 1)
    margin = 2
    inside = outside = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            p = image.pixel(x, y)
            if left + margin < x < right - margin and top + margin < y < bottom - margin:
                assert p == (255, 0, 0), (x, y, p)
                inside += 1
            elif not (left - margin < x < right + margin and top - margin < y < bottom + margin):
                assert p == (0, 0, 0), (x, y, p)
                outside += 1
    assert inside > 0.9 * (right - left) * (bottom - top)
    assert outside > 0.9 * (WIDTH * HEIGHT - (right - left) * (bottom - top))


def test_translucent_slab_blends_over_an_opaque_one(make_app):
    _, image = shoot(make_app, """
show([box(-10, 10, 0, 20, 20, 1, (1, 0, 0, 1)), box(-5, 5, 10, 10, 10, 1, (0, 1, 0, 0.5))], SHOT_PATH)
""")
    # Both faces of the green box blend in turn: its far face (inside, lit 0.7) over the red,
    # then its near face (lit fully) over that.
    far = (0.5 * 255, 0.5 * 0.7 * 255, 0)
    expected = (0.5 * far[0], 0.5 * 255 + 0.5 * far[1], 0)
    cx, cy = to_window(0, 0, 11)
    assert near(image.pixel(int(cx), int(cy)), expected), image.pixel(int(cx), int(cy))
    x, y = to_window(-8, 8, 1)
    assert image.pixel(int(x), int(y)) == (255, 0, 0)


def test_translucent_slab_drawn_first_still_blends(make_app):
    # The translucent pass comes after the opaque one whatever the order of the cells.
    _, image = shoot(make_app, """
show([box(-5, 5, 10, 10, 10, 1, (0, 1, 0, 0.5)), box(-10, 10, 0, 20, 20, 1, (1, 0, 0, 1))], SHOT_PATH)
""")
    cx, cy = to_window(0, 0, 11)
    r, g, b = image.pixel(int(cx), int(cy))
    assert 55 <= r <= 72 and 165 <= g <= 180 and b == 0


def test_render_mode_line_draws_outlines(make_app):
    body = "show([box(-10, 10, 0, 20, 20, 1, (1, 1, 1, 1))], SHOT_PATH)\n"
    _, filled = shoot(make_app, body)
    _, lines = shoot(make_app, "sv.setrendermode('line')\n" + body)
    lit = lambda p: p != (0, 0, 0)
    cx, cy = to_window(0, 0, 1)
    assert filled.pixel(int(cx), int(cy)) != (0, 0, 0)
    assert lines.pixel(int(cx), int(cy)) == (0, 0, 0)
    left, top = to_window(-10, 10, 1)
    assert any(lit(lines.pixel(int(left) + dx, int(cy))) for dx in (-1, 0, 1))
    assert any(lit(lines.pixel(int(cx), int(top) + dy)) for dy in (-1, 0, 1))
    n_filled, n_lines = filled.count(lit), lines.count(lit)
    assert n_filled > 80000
    assert 200 < n_lines < n_filled / 20


def test_textured_slabs_show_their_png_and_jpeg_images(make_app):
    png = ("halves.png", lambda path: write_png(path, 64, 64, lambda x, y: (255, 0, 0) if x < 32 else (0, 0, 255)))
    jpeg = ("halves.jpg", lambda path: write_jpeg(path, 32, 16, lambda x, y: (0, 255, 0) if x < 16 else (255, 255, 0)))
    run, image = shoot(make_app, """
show([box(-22, 10, 0, 20, 20, 1, (1, 1, 1, 1), texture='halves.png'),
      box(2, 10, 0, 20, 20, 1, (1, 1, 1, 1), texture='halves.jpg')], SHOT_PATH)
""", files=[png, jpeg])
    assert "Creating texture 'halves.png'... ok\n" in run.log
    assert "Creating texture 'halves.jpg'... ok\n" in run.log
    # On the near face the image's left half lies along the top, its right half along the bottom.
    x, y = to_window(-12, 5, 1)
    assert near(image.pixel(int(x), int(y)), (255, 0, 0), 8), image.pixel(int(x), int(y))
    x, y = to_window(-12, -5, 1)
    assert near(image.pixel(int(x), int(y)), (0, 0, 255), 8), image.pixel(int(x), int(y))
    x, y = to_window(12, 5, 1)
    assert near(image.pixel(int(x), int(y)), (0, 255, 0), 8), image.pixel(int(x), int(y))
    x, y = to_window(12, -5, 1)
    assert near(image.pixel(int(x), int(y)), (255, 255, 0), 8), image.pixel(int(x), int(y))


def test_missing_texture_warns_once_however_many_name_it(make_app):
    run, image = shoot(make_app, """
cells = [box(-20 + 4 * (i % 10), 12 - 4 * (i // 10), 0, 3, 3, 1, (1, 1, 1, 1), texture='missing.png')
         for i in range(30)]
cells.append(box(-20, -10, 0, 3, 3, 1, (1, 1, 1, 1), texture='MISSING.png'))
show(cells, SHOT_PATH)
""")
    assert run.log.count("Creating texture 'missing.png'... WARNING unable to load image\n") == 1
    assert run.log.count("Creating texture 'MISSING.png'... WARNING unable to load image\n") == 1
    assert run.log.count("Creating texture") == 2
    x, y = to_window(-18.5, 10.5, 1)
    assert image.pixel(int(x), int(y)) == (255, 255, 255)  # drawn untextured


def test_every_shape_appears(make_app):
    _, image = shoot(make_app, """
corners = lambda pts: [unit('p', x, -y, 0) for x, y in pts]
line, polygon, strip = unit('line', colour=(1, 1, 0, 1)), unit('polygon', colour=(0, 1, 1, 1)), \
    unit('trianglestrip', colour=(1, 0, 1, 1))
a = corners([(-25, 14), (-15, 14)])
b = corners([(-10, 18), (-2, 18), (-2, 10), (-10, 10)])
c = corners([(5, 18), (5, 10), (13, 18), (13, 10)])
kr.brek(line, 'd.points', *a)
kr.brek(polygon, 'd.points', *b)
kr.brek(strip, 'd.points', *c)
shapes = [box(-25, 0, 0, 8, 8, 8, (1, 0, 0, 1), 'spheroid'), box(-12, 0, 0, 8, 8, 8, (0, 1, 0, 1), 'tube'),
          box(1, 0, 0, 8, 8, 8, (0, 0, 1, 1), 'bigbend'), box(14, 0, 0, 8, 8, 8, (1, 0.5, 0, 1), 'ring'),
          box(-25, -12, 0, 8, 4, 2, (1, 1, 1, 1))]
show([line, polygon, strip] + a + b + c + shapes, SHOT_PATH)
""")

    def region(x0, y0, x1, y1, colour):
        left, top = to_window(x0, y0, 0)
        right, bottom = to_window(x1, y1, 0)
        hits = 0
        for y in range(int(top), int(bottom) + 1):
            for x in range(int(left), int(right) + 1):
                p = image.pixel(x, y)
                hits += all((c > 40) == (k > 0) for c, k in zip(p, colour)) and p != (0, 0, 0)
        return hits

    assert region(-25, 15, -15, 13, (1, 1, 0)) > 20          # line
    assert region(-9, 17, -3, 11, (0, 1, 1)) > 1000          # polygon
    assert region(6, 17, 12, 11, (1, 0, 1)) > 1000           # triangle strip
    assert region(-25, 0, -17, -8, (1, 0, 0)) > 1000         # spheroid
    assert region(-12, 0, -4, -8, (0, 1, 0)) > 1000          # tube
    assert region(1, 0, 9, -8, (0, 0, 1)) > 500              # bigbend
    assert region(14, 0, 22, -8, (1, 1, 0)) > 500            # ring (orange: red and some green)
    assert region(-25, -12, -17, -16, (1, 1, 1)) > 1000      # slab


def test_bad_values_and_images_neither_crash_nor_hang(make_app):
    broken = ("broken.png", lambda path: open(path, "wb").write(b"\x89PNG\r\n\x1a\nnot really"))
    huge = ("wide.png", lambda path: write_png(path, 20000, 2, lambda x, y: (0, 255, 0)))
    run, image = shoot(make_app, """
cells = [box(-10, 10, 0, 20, 20, 1, (1, 0, 0, 1))]
cells.append(unit('slab', colour=('x', 'nan', '1e400', '-1')))
cells.append(unit('spheroid', 0, 0, 0, 'inf', 'nan', '-1e400'))
cells.append(unit('ring', 0, 0, 0, '1e38', '1e38', '1e38'))
cells.append(unit('tube', 'abc', '', '1e999', '0', '-5', '-0.5'))
cells.append(unit('bigbend', 0, 0, 0, '0', '0', '0'))
cells.append(unit('slab', 0, 0, 0, '-3', '-4', '-5', texture='broken.png'))
cells.append(unit('slab', 0, 0, 0, '1', '1', '1', texture='wide.png'))
cells.append(unit('line'))
ring = unit('polygon')
kr.brek(ring, 'd.points', cells[0], cells[1])
kr.brek(cells[1], 'd.points', ring)
cells.append(ring)
m = kr.createcell(s, 'spheroid')
kr.brek(m, 'd.mastershape', m)
cells.append(m)
show(cells, SHOT_PATH)
""", files=[broken, huge])
    assert "Creating texture 'broken.png'... WARNING unable to load image\n" in run.log
    assert "Creating texture 'wide.png'... ok\n" in run.log
    assert run.log.rstrip().endswith("Exiting")
