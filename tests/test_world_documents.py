"""Documents of the default world: opening text into the document store, display lines, and
editing with undo and redo, run in the real program and checked through qv."""
from world_scripts import run_in_program

OPEN = """
w = world.World()
doc, error = w.library.open_file(sys.argv[0] if False else {path!r})
report([doc.title, error, qv.value(doc.strand) == to_str(open({path!r}, 'rb').read()).replace('\\0', ''),
        [tuple(c) for c in qv.chunks(doc.scroll)], doc.strand, doc.text == to_bytes(qv.value(doc.strand))])
"""


def test_opening_a_file_appends_it_to_a_permascroll_shown_by_a_strand(make_app, tmp_path):
    path = tmp_path / "notes.txt"
    text = "first line\nsecond line, rather longer\n" * 50
    path.write_text(text)
    reports, _ = run_in_program(make_app, OPEN.format(path=str(path)))
    title, error, same, chunks, strand, mirror = reports[0]
    assert title == "notes.txt" and error is None and same and mirror
    assert chunks == [["quenvale", "local", strand[2], 0, len(text)]]
    assert strand[:2] == ["quenvale", "local"] and strand[3] == 0


def test_nul_bytes_are_reported_and_the_rest_kept(make_app, tmp_path):
    path = tmp_path / "odd.bin"
    path.write_bytes(b"abc\0def\0\0ghi")
    reports, _ = run_in_program(make_app, OPEN.format(path=str(path)))
    title, error, same, chunks, strand, mirror = reports[0]
    assert "NUL" in error and same and mirror
    assert [c[4] for c in chunks] == [3, 3, 3]


def test_a_missing_file_is_an_error_not_a_document(make_app, tmp_path):
    reports, _ = run_in_program(make_app, f"""
w = world.World()
doc, error = w.library.open_file({str(tmp_path / 'absent.txt')!r})
report([doc is None, error, len(w.library.documents)])
""")
    assert reports[0][0] is True and "cannot open" in reports[0][1] and reports[0][2] == 0


WRAP = """
from world.lines import Lines, COLUMNS
text = {text!r}.encode()
lines = Lines(text)
spans = [text[s:(lines.starts[i + 1] if i + 1 < len(lines.starts) else len(text))] for i, s in enumerate(lines.starts)]
report([s.decode() for s in spans])
"""


def test_display_lines_wrap_after_a_blank_or_at_the_column_limit(make_app):
    cases = [
        ("short\nlines\n", ["short\n", "lines\n", ""]),
        ("", [""]),
        ("no newline", ["no newline"]),
        ("a" * 64 + "\n", ["a" * 64 + "\n", ""]),
        ("a" * 65, ["a" * 64, "a"]),
        ("word " * 14 + "end", ["word " * 12, "word word end"]),
        ("x" * 63 + " y", ["x" * 63 + " ", "y"]),
    ]
    body = "\n".join(WRAP.format(text=t) for t, _ in cases)
    reports, _ = run_in_program(make_app, body)
    for (text, expected), got in zip(cases, reports):
        assert got == expected, text


EDIT = """
w = world.World()
doc = w.library.new_document("t", b"hello world")
w.current = doc
ed = w.editor
def state():
    return [to_str(doc.text), qv.value(doc.strand), doc.caret]
"""


def test_typing_removing_undo_and_redo_to_the_last_mark(make_app):
    reports, _ = run_in_program(make_app, EDIT + """
doc.caret = 5
w.type(b",")
w.type(b" ")
w.type(b"d")
w.type(b"e")
w.type(b"a")
w.type(b"r")
report(state())
w.undo()
report(state())
w.undo()
report(state())
w.undo()
report(state())
w.undo(True)
report(state())
w.undo(True)
report(state())
doc.caret = len(doc.text)
ed.backspace(doc); ed.backspace(doc)
report(state())
w.undo()
report(state())
""")
    assert reports[0][:2] == ["hello, dear world"] * 2
    assert reports[1][:2] == ["hello,  world"] * 2   # the word begun after the blank
    assert reports[2][:2] == ["hello world"] * 2     # ", " is the group before it
    assert reports[3][:2] == ["hello world"] * 2     # nothing before the document was opened
    assert reports[4][:2] == ["hello,  world"] * 2
    assert reports[5][:2] == ["hello, dear world"] * 2
    assert reports[6][:2] == ["hello, dear wor"] * 2
    assert reports[7][:2] == ["hello, dear world"] * 2


def test_an_edit_after_undo_keeps_the_undone_text_away_and_undo_can_bring_it_back(make_app):
    reports, _ = run_in_program(make_app, EDIT + """
doc.caret = 11
w.type(b" again")
w.undo()
report(state())
doc.caret = 0
w.type(b"X")
report(state())
w.undo()
report(state())
w.undo()
report(state())
""")
    assert reports[0][:2] == ["hello world"] * 2
    assert reports[1][:2] == ["Xhello world"] * 2
    assert reports[2][:2] == ["hello world"] * 2
    assert reports[3][:2] == ["hello world again"] * 2


def test_copy_and_paste_within_the_world_shows_the_same_piece(make_app):
    reports, _ = run_in_program(make_app, EDIT + """
other = w.library.new_document("u", b"<>")
w.current = doc
w.anchor, doc.caret = 0, 5
w.copy()
report(sv.clipboard())
w.current = other
w.anchor = None
other.caret = 1
w.paste()
w.relink()
report([to_str(other.text), qv.value(other.strand)])
chunk = qv.chunks(other.strand + (1, 5))[0]
report(len(qv.strandchunks(chunk)))
report(sorted(k for _, _, k in w.links.spans[doc.name]))
sv.setclipboard("plain")
w.paste()
report(to_str(other.text))
""")
    assert reports[0] == "hello"
    assert reports[1] == ["<hello>", "<hello>"]
    assert reports[2] == 2            # the piece is shown by both strands
    assert reports[3] == ["shared"]
    assert reports[4] == "<helloplain>"


def test_links_are_clinks_between_the_marked_stretches(make_app):
    reports, _ = run_in_program(make_app, EDIT + """
other = w.library.new_document("u", b"greetings to all")
w.current = doc
w.anchor, doc.caret = 0, 5
w.mark()
w.current = other
w.anchor, other.caret = 0, 9
w.mark()
w.link("greeting")
clinks = qv.clinks(doc.edl)
report([len(clinks), qv.type(clinks[0])])
report([qv.value(r) for r in qv.fromranges(clinks[0], "greeting")])
report([qv.value(r) for r in qv.toranges(clinks[0], "greeting")])
band = w.links.bands[0]
report([[d.title, s, e] for d, s, e in band.froms + band.tos])
w.current = doc
w.undo()
report(len(qv.clinks(doc.edl)))
""")
    assert reports[0] == [1, "greeting"]
    assert reports[1] == ["hello"] and reports[2] == ["greetings"]
    assert reports[3] == [["t", 0, 5], ["u", 0, 9]]
    assert reports[4] == 0


def test_a_relative_file_name_is_taken_from_the_directory_the_program_was_started_in(make_app, tmp_path):
    # The program runs in its own directory; the shell's PWD says where it was started.
    where = tmp_path / "elsewhere"
    where.mkdir()
    (where / "rel.txt").write_text("relative\n")
    reports, _ = run_in_program(make_app, """
w = world.open_world()
report([(d.title, d.source, to_str(d.text)) for d in w.library.documents if d.source])
""", args=["rel.txt"], env={"PWD": str(where)})
    assert reports[0] == [["rel.txt", str(where / "rel.txt"), "relative\n"]]


def test_commands_make_find_and_reject(make_app):
    reports, _ = run_in_program(make_app, EDIT + """
w.command("new Draft")
report([w.current.title, to_str(w.current.text), len(w.library.documents)])
w.type(b"hello again")
w.command("find hello")
report([w.current.title, w.current.caret, w.message])
w.command("find hello")
report([w.current.title, w.current.caret])
w.command("find nowhere-to-be-seen")
report(w.message)
w.command("frobnicate")
report(w.message.startswith("commands: open FILE"))
""")
    assert reports[0] == ["Draft", "", 2]
    assert reports[1][:2] == ["t", 0] and "found in t" in reports[1][2]   # the search goes round to the first
    assert reports[2] == ["Draft", 0]
    assert reports[3] == "not found: nowhere-to-be-seen"
    assert reports[4] is True
