"""Picking through sv.hittest with the pointer moved by xdotool over a real window: the refresh
hook moves the pointer, waits until the mouse axes have polled it, hit-tests and prints what it
found; the test checks those lines against the scene it built."""
import ast
import math
import uuid

WIDTH, HEIGHT = 800, 600

PRELUDE = r'''
import kr, sv, subprocess
for d in ('d.2', 'd.size', 'd.color', 'd.translate', 'd.points', 'd.text', 'd.fontsize'):
    kr.createdimkey(d)
s = kr.createslice('', '', 'scene')
sv.setcaption(CAPTION)

def unit(value, x=0, y=0, z=0, w=None, h=None, d=None, colour=None):
    c = kr.createcell(s, value)
    if w is not None:
        kr.brek(c, 'd.size', str(w), str(h), str(d))
    kr.brek(c, 'd.translate', str(x), str(y), str(z))
    if colour:
        kr.brek(c, 'd.color', *map(str, colour))
    return c

def box(x, y, z, w, h, d, colour, shape='slab'):
    """A box whose world x runs from x to x + w and world y from y down to y - h."""
    return unit(shape, x, -y, z, w, h, d, colour)

def scene(cells):
    if len(cells) > 1:
        kr.brek(cells[0], 'd.2', *cells[1:])
    sv.updatescene(cells[0])

window_id = []
def move_pointer(x, y):
    if not window_id:
        found = subprocess.run(['xdotool', 'search', '--name', CAPTION], capture_output=True, text=True)
        window_id.extend(found.stdout.split())
    subprocess.run(['xdotool', 'mousemove', '--sync', '--window', window_id[0], str(x), str(y)], check=True)

state = {'moved': False, 'frames': 0}
def refresh():
    if not POINTS:
        sv.exit()
        return
    name, x, y = POINTS[0]
    if not state['moved']:
        move_pointer(x, y)
        state['moved'], state['frames'] = True, 0
        return
    state['frames'] += 1
    at = (sv.input('mouse', 0, 'axis', 0)[0], sv.input('mouse', 0, 'axis', 1)[0])
    if at != (x, y) and state['frames'] < 300:
        return  # not polled yet
    hit = sv.hittest()
    (hx, hy, hz), cell, character = hit
    world = sv.screentomodel((hx, hy, hz))
    print('HIT', repr((name, at, (hx, hy, hz), NAMES.get(cell), character, world)))
    POINTS.pop(0)
    state['moved'] = False

sv.setrefreshscript(compile('refresh()', 'hook', 'exec'))
'''


def to_window(x, y, z):
    """Window pixel of a script world point (y down), camera at home: (0, 0, 50) along -z."""
    f = 1 / math.tan(math.radians(22.5))
    distance = 50 - z
    return (f / (WIDTH / HEIGHT) * x / distance + 1) / 2 * WIDTH, (1 + f * y / distance) / 2 * HEIGHT


def pick_run(make_app, body, points):
    app = make_app("")
    caption = "pick " + uuid.uuid4().hex
    head = f"CAPTION = {caption!r}\nPOINTS = {points!r}\n"
    app.write("scripts/startup.py", head + PRELUDE + body)
    run = app.run(timeout=120)
    assert run.status == 0, run.stdout + run.stderr
    hits = {}
    for line in run.stdout.splitlines():
        if line.startswith("HIT "):
            name, at, point, cell, character, world = ast.literal_eval(line[4:].replace("nan", "None"))
            hits[name] = dict(at=at, point=point, cell=cell, character=character, world=world)
    assert set(hits) == {p[0] for p in points}, run.stdout + run.stderr
    for name, x, y in points:
        assert hits[name]["at"] == (x, y), (name, hits[name], "the pointer never reached its place")
    return hits, run


SCENE = """
red = box(-30, 20, 0, 20, 15, 1, (1, 0, 0, 1))
far = box(-400, 100, -950, 200, 200, 1, (0, 0, 1, 1))
strip = unit('trianglestrip', colour=(1, 0, 1, 1))
corners = [unit('corner', x, -y, 0) for x, y in ((10, 20), (10, 5), (30, 20), (30, 5))]
kr.brek(strip, 'd.points', *corners)
NAMES = {red: 'red', far: 'far', strip: 'strip'}
scene([red, far, strip] + corners)
"""


def pixel(x, y, z):
    px, py = to_window(x, y, z)
    return int(px), int(py)


def test_hits_slab_far_slab_and_nothing_over_empty_space_and_strips(make_app):
    points = [("red", *pixel(-20, 12, 1)), ("empty", 700, 520), ("strip", *pixel(20, 12, 0)),
              ("far", *pixel(-300, 0, -949)), ("red corner", *pixel(-29.5, 19.5, 1))]
    hits, _ = pick_run(make_app, SCENE, points)
    red = hits["red"]
    assert red["cell"] == "red" and red["character"] == 0
    assert red["point"][:2] == red["at"] and isinstance(red["point"][0], float)
    assert abs(red["point"][2] - -49) < 0.05, red  # the near face, 49 in front of the eye
    assert hits["red corner"]["cell"] == "red"
    for name in ("empty", "strip"):
        assert hits[name]["cell"] is None, hits[name]
        assert hits[name]["point"][2] == 0.0 and hits[name]["character"] == 0
        # z 0 is nothing hit: screentomodel hands the window point back unchanged
        assert hits[name]["world"] == hits[name]["point"]
    far = hits["far"]
    assert far["cell"] == "far"
    # About 1,000 units away, far past where a cut-off at depth 0.95 would lose it.
    assert abs(far["point"][2] - -999) < 0.5, far
    wx, wy, wz = far["world"]
    assert abs(wz - -949) < 0.5, far
    # One pixel is about 1.4 units at that distance.
    assert abs(wx - -300) < 2 and abs(wy - 0) < 2, far
