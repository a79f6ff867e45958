"""Automatic ids end at the largest int: past it no cell is made, and no cell is overwritten."""
from kr_helpers import run_kr, value


def test_no_automatic_id_past_the_largest_int(run_script):
    got, run = run_kr(run_script, """
s = kr.createslice('s', 'a', 'top')
top = kr.createcell(s, 2147483647, 'the last one')
d = kr.createdimkey('d.ids')
show('created', (kr.createcell(s, 'v'), kr.createcell(s, 'w'), kr.createclone(top)))
show('placed', (tuple(kr.append(top, d, 'x', 'y')), tuple(kr.insert(top, d, 'z'))))
show('kept', (kr.value(top), sorted(c.id for c in kr.cells(('s', 'a', 'top')))))
show('explicit', tuple(kr.createcell(s, 7, 'seven')))
""")
    assert value(got, "created") == (None, None, None)
    # Nothing new can be placed: each operation gives the cell it started from.
    assert value(got, "placed") == (("s", "a", "top", 2147483647), ("s", "a", "top", 2147483647))
    assert value(got, "kept") == ("the last one", [0, 2147483647])
    assert value(got, "explicit") == ("s", "a", "top", 7)
    assert run.status == 0
