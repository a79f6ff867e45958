"""Text as the program shows it: scripts build slabs with texts flowing in through kr, the program
draws them under Xvfb and saves the frame, and the test reads the pixels and the log."""
import re

from test_scene_pixels import HEIGHT, WIDTH, shoot, to_window

TEXT = r'''
for d in ('d.text', 'd.font', 'd.fontcolor', 'd.fontsize', 'd.flowposition', 'd.represents',
          'd.representstype'):
    kr.createdimkey(d)

def text(words, size=(2.5, 3), colour=(0, 0, 0, 1), font=None):
    """A tetroid whose cells are unseen (alpha 0), so only its glyphs show."""
    t = kr.createcell(s, 'tetroid')
    kr.brek(t, 'd.text', words)
    kr.brek(t, 'd.fontsize', *map(str, size))
    kr.brek(t, 'd.fontcolor', *map(str, colour))
    kr.brek(t, 'd.color', '1', '1', '1', '0')
    if font is not None:
        kr.brek(t, 'd.font', font)
    return t

def container(texts, x=-15, y=10, w=30, h=0, shape='slab', colour=(1, 1, 1, 1)):
    c = box(x, y, 0, w, h, 1, colour, shape)
    kr.brek(c, 'd.flowposition', texts[0])
    if len(texts) > 1:
        kr.brek(texts[0], 'd.2', *texts[1:])
    return c
'''

WORDS = "Quenvale shows text that flows and wraps inside its box"


def dark(p):
    return max(p) < 90


def pixels_in(image, predicate, x0, y0, x1, y1):
    """Window pixels (x right, y down) within the box for which the predicate holds."""
    return [(x, y) for y in range(max(int(y0), 0), min(int(y1), HEIGHT))
            for x in range(max(int(x0), 0), min(int(x1), WIDTH)) if predicate(image.pixel(x, y))]


def test_dark_text_wraps_into_lines_inside_its_white_slab(make_app):
    run, image = shoot(make_app, TEXT + f"show([container([text({WORDS!r})])], SHOT_PATH)\n")
    assert "Creating font 'times new roman'... from '" in run.log, run.log
    assert "WARNING" not in run.log
    left, top = to_window(-15, 10, 1)
    right, _ = to_window(15, 10, 1)
    lines = []
    for i in range(2):  # bands of one line height (3 units) each
        _, band_top = to_window(0, 10 - 3 * i, 1)
        _, band_bottom = to_window(0, 10 - 3 * (i + 1), 1)
        lines.append(pixels_in(image, dark, left + 2, band_top + 1, right - 2, band_bottom - 1))
    # Two lines at this width.
    assert len(lines[0]) > 200 and len(lines[1]) > 200, [len(l) for l in lines]
    # Each line starts at the slab's left edge, and the slab grew to hold both.
    assert min(x for x, _ in lines[0]) < left + 15 and min(x for x, _ in lines[1]) < left + 15
    _, bottom = to_window(0, 10 - 6, 1)
    assert image.pixel(int(left + 5), int(bottom - 3)) == (255, 255, 255)
    assert image.pixel(int(left + 5), int(bottom + 3)) == (0, 0, 0)


def test_second_text_of_a_flow_starts_where_the_first_ended(make_app):
    body = TEXT + "show([container([text('First '), text('second', colour=(0, 0, 1, 1))])], SHOT_PATH)\n"
    _, image = shoot(make_app, body)
    left, top = to_window(-15, 10, 1)
    right, bottom = to_window(15, 7, 1)
    black = pixels_in(image, dark, left + 2, top + 1, right - 2, bottom)
    blue = pixels_in(image, lambda p: p[2] > 150 and p[0] < 90, left + 2, top + 1, right - 2, bottom)
    assert black and blue
    assert min(x for x, _ in blue) > max(x for x, _ in black)
    assert min(x for x, _ in blue) - max(x for x, _ in black) < 30


def test_caret_shows_at_the_focus_index(make_app):
    scene = TEXT + r'''
t = text('abcdef', size=(3, 4), colour=(0, 0, 1, 1))
r = kr.createcell(s, 'document')
kr.brek(t, 'd.represents', r)
kr.brek(t, 'd.representstype', 'content')
FOCUS
show([container([t])], SHOT_PATH)
'''
    _, plain = shoot(make_app, scene.replace("FOCUS", ""))
    _, focused = shoot(make_app, scene.replace("FOCUS", "sv.setfocus(r, 3)"))
    left, top = to_window(-15, 10, 1)
    right, bottom = to_window(15, 6, 1)
    changed = [(x, y) for y in range(int(top), int(bottom)) for x in range(int(left), int(right))
               if plain.pixel(x, y) != focused.pixel(x, y)]
    assert len(changed) > 20
    xs = [x for x, _ in changed]
    assert max(xs) - min(xs) <= 4, "one thin vertical line"
    assert all(dark(focused.pixel(x, y)) for x, y in changed)
    assert left + 20 < min(xs) < left + 120  # after "abc"


def test_one_line_container_shows_its_line_and_fonts_are_cached(make_app):
    body = TEXT + r'''
texts = [text('one line', font='DejaVu Sans')] + [text('x', font='No Such Font') for _ in range(20)]
# The first font asked for is missing: it is replaced, with a warning, once.
show([text('y', font='Missing Too'), container(texts, h=3)], SHOT_PATH)
'''
    run, image = shoot(make_app, body)
    left, top = to_window(-15, 10, 1)
    right, bottom = to_window(15, 7, 1)
    assert len(pixels_in(image, dark, left + 2, top + 1, right - 2, bottom - 1)) > 200
    assert "Creating font 'DejaVu Sans'... from '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'... ok\n" in run.log
    replaced = "Creating font 'times new roman'... WARNING replacing with 'Times New Roman'... from '"
    assert run.log.count(replaced) == 1
    assert run.log.count("Creating font") == 2


def test_fonts_are_rebuilt_after_a_mode_change(make_app):
    body = TEXT + r'''
kr.brek(s_first := container([text('ABC', font='DejaVu Sans'), text('def', font='Liberation Serif')]), 'd.2')
sv.updatescene(s_first)
frames = [0]
def refresh():
    frames[0] += 1
    if frames[0] == 1:
        sv.togglefullscreen()
        sv.togglefullscreen()
        sv.updatescene(s_first)
    elif frames[0] == 2:
        print("SHOT", bool(sv.screenshot(SHOT_PATH)))
        sv.exit()
sv.setrefreshscript(compile('refresh()', 'hook', 'exec'))
'''
    run, image = shoot(make_app, body)
    # Each switch, and the resizes that follow it, rebuilds the three cached fonts: the default
    # one and the two named.
    rebuilt = re.findall(r"^  Rebuilding (\d+) fonts\.\.\. ok$", run.log, re.M)
    assert len(rebuilt) >= 2 and set(rebuilt) == {"3"}, run.log
    left, top = to_window(-15, 10, 1)
    right, bottom = to_window(15, 7, 1)
    assert len(pixels_in(image, dark, left + 2, top + 1, right - 2, bottom - 1)) > 200


def test_large_red_spheroid_reads_red_at_its_centre(make_app):
    _, image = shoot(make_app, "show([box(-15, 15, -30, 30, 30, 30, (0.8, 0.2, 0.2, 1), 'spheroid')], SHOT_PATH)\n")
    # The middle of the disc it covers faces the light: 1.2 times its colour, not white.
    lit = [(x, y) for y in range(0, HEIGHT, 2) for x in range(0, WIDTH, 2) if image.pixel(x, y) != (0, 0, 0)]
    assert len(lit) > 10000
    xs, ys = [x for x, _ in lit], [y for _, y in lit]
    r, g, b = image.pixel((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
    assert abs(r - 245) <= 4 and abs(g - 61) <= 4 and abs(b - 61) <= 4, (r, g, b)
