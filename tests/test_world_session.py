"""The default world driven by real keys and clicks through the X server (xdotool), in the real
program under Xvfb; its state is read back from inside the program."""
import random
import shutil
import string
import subprocess
from pathlib import Path

import pytest

from images import read_png
from test_default_world import is_band
from world_session import Session, data_env


@pytest.fixture
def start(make_app):
    sessions = []

    def begin(app=None, args=(), env=None):
        app = app or make_app("")
        environment = data_env(app.root)
        environment.update(env or {})
        s = Session(app, args, environment)
        sessions.append(s)
        return s

    yield begin
    for s in sessions:
        s.close()


CURRENT = "answer = (world.WORLD.current.title, to_str(world.WORLD.current.text), world.WORLD.current.caret)"


def test_typing_undo_redo_save_quit_and_the_next_start_has_the_text(start, make_app):
    app = make_app("")
    s = start(app)
    assert s.ask(CURRENT)[0] == "Welcome"
    s.keys("ctrl+Right")
    s.type("Hello world")
    title, text, caret = s.ask(CURRENT)
    assert title == "Ideas" and text.startswith("Hello worldIdeas") and caret == 11
    s.keys("ctrl+z")
    assert s.ask(CURRENT)[1].startswith("Hello Ideas")
    s.keys("ctrl+y")
    assert s.ask(CURRENT)[1].startswith("Hello worldIdeas")
    s.keys("BackSpace", "BackSpace", "Delete")
    assert s.ask(CURRENT)[1].startswith("Hello wordeas")
    s.keys("ctrl+z")   # the delete, then the two backspaces
    assert s.ask(CURRENT)[1].startswith("Hello worIdeas")
    s.keys("ctrl+z")
    assert s.ask(CURRENT)[1].startswith("Hello worldIdeas")
    s.keys("ctrl+s")
    s.wait_for(lambda: "saved to" in s.output(), "the save")
    s.type(" again")
    s.keys("Return")
    s.keys("ctrl+q", ending=True)
    assert s.finish() == 0
    again = start(app)
    title, text, caret = again.ask(CURRENT)
    assert title == "Ideas" and text.startswith("Hello world again\nIdeas")
    assert again.ask("answer = qv.value(world.WORLD.current.strand) == to_str(world.WORLD.current.text)")


def test_page_keys_go_forward_and_back_and_ctrl_arrows_between_documents(start, tmp_path):
    long = tmp_path / "long.txt"
    long.write_text("".join("line %d of a long file\n" % i for i in range(200)))
    s = start(args=[str(long)])
    page = "answer = (world.WORLD.current.title, world.WORLD.current.page, world.WORLD.camera_target())"
    title, first, spot = s.ask(page)
    assert (title, first) == ("long.txt", 0)
    s.keys("Next")
    assert s.ask(page)[1] == 1
    s.keys("Next", "Next")
    title, third, spot3 = s.ask(page)
    assert third == 3 and spot3[1] > spot[1]  # further down the column
    s.keys("Prior")
    assert s.ask(page)[1] == 2
    s.keys("ctrl+Left")
    title, p, left = s.ask(page)
    assert title == "Notes" and left[0] < spot[0]
    s.keys("ctrl+Right")
    assert s.ask(page)[:2] == ("long.txt", 2)
    s.keys("ctrl+Home")
    assert s.ask(page)[1] == 0


def test_wheel_moves_closer_and_further_and_home_returns(start):
    s = start()
    z = "answer = world.WORLD.camera_target()[2]"
    near = s.ask(z)
    s.click(400, 300, 5)
    s.click(400, 300, 5)
    assert s.ask(z) == pytest.approx(near + 8)
    s.click(400, 300, 4)
    assert s.ask(z) == pytest.approx(near + 4)
    s.keys("Home")
    assert s.ask(z) == pytest.approx(near)


def test_marking_two_stretches_and_linking_them_makes_a_typed_clink_and_a_band(start, tmp_path):
    s = start()
    s.settle(1.2)
    before = read_png(str(s.screenshot(tmp_path / "before.png"))).count(is_band)
    s.keys(*["shift+Right"] * 7)
    s.keys("ctrl+m")
    s.keys("ctrl+Right")
    s.keys(*["shift+Right"] * 5)
    s.keys("ctrl+m", "ctrl+l")
    assert s.ask("answer = sv.prompt()") == "link "
    s.type("see also")
    s.keys("Return")
    assert s.ask("answer = sv.prompt()") == ""
    ends = s.ask("""
edl = world.WORLD.library.find("welcome").edl
k = [c for c in qv.clinks(edl) if qv.type(c) == "see also"]
answer = [qv.value(r) for r in qv.fromranges(k[0], "see also")] + [qv.value(r) for r in qv.toranges(k[0], "see also")]
""")
    assert ends == ["Welcome", "Ideas"]
    s.keys("ctrl+Left")
    s.settle(1.5)
    after = read_png(str(s.screenshot(tmp_path / "after.png"))).count(is_band)
    assert after > before + 500, (before, after)


@pytest.fixture
def plain_directory():
    """A directory whose path has no characters that need Shift, for typing it at the prompt."""
    path = Path("/tmp") / ("quenvale" + "".join(random.choice(string.ascii_lowercase) for _ in range(12)))
    path.mkdir()
    yield path
    shutil.rmtree(path)


def test_prompt_opens_a_file_escape_leaves_it_and_f1_shows_the_keys(start, plain_directory):
    other = plain_directory / "other.txt"
    other.write_text("another file\n")
    s = start()
    s.keys("ctrl+o")
    assert s.ask("answer = sv.prompt()") == "open "
    s.type(str(other))
    s.keys("Return")
    title, text, _ = s.ask(CURRENT)
    assert (title, text) == ("other.txt", "another file\n")
    s.keys("ctrl+p")
    s.type("nonsense")
    s.keys("Escape")
    assert s.ask("answer = (sv.prompt(), world.WORLD.prompt)") == ("", None)
    s.keys("F1")
    assert s.ask(CURRENT)[0] == "Keys"
    s.keys("ctrl+f")
    s.type("permascroll")
    s.keys("Return")
    title, text, caret = s.ask(CURRENT)
    assert title == "Ideas" and text[caret:caret + 11] == "permascroll"
    s.keys("F3")
    title2, _, caret2 = s.ask(CURRENT)
    assert title2 == "Ideas" and caret2 > caret


def test_f2_cycles_the_shape_of_the_current_page(start):
    s = start()
    shape = "answer = world.WORLD.current.shapes.get(0, 'slab')"
    seen = []
    for _ in range(5):
        s.keys("F2")
        seen.append(s.ask(shape))
    assert seen == ["spheroid", "tube", "bigbend", "ring", "slab"]
    value = s.ask("f = [f for f in world.WORLD.scene.frames if f.bound and f.bound[2] == 0][0]\n"
                  "answer = kr.value(f.page)")
    assert value == "slab"


def test_clipboard_copies_out_and_pastes_in_through_the_x_clipboard(start):
    s = start()
    s.keys("ctrl+Right", "ctrl+Right", "ctrl+Right")
    assert s.ask(CURRENT)[0] == "Notes"
    xclip = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE, env=s.env)
    xclip.communicate(b"from outside ")
    s.keys("ctrl+v")
    assert s.ask(CURRENT)[1].startswith("from outside Notes")
    s.keys("ctrl+Home", *["shift+Right"] * 4, "ctrl+c")
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, env=s.env, timeout=10)
    assert out.stdout == b"from"
    s.keys("End", "ctrl+v")
    title, text, caret = s.ask(CURRENT)
    assert text.startswith("from outside Notesfrom\n")
    # Pasted inside the world, the copy is the same piece as the original.
    uses = s.ask("d = world.WORLD.current\nanswer = len(qv.strandchunks(qv.chunks(d.strand + (0, 4))[0]))")
    assert uses == 2


def test_an_opened_file_is_in_the_documents_and_on_screen(start, tmp_path):
    text = tmp_path / "shown.txt"
    text.write_text("".join("%03d " % i + "#" * 56 + "\n" for i in range(40)))
    s = start(args=[str(text)])
    names = s.ask("answer = [(d.title, d.source) for d in world.WORLD.documents()]")
    assert ("shown.txt", str(text)) in names
    assert s.ask(CURRENT)[0] == "shown.txt"
    s.settle(1.5)
    image = read_png(str(s.screenshot(tmp_path / "shown.png")))
    # Rows of # are dense ink across the page's width.
    dark = sum(1 for y in range(60, 500) for x in range(180, 600) if max(image.pixel(x, y)) < 100)
    assert dark > 10000  # a page without this text has far fewer
    # What lies under the pointer is a tetroid showing the file's text.
    s.xdotool("mousemove", "--window", s.window, "400", "200")
    s.taken()
    hit = s.ask("""
hit = sv.hittest()
found = world.WORLD.scene.position_at(hit[1], hit[2])
answer = [kr.value(hit[1]), kr.value(kr.next(hit[1], "d.text")), found[0].title, found[1]]
""")
    shape, shown, title, position = hit
    assert shape == "tetroid" and "#" * 40 in shown and title == "shown.txt"
    assert text.read_text()[position] == "#"
def test_a_second_start_hands_its_file_to_the_running_world_and_exits(start, tmp_path):
    s = start()
    second = tmp_path / "second.txt"
    second.write_text("handed over\n")
    run = subprocess.run([str(s.app.root / "quenvale"), str(second)], env=s.env, capture_output=True, timeout=30)
    assert run.returncode == 0
    s.wait_for(lambda: s.ask(CURRENT)[0] == "second.txt", "the handed-over file to open")
    assert s.ask(CURRENT)[1] == "handed over\n"
    assert s.proc.poll() is None


def test_f4_visits_the_other_use_of_a_shared_piece_and_the_far_end_of_a_link(start):
    s = start()
    # Into the paragraph that Welcome shows from Ideas.
    s.ask("d = world.WORLD.current\nd.caret = d.text.index(b'A piece of text') + 3\nanswer = 1")
    s.keys("F4")
    title, text, caret = s.ask(CURRENT)
    assert title == "Ideas" and text[caret:].startswith("A piece of text")
    s.ask("d = world.WORLD.current\nd.caret = d.text.index(b'Links join pieces') + 2\nanswer = 1")
    s.keys("F4")
    title, text, caret = s.ask(CURRENT)
    assert title == "Keys" and text[caret:].startswith("Ctrl+M ")


def test_closing_the_window_saves_what_was_typed(start, make_app):
    app = make_app("")
    s = start(app)
    s.keys("ctrl+Right", "ctrl+Right", "ctrl+Right")
    s.type("closing words ")
    s.proc.terminate()   # the window system's quit, as when the window is closed
    assert s.finish() == 0
    assert "saved to" in s.output()
    again = start(app)
    title, text, _ = again.ask(CURRENT)
    assert title == "Notes" and text.startswith("closing words Notes")


def test_clicking_a_character_puts_the_caret_there(start):
    s = start()
    s.settle(1.5)
    spot = s.ask("""
import math
from world import layout as L
w = world.WORLD
doc = w.current
cx, cy, cz = w.camera_target()
scale = 300 / ((cz - L.PAGE_D) * math.tan(math.radians(22.5)))
ox, oy, _ = L.page_origin(0, 0)
answer = []
for line, column in ((3, 10), (4, 0), (7, 30)):
    x = ox + L.MARGIN_X + (column + 0.5) * L.CHAR_WIDTH
    y = oy + L.MARGIN_TOP + (line + 0.5) * L.LINE
    answer.append((round(400 + (x - cx) * scale), round(300 + (y - cy) * scale), doc.lines.start(line) + column))
""")
    for x, y, expected in spot:
        s.click(x, y)
        caret, focus = s.ask("answer = (world.WORLD.current.caret, sv.focus()[1])")
        assert caret == expected, (x, y)




CENTRE = """
from world import layout as L
w = world.WORLD
x, y, z = w.camera_target()
answer = [w.current.page] + list(sv.modeltoscreen((x, y, L.PAGE_D)))[:2]
"""


def test_the_camera_reaches_the_page_however_fast_the_keys_come(start, tmp_path):
    long = tmp_path / "long.txt"
    long.write_text("".join("line %d\n" % i for i in range(400)))
    s = start(args=[str(long)])
    s.settle(0.8)
    page, x, y = s.ask(CENTRE)
    assert page == 0 and abs(x - 400) < 2 and abs(y - 300) < 2
    s.keys("Next")
    s.settle(1.0)
    page, x, y = s.ask(CENTRE)
    assert page == 1 and abs(x - 400) < 2 and abs(y - 300) < 2
    s.keys("Next", "Next", "Next")   # faster than a flight
    s.settle(2.0)
    page, x, y = s.ask(CENTRE)
    assert page == 4 and abs(x - 400) < 2 and abs(y - 300) < 2
