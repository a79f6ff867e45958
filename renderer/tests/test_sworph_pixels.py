"""The scene change as it appears: a script shows one scene, changes its cells and asks for the
new one with a slow sworph; the refresh hook adds up sv.frametime (the time the sworph advances
by) and saves frames midway and after the end, and the test reads their pixels."""
import math

from images import read_png
from scene_script import SCENE_PRELUDE

WIDTH, HEIGHT = 800, 600
DURATION = 2000

PRELUDE = SCENE_PRELUDE + r'''
import time

state = {'phase': 'first', 'elapsed': 0}

def speed():
    sv.setsworphspeed(DURATION)

def refresh():
    # Every frame takes a few milliseconds, so the sworph moves on at each one.
    time.sleep(0.004)
    if state['phase'] == 'first':
        # The first frame has rebuilt the scene. The next rebuild must come a whole sworph
        # duration after it, or it shows at once.
        state.setdefault('started', sv.time())
        if sv.time() - state['started'] > DURATION + 100:
            speed()
            sv.updatescene(second())
            state['phase'] = 'asked'
    elif state['phase'] == 'asked':
        state['phase'] = 'running'  # this frame rebuilt the scene and started the sworph
    elif state['phase'] == 'running':
        state['elapsed'] += sv.frametime()
        for name, at in SHOTS:
            if name not in state and state['elapsed'] >= at:
                state[name] = state['elapsed']
                print('SHOT', name, state['elapsed'], bool(sv.screenshot(SHOT_DIR + '/' + name + '.png')))
        if all(name in state for name, _ in SHOTS):
            sv.exit()

sv.setrefreshscript(compile('refresh()', 'hook', 'exec'))
'''


def ease(t):
    return 0.0 if t <= 0 else 1.0 if t >= 1 else (1 - math.cos(t * 3.1415)) * 0.5


def to_window(x, y, z, camera=(0, 0, 50)):
    """Window pixel (x right, y down) of a world point seen from a camera at rest looking along -z."""
    f = 1 / math.tan(math.radians(22.5))
    distance = camera[2] - z
    nx = f / (WIDTH / HEIGHT) * (x - camera[0]) / distance
    ny = f * (y - camera[1]) / distance
    return (nx + 1) / 2 * WIDTH, (1 - ny) / 2 * HEIGHT


def run_change(make_app, body, shots):
    """Runs the scene script; returns {shot name: (elapsed ms, image)}."""
    app = make_app("")
    lines = [f"DURATION = {DURATION}", f"SHOT_DIR = {str(app.root)!r}", f"SHOTS = {shots!r}"]
    app.write("scripts/startup.py", "\n".join(lines) + PRELUDE + body)
    run = app.run(timeout=120)
    assert run.status == 0, run.stdout + run.stderr
    taken = {}
    for line in run.stdout.splitlines():
        if line.startswith("SHOT "):
            _, name, elapsed, ok = line.split()
            assert ok == "True", line
            taken[name] = (int(elapsed), read_png(str(app.root / (name + ".png"))))
    assert set(taken) == {name for name, _ in shots}, run.stdout + run.stderr
    return taken


def columns(image, y, test):
    return [x for x in range(image.width) if test(image.pixel(x, y))]


def reddish(p):
    return p[0] > 60 and p[1] < 30 and p[2] < 30


def test_a_moving_slab_is_between_its_places_midway_and_at_the_new_place_after(make_app):
    shots = [("start", 0), ("mid", DURATION // 2), ("end", DURATION + 200)]
    taken = run_change(make_app, """
r = kr.createcell(s, 'the moving one')
scene([box(-25, 5, 0, 8, 10, 1, (1, 0, 0, 1), stands_for=r)])

def second():
    return linked([box(15, 5, 0, 8, 10, 1, (1, 0, 0, 1), stands_for=r)])
""", shots)
    _, row = to_window(0, 0, 1)
    row = int(row)
    for name, (elapsed, image) in taken.items():
        e = ease(min(elapsed / DURATION, 1))
        left_world = -25 * (1 - e) + 15 * e
        # Seen from the middle, the slab shows its near face and the side turned to the middle.
        left = min(to_window(left_world, 0, z)[0] for z in (0, 1))
        right = max(to_window(left_world + 8, 0, z)[0] for z in (0, 1))
        red = columns(image, row, reddish)
        assert red, name
        # One slab where the eased time puts it, and nothing at either end of the way midway.
        assert abs(red[0] - left) <= 3 and abs(red[-1] - right) <= 3, (name, elapsed, red[0], red[-1], left, right)
        assert red[-1] - red[0] < right - left + 6, name
    mid_elapsed, _ = taken["mid"]
    assert 0.3 < ease(mid_elapsed / DURATION) < 0.7
    start_red = columns(taken["start"][1], row, reddish)
    end_red = columns(taken["end"][1], row, reddish)
    mid_red = columns(taken["mid"][1], row, reddish)
    assert start_red[-1] < mid_red[0] and mid_red[-1] < end_red[0]


def test_a_slab_bending_into_a_spheroid_is_between_box_and_ball_midway(make_app):
    shots = [("start", 0), ("mid", DURATION // 2), ("end", DURATION + 200)]
    taken = run_change(make_app, """
r = kr.createcell(s, 'the bending one')
first_box = box(-10, 10, 0, 20, 20, 20, (0, 1, 0, 1), stands_for=r)
scene([first_box])

def second():
    return linked([box(-10, 10, 0, 20, 20, 20, (0, 1, 0, 1), 'spheroid', stands_for=r)])
""", shots)
    green = lambda p: p[1] > 0 and p[0] == 0 and p[2] == 0
    # From the front the box covers its near face (z = 20), the ball its outline.
    left, top = to_window(-10, 10, 20)
    right, bottom = to_window(10, -10, 20)
    box_area = (right - left) * (bottom - top)
    start_area = taken["start"][1].count(green)
    mid_elapsed, mid = taken["mid"]
    mid_area = mid.count(green)
    end_area = taken["end"][1].count(green)
    assert abs(start_area - box_area) < 0.03 * box_area, (start_area, box_area)
    # The ball's origin is the box corner bent onto it, 0.5 / sqrt(0.75) of the way from its
    # centre to that corner, so the centre lies that much of the half size from the translation:
    # its depth is 10 * 0.57735 and it is seen from 50 minus that.
    distance = 50 - 10 * 0.5 / math.sqrt(0.75)
    radius = math.tan(math.asin(10 / distance)) / math.tan(math.radians(22.5)) * HEIGHT / 2
    assert abs(end_area - math.pi * radius * radius) < 0.03 * end_area, (end_area, math.pi * radius * radius)
    assert end_area * 1.05 < mid_area < start_area * 0.97, (end_area, mid_area, start_area, mid_elapsed)
    # Midway the corners of the box are gone, its middle is there.
    cx, cy = to_window(0, 0, 20)
    assert green(mid.pixel(int(cx), int(cy)))
    assert not green(mid.pixel(int(left) + 2, int(top) + 2))


def test_a_slab_becoming_a_polygon_fades_out_while_the_polygon_fades_in(make_app):
    shots = [("start", 0), ("mid", DURATION // 2), ("end", DURATION + 200)]
    taken = run_change(make_app, """
r = kr.createcell(s, 'the changing one')
scene([box(-10, 10, 0, 20, 20, 1, (1, 0, 0, 1), stands_for=r)])

def second():
    corners = [unit('corner', x, -y, 1) for x, y in ((-10, 10), (10, 10), (10, -10), (-10, -10))]
    polygon = unit('polygon', colour=(0, 1, 0, 1), stands_for=r)
    kr.brek(polygon, 'd.points', *corners)
    return linked([polygon] + corners)
""", shots)
    cx, cy = (int(c) for c in to_window(0, 0, 1))
    start = taken["start"][1].pixel(cx, cy)
    mid_elapsed, mid_image = taken["mid"]
    mid = mid_image.pixel(cx, cy)
    end = taken["end"][1].pixel(cx, cy)
    assert start[0] > 100 and start[1] == 0, start
    assert end[1] > 100 and end[0] == 0, end
    # Midway both are there at once in the blended colour, each half transparent: the mix of red
    # and green, each channel well below what the shape shows alone.
    assert 15 < mid[0] < start[0] - 30 and 15 < mid[1] < end[1] - 30, (mid, start, end, mid_elapsed)


def seen_from(camera, yaw, point):
    """Window pixel of a world point (y up) from a camera at `camera` turned by `yaw` degrees
    about y, the way the view turns the world."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    x, y, z = (p - q for p, q in zip(point, camera))
    x, z = c * x + s * z, -s * x + c * z
    f = 1 / math.tan(math.radians(22.5))
    return (f / (WIDTH / HEIGHT) * x / -z + 1) / 2 * WIDTH, (1 - f * y / -z) / 2 * HEIGHT


def centroid(image, test):
    points = [(x, y) for y in range(0, image.height, 2) for x in range(0, image.width, 2) if test(image.pixel(x, y))]
    if not points:
        return None
    return sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points)


def test_a_camera_vunit_flies_the_camera_to_look_the_way_it_faces(make_app):
    shots = [("mid", DURATION // 2), ("end", DURATION + 200)]
    taken = run_change(make_app, """
a, b = kr.createcell(s, 'ahead'), kr.createcell(s, 'mirrored')
def slabs():
    # 100 units from (0, 0, 100): ahead along the way a vunit turned by 30 about y faces (its
    # own -z, turned towards -x), and the mirror image of that place.
    return [box(-55, 5, 8.4, 10, 10, 10, (0, 0, 1, 1), stands_for=a),
            box(45, 5, 8.4, 10, 10, 10, (1, 0, 0, 1), stands_for=b)]
scene(slabs())

def second():
    eye = unit('camera', 0, 0, 100, rotate=(0, 30, 0))
    return linked(slabs() + [eye])
""", shots)
    blue = lambda p: p[2] > 40 and p[0] < 20 and p[1] < 20
    red = lambda p: p[0] > 40 and p[1] < 20 and p[2] < 20
    ahead = (-50, 0, 100 - 86.6)
    _, end = taken["end"]
    cx, cy = centroid(end, blue)
    assert abs(cx - WIDTH / 2) < 4 and abs(cy - HEIGHT / 2) < 4, (cx, cy)
    assert centroid(end, red) is None  # the mirrored place is out of sight
    mid_elapsed, mid = taken["mid"]
    e = ease(mid_elapsed / DURATION)
    camera = (0, 0, 50 * (1 - e) + 100 * e)
    expected = seen_from(camera, -30 * e, ahead)
    got = centroid(mid, blue)
    assert got and abs(got[0] - expected[0]) < 8 and abs(got[1] - expected[1]) < 8, (got, expected, e)


def test_a_negative_or_nan_duration_shows_the_new_scene_at_once(make_app):
    for setting in ("sv.setsworphspeed(-100)", "sv.setsworphspeed(float('nan'))", "sv.rebuild(float('nan'))",
                    "sv.rebuild(-1e30)"):
        taken = run_change(make_app, f"""
r = kr.createcell(s, 'the moving one')
scene([box(-25, 5, 0, 8, 10, 1, (1, 0, 0, 1), stands_for=r)])

def speed():
    {setting}

def second():
    return linked([box(15, 5, 0, 8, 10, 1, (1, 0, 0, 1), stands_for=r)])
""", [("now", 0), ("later", 300)])
        _, row = to_window(0, 0, 1)
        for name, (elapsed, image) in taken.items():
            red = columns(image, int(row), reddish)
            left = min(to_window(15, 0, z)[0] for z in (0, 1))
            assert red and abs(red[0] - left) <= 3, (setting, name, elapsed, red[:1])
