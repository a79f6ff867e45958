"""Saving the default world with the system's writers and opening it again through the reader
of those files; damaged files are reported and the rest opens; a failed save keeps the last."""
import os

from world_scripts import run_in_program

DAMAGED = [
    ("STRAND x\n\n", "an id must be a number"),
    ("STRAND 0\n(s,a,p,0)\n\n", "five fields"),
    ("STRAND 0\n(s,a,p,0,5)\n", "not ended by an empty line"),
    ("STRAND 0\n(s,a,p,0,5)", "middle of a line"),
    ("STRAND 0\n(s,a,p,zero,5)\n\n", "must be numbers"),
    ("STRAND 0\n(s,a,p,-1,5)\n\n", "out of range"),
    ("CLINK 0\nfrom (s,a,p,0,1)\n\n", "type line"),
    ("CLINK 0\ntype x\nto (s,a,p,0,1)\nfrom (s,a,p,0,1)\n\n", "from ranges after to ranges"),
    ("\0\0\0\0\n", "expected STRAND or CLINK"),
    ("STRAND 0\n\nSTRAND 1\n(s,a,p,0,5)\nnonsense\n\n", "line 5"),
]


def test_the_reader_rejects_damaged_edl_files_naming_the_fault(make_app):
    body = "from world import files\n"
    for text, _ in DAMAGED:
        body += f"""
try:
    files.read_edl({text!r}.encode(), "x.edl")
    report("accepted")
except files.DamagedFile as e:
    report(str(e))
"""
    reports, _ = run_in_program(make_app, body)
    for (text, phrase), got in zip(DAMAGED, reports):
        assert phrase in got and got.startswith("x.edl"), (text, got)


def test_a_saved_edl_reads_back_into_the_same_strands_and_clinks(make_app, tmp_path):
    path = str(tmp_path / "e.edl")
    reports, _ = run_in_program(make_app, f"""
from world import files
p = qv.createpermascroll(("s", "a", "p")); q = qv.createpermascroll(("s", "a", "q"))
s = qv.createstrand(("s", "a", "e"))
qv.insert(s, 0, qv.append(p, "hello world")); qv.insert(s, 5, qv.append(q, " there"))
k = qv.createclink(("s", "a", "e"), "greets")
qv.addfrom(k, s + (0, 5)); qv.addto(k, s + (6, 5))
u = qv.createclink(("s", "a", "e"))
qv.addto(u, ("s", "a", "q", 0, 3))
qv.saveedl(("s", "a", "e"), {path!r})
strands, clinks = files.read_edl(open({path!r}, "rb").read())
files.check_ranges(strands, clinks, {{("s", "a", "p"): 11, ("s", "a", "q"): 6}})
files.rebuild_edl(("s", "a", "f"), strands, clinks)
f = ("s", "a", "f")
report([qv.value(("s", "a", "f", 0)), qv.ranges(("s", "a", "f", 0)) == qv.ranges(s)])
report([[qv.type(c), list(map(list, qv.fromranges(c, qv.type(c)))), list(map(list, qv.toranges(c, qv.type(c))))]
        for c in qv.clinks(f)])
try:
    files.check_ranges(strands, clinks, {{("s", "a", "p"): 4, ("s", "a", "q"): 6}}, "e.edl")
except files.DamagedFile as e:
    report(str(e))
""")
    assert reports[0] == ["hello there world", True]
    assert reports[1] == [["greets", [["s", "a", "p", 0, 5]], [["s", "a", "q", 1, 5]]],
                          ["", [], [["s", "a", "q", 0, 3]]]]
    assert "reaches past the end of permascroll p" in reports[2]


FIRST_RUN = """
w = world.open_world()
doc = [d for d in w.library.documents if d.title == "notes.txt"][0]
w.current = doc
doc.caret = len(doc.text)
for ch in "typed here ":
    w.type(ch.encode())
w.type(b"and more")
w.shape()
report([to_str(doc.text), doc.page, len(w.library.documents)])
w.quit()
"""

SECOND_RUN = """
w = world.open_world()
report([[d.title, to_str(d.text), d.caret, d.shapes] for d in w.library.documents])
report(w.current.title if w.current else None)
report(len(w.links.bands))
"""


def saves(data):
    base = data / "quenvale"
    current = (base / "current").read_text().split("\n")[0]
    return base, base / current


def test_typed_text_survives_quitting_and_the_saved_files_are_the_systems_formats(make_app, tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_text("Some notes.\n")
    env = {"XDG_DATA_HOME": str(tmp_path / "data")}
    first, run = run_in_program(make_app, FIRST_RUN, args=[str(notes)], env=env)
    assert first[0][0] == "Some notes.\ntyped here and more"
    assert "saved to" in run.stdout
    base, save = saves(tmp_path / "data")
    names = sorted(os.listdir(save))
    assert "layout.krs" in names
    docs = [n[:-4] for n in names if n.endswith(".edl")]
    assert len(docs) == first[0][2] == 5   # four welcome documents and the file
    for name in docs:
        edl = (save / (name + ".edl")).read_text()
        assert edl.startswith("STRAND 0\n(quenvale,local,") and edl.endswith("\n\n")
    assert (save / "layout.krs").read_text().startswith("KEY=")
    # The file's own permascroll holds its text and then what was typed, in typing order.
    texts = [(save / (n + ".txt")).read_bytes() for n in docs]
    assert b"Some notes.\ntyped here and more" in texts
    second, run = run_in_program(make_app, SECOND_RUN, env=env)
    titles = {t: (text, caret, shapes) for t, text, caret, shapes in second[0]}
    assert titles["notes.txt"][0] == "Some notes.\ntyped here and more"
    assert titles["notes.txt"][1] == len("Some notes.\ntyped here and more")
    assert titles["notes.txt"][2] == {"0": "spheroid"}
    assert set(titles) == {"Welcome", "Ideas", "Keys", "Notes", "notes.txt"}
    assert second[1] == "notes.txt"
    assert second[2] == 3   # the welcome world's links came back too
    assert "cannot" not in run.stdout


def test_a_damaged_saved_file_is_reported_the_others_open_and_it_is_kept(make_app, tmp_path):
    env = {"XDG_DATA_HOME": str(tmp_path / "data")}
    run_in_program(make_app, "w = world.open_world()\nw.quit()", env=env)
    base, save = saves(tmp_path / "data")
    (save / "ideas.edl").write_bytes(b"STRAND 0\n(quenvale,local,ideas,0,\n")
    (save / "notes.txt").write_bytes(b"Notes\n===\n\nsomething else entirely\n")
    second, run = run_in_program(make_app, SECOND_RUN + "w.quit()", env=env)
    titles = [t for t, *_ in second[0]]
    assert titles == ["Welcome", "Keys"]
    assert "the saved document Ideas cannot be opened: its EDL file is damaged" in run.stdout
    assert "the saved document Notes cannot be opened: its text file notes.txt is damaged" in run.stdout
    # The damaged files go on into the next save untouched, so nothing is thrown away.
    base, newer = saves(tmp_path / "data")
    assert newer != save
    assert (newer / "ideas.edl").read_bytes() == b"STRAND 0\n(quenvale,local,ideas,0,\n"
    third, run = run_in_program(make_app, SECOND_RUN, env=env)
    assert "the saved document Ideas cannot be opened" in run.stdout


def test_a_save_that_fails_part_way_keeps_the_previous_save(make_app, tmp_path):
    env = {"XDG_DATA_HOME": str(tmp_path / "data")}
    run_in_program(make_app, "w = world.open_world()\nw.save()", env=env)
    base, save = saves(tmp_path / "data")
    before = {n: (save / n).read_bytes() for n in os.listdir(save)}
    kept = sorted(n for n in os.listdir(base) if n.startswith("save-"))
    reports, run = run_in_program(make_app, """
w = world.open_world()
import world.save
real = world.save.qv.savepermascroll
def broken(scroll, name):
    real(scroll, name)
    if scroll[2] == "keys":
        open(name, "r+b").truncate(10)   # the disk filled up while writing
class Broken:
    def __getattr__(self, name):
        return broken if name == "savepermascroll" else getattr(qv, name)
world.save.qv = Broken()
doc = w.current
doc.caret = 0
w.type(b"unsaved ")
report(w.save())
report(w.message)
""", env=env)
    assert reports[0] is False
    assert "NOT SAVED" in reports[1] and "Keys" in reports[1]
    base, still = saves(tmp_path / "data")
    assert still == save
    assert {n: (save / n).read_bytes() for n in os.listdir(save)} == before
    assert sorted(n for n in os.listdir(base) if n.startswith("save-")) == kept   # the failed ones are gone
    assert "not saved" in run.stdout


def test_unsaved_changes_are_saved_on_a_timer(make_app, tmp_path):
    env = {"XDG_DATA_HOME": str(tmp_path / "data")}
    reports, run = run_in_program(make_app, """
w = world.open_world()
world.SAVE_EVERY = 300
w.type(b"x")
start = sv.time()
def tick():
    world.on_refresh()
    if sv.time() - start > 1500:
        print("TICKED")
        sv.exit()
sv.setrefreshscript(sv.compile("tick()"))
""", env=env, stay=True)
    assert "saved to" in run.stdout.split("TICKED")[0]


def test_a_failing_timed_save_is_tried_again_on_the_timer_not_every_frame(make_app, tmp_path):
    blocked = tmp_path / "not-a-directory"
    blocked.write_text("a file where the data directory should be")
    reports, run = run_in_program(make_app, """
w = world.open_world()
world.SAVE_EVERY = 300
w.type(b"x")
start = sv.time()
def tick():
    world.on_refresh()
    if sv.time() - start > 1500:
        print("TICKED")
        w.saved_on_quit = True
        sv.exit()
sv.setrefreshscript(sv.compile("tick()"))
""", env={"XDG_DATA_HOME": str(blocked)}, stay=True)
    tries = run.stdout.split("TICKED")[0].count("not saved")
    assert 2 <= tries <= 6, run.stdout
    assert "the previous save is kept" in run.stdout
