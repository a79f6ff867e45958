"""saveslice, loadslice, savebin and loadbin through the program: files written by one run and
read by a fresh one, and round trips inside one run."""
import ast
import struct

PRELUDE = """import kr, sv
def show(label, value):
    print('RESULT', label, repr(value))
def cell(slice, id, server='', account=''):
    return kr.cell(server, account, slice, id)
def ids(cells):
    return [tuple(c) for c in cells]
"""


def results(run):
    out = {}
    for line in run.stdout.splitlines():
        # The first result shares its line with the log's "Running startup script... ".
        at = line.find("RESULT ")
        if at >= 0:
            _, label, value = line[at:].split(" ", 2)
            out[label] = ast.literal_eval(value)
    return out


def run_modes(make_app, script, *modes):
    """Runs the same start-up script once per mode, in one application directory."""
    app = make_app(PRELUDE + script + "\nsv.exit()\n")
    runs = []
    for mode in modes:
        run = app.run((mode,))
        assert run.status == 0, run.stderr
        assert "Traceback" not in run.stderr, run.stderr
        runs.append(run)
    return app, runs


KEY_VALUE = """
mode = sv.args()[0]
d = kr.createdimkey('d.files')
if mode == 'save':
    s = kr.createslice('', '', 'kvsaved')
    a = kr.createcell(s, 1, 'first line\\nsecond line')
    b = kr.createcell(s, 2, 'holds ^n as two characters')
    c = kr.createcell(s, 3, 'c')
    r1 = kr.createcell(s, 4, 'ring one')
    r2 = kr.createcell(s, 5, 'ring two')
    kr.createcell(s, 6, 'gone')
    kr.destroycell(('', '', 'kvsaved', 6))
    clone = kr.createcell(s, 8)
    kr.setclonehead(clone, a)
    far = kr.createcell(('', '', 'kvother', 7))
    kr.brek(a, d, b)
    kr.brek(b, d, c)
    kr.brek(c, d, far)
    kr.brek(r1, d, r2)
    kr.brek(r2, d, r1)
    kr.saveslice(s, 'saved.krs')
    m = kr.createslice('', '', 'with-minus')
    kr.createcell(m, 1, 'x')
    kr.saveslice(m, 'minus.krs')
    show('before', [kr.value(cell('kvsaved', i)) for i in (1, 2, 3, 4, 5, 8)])
else:
    h = kr.loadslice('saved.krs')
    show('home', tuple(h))
    show('values', [kr.value(cell('kvsaved', i)) for i in (1, 2, 3, 4, 5, 8)])
    show('gone', (cell('kvsaved', 6) is not None, kr.value(cell('kvsaved', 6))))
    show('rank', ids(kr.rank(cell('kvsaved', 1), d)))
    show('ring', (ids(kr.rank(cell('kvsaved', 4), d)), tuple(kr.next(cell('kvsaved', 5), d))))
    show('far', (tuple(kr.next(cell('kvsaved', 3), d)), kr.value(cell('kvother', 7))))
    show('clone', tuple(kr.clonehead(cell('kvsaved', 8))))
    show('minus', (kr.loadslice('minus.krs'), cell('with-minus', 1)))
    show('missing', kr.loadslice('no such file.krs'))
    undone = 0
    while kr.undo(h) is not None:
        undone += 1
    show('undone', (undone > 0, [tuple(c) for c in kr.cells('', '', 'kvsaved')]))
"""


def test_key_value_file_written_by_one_run_read_by_the_next(make_app):
    app, (save, load) = run_modes(make_app, KEY_VALUE, "save", "load")
    first = results(save)
    text = (app.root / "saved.krs").read_bytes()
    assert text.startswith(b"KEY=")
    assert b"VAL=first line^nsecond line\n" in text
    r = results(load)
    assert r["home"] == ("", "", "kvsaved", 0)
    # Every value as it was, except that "^n" written by a script comes back as a newline.
    assert r["values"] == [v.replace("^n", "\n") for v in first["before"]]
    assert r["values"][1] == "holds \n as two characters"
    assert r["gone"] == (True, "")
    assert r["rank"] == [("", "", "kvsaved", 1), ("", "", "kvsaved", 2), ("", "", "kvsaved", 3), ("", "", "kvother", 7)]
    assert r["ring"] == ([("", "", "kvsaved", 4), ("", "", "kvsaved", 5)], ("", "", "kvsaved", 4))
    assert r["far"] == (("", "", "kvother", 7), "")
    assert r["clone"] == ("", "", "kvsaved", 1)
    # A slice with "-" in its name does not come back.
    assert r["minus"] == (None, None)
    assert r["missing"] is None
    # The load was logged record by record: undoing all of it leaves no live cell there.
    assert r["undone"] == (True, [])


BINARY = """
mode = sv.args()[0]
def structure():
    s1 = kr.createslice('bsrv', 'acc', 's1')
    s2 = kr.createslice('bsrv', 'acc', 's2')
    return s1, s2
if mode in ('save', 'same'):
    s1, s2 = structure()
    d = kr.createcell(s1, 1, 'd.bin')
    p = kr.createcell(s1, 2, 'P\\nmulti')
    r = kr.createcell(s1, 3, 'R')
    q = kr.createcell(s2, 4, 'Q')
    x, y, z = (kr.createcell(s1, i, v) for i, v in ((5, 'X'), (6, 'Y'), (7, 'Z')))
    clone = kr.createcell(s2, 8)
    kr.setclonehead(clone, p)
    kr.createcell(s1, 9, 'gone')
    kr.destroycell(('bsrv', 'acc', 's1', 9))
    kr.brek(p, d, r)
    kr.insert(p, d, q)   # another slice: P's children are Q, then R
    kr.brek(x, d, y)
    kr.brek(y, d, z)
    kr.brek(z, d, x)   # a ring
    show('branching', ids(kr.rank(p, d)))
    cells_before = len(kr.cells())
    kr.savebin('store.bin')
    print('SAVED')
if mode == 'same':
    kr.loadbin('store.bin')
    # Only the destroyed cell comes back to life; nothing else is new.
    show('same', (len(kr.cells()) == cells_before + 1, ids(kr.rank(p, d)), tuple(kr.next(z, d)),
                  kr.value(cell('s1', 9, 'bsrv', 'acc'))))
if mode == 'load':
    print('LOADING')
    kr.loadbin('store.bin')
    c = lambda i: cell('s1' if i not in (4, 8) else 's2', i, 'bsrv', 'acc')
    d = c(1)
    show('servers', ('bsrv',) in kr.servers())
    show('values', [kr.value(c(i)) for i in range(1, 10)])
    show('chain', ids(kr.rank(c(2), d)))
    show('ring', (ids(kr.rank(c(5), d)), kr.next(c(7), d)))
    show('clone', tuple(kr.clonehead(c(8))))
    show('gone', c(9) is not None)
"""


def test_binary_file_written_by_one_run_read_by_the_next(make_app):
    app, (save, load) = run_modes(make_app, BINARY, "save", "load")
    assert "SAVED" in save.stdout
    assert results(save)["branching"] == [("bsrv", "acc", "s1", 2), ("bsrv", "acc", "s2", 4), ("bsrv", "acc", "s1", 3)]
    loaded = load.stdout.split("LOADING", 1)[1]
    totals = [line for line in loaded.splitlines() if line.startswith("Total string length: ")]
    assert len(totals) == 1
    assert int(totals[0].split(": ")[1]) > len("P\nmulti") + 1
    assert "damaged" not in load.stdout
    r = results(load)
    assert r["servers"] is True
    assert r["values"] == ["d.bin", "P\nmulti", "R", "Q", "X", "Y", "Z", "P\nmulti", ""]
    # The branching rank comes back as its pre-order chain; the ring as an open chain.
    assert r["chain"] == [("bsrv", "acc", "s1", 2), ("bsrv", "acc", "s2", 4), ("bsrv", "acc", "s1", 3)]
    assert r["ring"] == ([("bsrv", "acc", "s1", 5), ("bsrv", "acc", "s1", 6), ("bsrv", "acc", "s1", 7)], None)
    assert r["clone"] == ("bsrv", "acc", "s1", 2)
    assert r["gone"] is True


def test_binary_file_read_back_in_the_same_run_creates_nothing_new(make_app):
    _, (same,) = run_modes(make_app, BINARY, "same")
    chain = [("bsrv", "acc", "s1", 2), ("bsrv", "acc", "s2", 4), ("bsrv", "acc", "s1", 3)]
    assert results(same)["same"] == (True, chain, ("bsrv", "acc", "s1", 5), "")


XML = """<?xml version="1.0" encoding="UTF-8"?>
<KRSpace>
  <CELL data="TEXT" id="1">d.xmlfile</CELL>
  <CELL data="TEXT" id="4">a<sp/>b<br/>c</CELL>
  <CELL data="CLONE" id="5">4</CELL>
  <Unknown><CELL data="TEXT" id="9">not read</CELL></Unknown>
  <DIMENSION name="d.xmlfile"><CONN neg="4" pos="6"/></DIMENSION>
</KRSpace>
"""


def test_loadslice_reads_xml_and_refuses_other_files(make_app):
    app = make_app(PRELUDE + """
h = kr.loadslice('cells.xml')
show('home', tuple(h))
show('cells', [(c.id, kr.value(c)) for c in kr.cells('', '', 'cells')])
show('clone', tuple(kr.clonehead(cell('cells', 5))))
show('next', tuple(kr.next(cell('cells', 4), 'd.xmlfile')))
show('other', (kr.loadslice('other.txt'), kr.loadslice('short.krs'), kr.loadslice('scripts')))
sv.exit()
""")
    app.write("cells.xml", XML)
    app.write("other.txt", "not a cell file\n")
    app.write("short.krs", "KEY")
    run = app.run()
    r = results(run)
    assert r["home"] == ("", "", "cells", 0)
    assert sorted(r["cells"]) == [(0, ""), (1, "d.xmlfile"), (4, "a b\nc"), (5, "a b\nc"), (6, "")]
    assert r["clone"] == ("", "", "cells", 4)
    assert r["next"] == ("", "", "cells", 6)
    assert r["other"] == (None, None, None)


def test_damaged_files_keep_what_came_before(make_app):
    def i(*values):
        return b"".join(struct.pack("<i", v) for v in values)

    def s(text):
        return text + b"\0"

    # One server, account and slice, two cells, then a rank naming cell 9 of the two.
    damaged = (i(1) + s(b"dmg") + i(1) + s(b"a") + i(1) + s(b"s") + i(2) + i(1) + s(b"one") + i(2) + s(b"two")
               + i(1, 1, 2, 9, 0, 0, 0))
    app = make_app(PRELUDE + """
kr.loadbin('damaged.bin')
show('cells', [(c.id, kr.value(c)) for c in kr.cells('dmg', 'a', 's')])
h = kr.loadslice('cut.krs')
show('kv', [(c.id, kr.value(c)) for c in kr.cells('', '', 'cut')])
sv.exit()
""")
    app.write("damaged.bin", damaged)
    app.write("cut.krs", "KEY=1|cut\nVAL=whole\nKEY=2|cut\nVAL=cut sh")
    run = app.run()
    assert run.status == 0
    r = results(run)
    assert sorted(r["cells"]) == [(1, "one"), (2, "two")]
    assert sorted(r["kv"]) == [(0, ""), (1, "whole")]
    assert "Total string length: 8\n" in run.stdout
    assert "Cell file 'damaged.bin' is damaged at byte 52: cell number 9 is not among the 2 cells read" in run.stdout
    assert "Cell file 'cut.krs' is damaged at byte 20: the file ends inside a line" in run.stdout
