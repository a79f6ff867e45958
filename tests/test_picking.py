"""Picking through sv.hittest with the pointer moved by xdotool over a real window: the refresh
hook moves the pointer, waits until the mouse axes have polled it, hit-tests and prints what it
found; the test checks those lines against the scene it built."""
import ast
import math
import uuid

from scene_script import SCENE_PRELUDE
from x_input import own_x_server

WIDTH, HEIGHT = 800, 600

PRELUDE = SCENE_PRELUDE + r'''
import subprocess
sv.setcaption(CAPTION)

window_id = []
def move_pointer(x, y):
    if not window_id:
        found = subprocess.run(['xdotool', 'search', '--name', CAPTION], capture_output=True, text=True)
        window_id.extend(found.stdout.split())
    subprocess.run(['xdotool', 'mousemove', '--sync', '--window', window_id[0], str(x), str(y)], check=True)

state = {'moved': False}
def refresh():
    if not POINTS:
        sv.exit()
        return
    name, x, y = POINTS[0]
    if not state['moved']:
        move_pointer(x, y)
        state['moved'], state['since'] = True, sv.time()
        return
    at = (sv.input('mouse', 0, 'axis', 0)[0], sv.input('mouse', 0, 'axis', 1)[0])
    if at != (x, y) and sv.time() - state['since'] < 10000:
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
    """Window pixel of a world point as drawn (y up, like the box helper's), camera at home:
    (0, 0, 50) looking along -z."""
    f = 1 / math.tan(math.radians(22.5))
    distance = 50 - z
    return (f / (WIDTH / HEIGHT) * x / distance + 1) / 2 * WIDTH, (1 - f * y / distance) / 2 * HEIGHT


def run_alone(app, timeout=120):
    """Runs the program on an X server of its own: the pointer it moves is its own, and no other
    program's window lies over its window."""
    with own_x_server() as display:
        return app.run(timeout=timeout, env={"DISPLAY": display})


def pick_run(make_app, body, points):
    assert all(0 <= x < WIDTH and 0 <= y < HEIGHT for _, x, y in points), points
    app = make_app("")
    caption = "pick " + uuid.uuid4().hex
    head = f"CAPTION = {caption!r}\nPOINTS = {points!r}\n"
    app.write("scripts/startup.py", head + PRELUDE + body)
    run = run_alone(app, 120)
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
red = box(-20, 15, 0, 15, 12, 1, (1, 0, 0, 1))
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
    points = [("red", *pixel(-12, 9, 1)), ("empty", 700, 520), ("strip", *pixel(20, 12, 0)),
              ("far", *pixel(-300, 0, -949)), ("red corner", *pixel(-19.5, 14.5, 1))]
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


TEXT_SCENE = """
word = unit('tetroid', -20, -5, 0, 0, 1, 1, (0, 0, 1, 1))
kr.brek(word, 'd.text', 'MMMMMMMMMM')
kr.brek(word, 'd.font', 'DejaVu Sans Mono')
kr.brek(word, 'd.fontsize', '4', '5')
backdrop = box(-40, 30, -20, 80, 60, 1, (0.3, 0, 0, 1))
NAMES = {word: 'word', backdrop: 'backdrop'}
scene([word, backdrop])
"""


def test_picks_the_character_under_the_pointer_across_its_whole_cell(make_app):
    # First the text as drawn: its cells span the measured width of the line, ten equal
    # advances of a monospaced face.
    app = make_app("")
    shot = str(app.root / "text.png")
    hook = f"print('SHOT', bool(sv.screenshot({shot!r})))\nsv.exit()"
    app.write("scripts/startup.py", "CAPTION = 'text'\nPOINTS = []\n" + PRELUDE + TEXT_SCENE +
              f"sv.setrefreshscript(compile({hook!r}, 'shot', 'exec'))\n")
    run = run_alone(app, 60)
    assert "SHOT True" in run.stdout, run.stdout + run.stderr
    from images import read_png
    image = read_png(shot)
    _, row = to_window(0, 2.5, 0)  # the middle of the line, which hangs from y 5 to 0
    blue = [x for x in range(image.width) if image.pixel(x, int(row))[2] > 60 and image.pixel(x, int(row))[0] < 60]
    assert blue, "the text's cells are not drawn"
    left, right = blue[0], blue[-1] + 1
    advance = (right - left) / 10
    assert advance > 12, advance  # big enough to point at a quarter of a cell
    points = []
    for k in (0, 2, 9):
        for part in (0.25, 0.75):
            points.append((f"{k} {part}", int(left + (k + part) * advance), int(row)))
    points.append(("below the text", int(left + 2.5 * advance), int(row) + 60))
    hits, _ = pick_run(make_app, TEXT_SCENE, points)
    for k in (0, 2, 9):
        for part in (0.25, 0.75):
            hit = hits[f"{k} {part}"]
            assert hit["cell"] == "word" and hit["character"] == k, (k, part, hit)
            assert hit["point"][2] < 0
    assert hits["below the text"]["cell"] == "backdrop" and hits["below the text"]["character"] == 0


HOOKS = """
big = box(-40, 30, 0, 80, 60, 1, (0.5, 0.5, 0.5, 1))
NAMES = {big: 'big'}
scene([big])
rebuilds = []
def rebuilt():
    # A pick from inside the rebuild hook answers from the frame being drawn, without running
    # the hook (whose request is still set) again.
    hit = sv.hittest()
    rebuilds.append(NAMES.get(hit[1]))
    print('REBUILD', len(rebuilds), NAMES.get(hit[1]))
sv.setrebuildscript(compile('rebuilt()', 'rebuild hook', 'exec'))
frames = [0]
def refresh():
    frames[0] += 1
    n = frames[0]
    if n == 1:
        move_pointer(400, 300)
    elif n == 5:
        sv.rebuild()
    elif n == 10:
        print('SCREEN BEFORE', sv.modeltoscreen((0, 0, 0)))
        sv.movecamera(10, 0, 0)  # asks for a redraw...
        sv.hittest()             # ...which the pick must leave asked for
    elif n == 11:
        print('SCREEN AFTER', sv.modeltoscreen((0, 0, 0)))
    elif n == 12:
        print('REBUILDS', rebuilds)
        sv.exit()
sv.setrefreshscript(compile('refresh()', 'refresh hook', 'exec'))
"""


def test_picks_from_the_rebuild_hook_and_pending_redraws(make_app):
    app = make_app("")
    app.write("scripts/startup.py", "CAPTION = 'hooks " + uuid.uuid4().hex + "'\nPOINTS = []\n" + PRELUDE + HOOKS)
    run = run_alone(app, 60)
    assert run.status == 0, run.stdout + run.stderr
    lines = run.stdout.splitlines()
    # Once at start, once for sv.rebuild: no recursion, and the second sees the slab.
    assert [line for line in lines if line.startswith("REBUILD ")] == ["REBUILD 1 None", "REBUILD 2 big"], run.stdout
    before = ast.literal_eval(next(line for line in lines if line.startswith("SCREEN BEFORE"))[14:])
    after = ast.literal_eval(next(line for line in lines if line.startswith("SCREEN AFTER"))[13:])
    assert abs(before[0] - 400) < 0.01
    # The camera moved right, so the origin is drawn left of the centre in the very next frame.
    x_shift = 10 / 50 / math.tan(math.radians(22.5)) / (WIDTH / HEIGHT) * WIDTH / 2
    assert abs(after[0] - (400 - x_shift)) < 0.5, (before, after)


SWORPH = """
r = kr.createcell(s, 'mover')
NAMES = {}
def mover(x):
    c = box(x, 10, 0, 10, 20, 1, (1, 0, 0, 1))
    kr.brek(c, 'd.represents', kr.createclone(r))
    NAMES[c] = 'mover'
    return c
gone = box(-5, -15, 0, 10, 5, 1, (0, 1, 0, 1))
NAMES[gone] = 'gone'
scene([mover(-40), gone])
state = {'frames': 0, 'hits': []}
def refresh():
    state['frames'] += 1
    if state['frames'] == 1:
        # The first frame has rebuilt the scene (creating the default font on the way).
        state['start'] = sv.time()
        move_pointer(400, 300)
        return
    if 'asked' not in state:
        # A whole sworph duration after the first rebuild, or the change would show at once.
        if sv.time() - state['start'] > 1600:
            sv.setsworphspeed(1500)
            sv.updatescene(mover(30))
            state['asked'] = sv.time()
        return
    hit = sv.hittest()
    state['hits'].append(NAMES.get(hit[1]))
    if sv.time() - state['asked'] > 1800:
        print('HITS', state['hits'])
        sv.exit()
sv.setrefreshscript(compile('refresh()', 'refresh hook', 'exec'))
"""


def test_picks_during_a_sworph_find_what_is_drawn_there(make_app):
    app = make_app("")
    app.write("scripts/startup.py", "CAPTION = 'sworph " + uuid.uuid4().hex + "'\nPOINTS = []\n" +
              PRELUDE + SWORPH)
    run = run_alone(app, 60)
    assert run.status == 0, run.stdout + run.stderr
    hits = ast.literal_eval(next(line for line in run.stdout.splitlines() if line.startswith("HITS"))[5:])
    assert set(hits) <= {None, "mover"}, hits
    # The mover passes the centre on its way from left to right: first nothing, then the mover,
    # then nothing again.
    assert "mover" in hits and hits[0] is None and hits[-1] is None, hits
    first, last = hits.index("mover"), len(hits) - 1 - hits[::-1].index("mover")
    assert all(h == "mover" for h in hits[first:last + 1]), hits


def test_the_prompt_bar_is_never_hit(make_app):
    body = """
wall = box(-60, 40, -20, 120, 80, 1, (0, 0.5, 0, 1))
NAMES = {wall: 'wall'}
scene([wall])
sv.setprompt('find: ')
"""
    # The bar runs from 10 to 30 pixels above the bottom edge, between 10 and width - 10.
    points = [("on the bar", 400, HEIGHT - 20), ("above the bar", 400, HEIGHT - 40), ("beside the bar", 5, HEIGHT - 20)]
    hits, _ = pick_run(make_app, body, points)
    assert hits["on the bar"]["cell"] is None and hits["on the bar"]["point"][2] == 0.0, hits["on the bar"]
    assert hits["above the bar"]["cell"] == "wall"
    assert hits["beside the bar"]["cell"] == "wall"


def test_a_pick_before_any_scene_hits_nothing_and_the_program_runs_on(make_app):
    app = make_app("")
    app.write("scripts/startup.py", """
import kr, sv
print('EARLY', sv.hittest())
sv.updatescene(kr.createcell(kr.createslice('', '', 'scene'), 'slab'))
frames = [0]
def refresh():
    frames[0] += 1
    if frames[0] == 3:
        print('LATER', sv.hittest()[1] is not None or sv.hittest()[0][2] == 0.0)
        sv.exit()
sv.setrefreshscript(compile('refresh()', 'refresh hook', 'exec'))
""")
    run = run_alone(app, 60)
    assert run.status == 0, run.stdout + run.stderr
    assert "EARLY ((0.0, 0.0, 0.0), None, 0)" in run.stdout, run.stdout
    assert "LATER True" in run.stdout, run.stdout
