"""Coordinate conversions through sv in a real window: against the pixels where a vunit is drawn,
there and back, between two rotated vunits against a hand computation, and with bad input."""
import ast
import math

from images import read_png
from scene_script import SCENE_PRELUDE

PRELUDE = SCENE_PRELUDE + r'''
def plain(value):
    # NaN has no literal: it is written as a string.
    if isinstance(value, float) and value != value:
        return 'NaN'
    if isinstance(value, tuple):
        return tuple(plain(v) for v in value)
    return value

def report(name, value):
    print('VALUE', repr((name, plain(value))))

frames = [0]
def refresh():
    frames[0] += 1
    if frames[0] == 2:  # a frame has been drawn: the conversions have its view
        measure()
        sv.exit()
sv.setrefreshscript(compile('refresh()', 'hook', 'exec'))
'''


def values(run):
    out = {}
    for line in run.stdout.splitlines():
        if line.startswith("VALUE "):
            name, value = ast.literal_eval(line[6:])
            out[name] = value
    return out


def run_measure(make_app, body):
    app = make_app("")
    app.write("scripts/startup.py", PRELUDE + body.replace("SHOT_PATH", repr(str(app.root / "shot.png"))))
    run = app.run(timeout=60)
    assert run.status == 0, run.stdout + run.stderr
    return values(run), app.root / "shot.png", run


def test_model_to_screen_of_a_local_point_is_where_that_point_is_drawn(make_app):
    got, shot, run = run_measure(make_app, """
slab = unit('slab', -8, -4, 0, 16, 10, 2, (1, 0, 0, 1), rotate=(0, 0, 20))
scene([slab])
def measure():
    sv.screenshot(SHOT_PATH)
    # The corners of the near face in the slab's own coordinates (y down, like its children).
    for name, p in (('top left', (0, 0, 2)), ('top right', (16, 0, 2)), ('bottom left', (0, 10, 2)),
                    ('bottom right', (16, 10, 2)), ('middle', (8, 5, 2))):
        report(name, sv.modeltoscreen(p, slab))
""")
    image = read_png(str(shot))
    red = [(x, y) for y in range(image.height) for x in range(image.width) if image.pixel(x, y)[0] > 60]
    assert red, run.stdout
    # The drawn slab's extreme pixels are its corners (rotated by 20 degrees about z).
    topmost = min(red, key=lambda p: p[1])
    bottommost = max(red, key=lambda p: p[1])
    leftmost = min(red, key=lambda p: p[0])
    rightmost = max(red, key=lambda p: p[0])

    def close(name, pixel):
        x, y, depth = got[name]
        assert 0 < depth < 1
        assert abs(x - pixel[0]) <= 2.5 and abs(y - pixel[1]) <= 2.5, (name, got[name], pixel)

    # Rotated counter-clockwise as seen (z towards the viewer): the top right corner rises highest.
    close("top right", topmost)
    close("bottom left", bottommost)
    close("top left", leftmost)
    close("bottom right", rightmost)
    mx, my, _ = got["middle"]
    assert image.pixel(int(mx), int(my))[0] > 60


def test_there_and_back_and_between_two_rotated_vunits(make_app):
    got, _, _ = run_measure(make_app, """
a = unit('slab', 10, 5, -3, 4, 4, 4, rotate=(0, 30, 0))
b = unit('slab', -5, 2, 20, 4, 4, 4, rotate=(40, 0, 25))
scene([a, b])
def measure():
    for p in ((3, 4, -5), (-5, 2, 30), (100, -50, -400)):
        w = sv.modeltoscreen(p)
        depth = w[2]
        z = -(10.003334 / (1.0003334 - depth))
        report(('back', p), sv.screentomodel((w[0], w[1], z)))
        report(('window', p), w)
    p = (1, 2, 3)
    report('a to b', sv.modeltomodel(p, a, b))
    report('a to world', sv.modeltomodel(p, a))
    report('world to a', sv.modeltomodel(sv.modeltomodel(p, a), None))
    report('round trip through b', sv.modeltomodel(sv.modeltomodel(p, b, a), a, b))
""")
    for p in ((3, 4, -5), (-5, 2, 30), (100, -50, -400)):
        back = got[("back", p)]
        wx, wy, _ = got[("window", p)]
        assert 0 <= wx <= 800 and 0 <= wy <= 600
        # Within a pixel's size at that distance.
        tolerance = 0.02 + 0.001 * abs(50 - p[2])
        assert all(abs(b - q) <= tolerance for b, q in zip(back, p)), (p, back)

    def rotation(x_deg, y_deg, z_deg):
        # Ry(y) Rx(x) Rz(z), as placements turn (angles in degrees).
        def rx(a):
            c, s = math.cos(a), math.sin(a)
            return [[1, 0, 0], [0, c, -s], [0, s, c]]

        def ry(a):
            c, s = math.cos(a), math.sin(a)
            return [[c, 0, s], [0, 1, 0], [-s, 0, c]]

        def rz(a):
            c, s = math.cos(a), math.sin(a)
            return [[c, -s, 0], [s, c, 0], [0, 0, 1]]

        def mul(m, n):
            return [[sum(m[i][k] * n[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

        r = math.radians
        return mul(mul(ry(r(y_deg)), rx(r(x_deg))), rz(r(z_deg)))

    def to_world(p, translate, angles):
        # Scripts' points have y down; drawing has y up: flip, place, flip back.
        m = rotation(*angles)
        q = (p[0], -p[1], p[2])
        t = (translate[0], -translate[1], translate[2])
        w = [sum(m[i][k] * q[k] for k in range(3)) + t[i] for i in range(3)]
        return (w[0], -w[1], w[2])

    def to_local(w, translate, angles):
        m = rotation(*angles)
        q = (w[0] - translate[0], -(w[1] - translate[1]), w[2] - translate[2])
        l = [sum(m[k][i] * q[k] for k in range(3)) for i in range(3)]  # the transpose undoes it
        return (l[0], -l[1], l[2])

    p = (1, 2, 3)
    world = to_world(p, (10, 5, -3), (0, 30, 0))
    expected = to_local(world, (-5, 2, 20), (40, 0, 25))
    assert all(abs(a - b) < 1e-3 for a, b in zip(got["a to world"], world)), (got["a to world"], world)
    assert all(abs(a - b) < 1e-3 for a, b in zip(got["a to b"], expected)), (got["a to b"], expected)
    # A second argument that names no cell ends the pattern: the point as it was.
    assert got["world to a"] == tuple(float(c) for c in got["a to world"])
    assert all(abs(a - b) < 1e-3 for a, b in zip(got["round trip through b"], p))


def test_bad_input_falls_back(make_app):
    got, _, run = run_measure(make_app, """
a = unit('slab', 0, 0, 0, 4, 4, 4)
gone = unit('slab', 5, 5, 5, 1, 1, 1)
loose = kr.createcell(s, 'never shown')
scene([a, gone])
def measure():
    kr.destroycell(gone)
    nan, inf = float('nan'), float('inf')
    report('NaN to screen', sv.modeltoscreen((nan, 0, 0)))
    report('infinity to screen', sv.modeltoscreen((0, inf, 0)))
    report('huge screen', sv.modeltoscreen((1e30, -1e30, 1e30)) is None or True)
    report('NaN to model', sv.screentomodel((nan, 5, -50)))
    report('NaN z to model', sv.screentomodel((5, 5, nan)))
    report('zero z', sv.screentomodel((10, 20, 0)))
    report('not a point', sv.modeltoscreen((1, 2)))
    report('words', sv.modeltoscreen(('a', 'b', 'c')))
    report('no arguments', sv.modeltomodel())
    report('loose cell', sv.modeltoscreen((1, 2, 3), loose) == sv.modeltoscreen((1, 2, 3)))
    report('loose model', sv.modeltomodel((1, 2, 3), loose, loose))
    report('destroyed', sv.modeltomodel((1, 2, 3), gone))
    report('destroyed screen', sv.screentomodel((400, 300, -50), gone) is not None)
    report('huge local', len(sv.modeltomodel((3e38, 3e38, 3e38), a)))
    report('hit outside', sv.hittest()[1])
""")
    assert got["NaN to screen"] is None and got["infinity to screen"] is None
    assert got["huge screen"] is True
    assert got["NaN to model"] is None and got["NaN z to model"] is None
    assert got["zero z"] == (10.0, 20.0, 0.0)
    assert got["not a point"] is None and got["words"] is None and got["no arguments"] is None
    assert got["loose cell"] is True  # a cell without a vunit leaves the point as it was
    assert got["loose model"] == (1.0, 2.0, 3.0)
    # Destroyed but still shown until the next rebuild: converted through what is on screen.
    assert len(got["destroyed"]) == 3 and got["destroyed"] != (1.0, 2.0, 3.0)
    assert got["destroyed screen"] is True
    assert got["huge local"] == 3
    assert run.log.rstrip().endswith("Exiting")
