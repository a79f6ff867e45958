"""The kr module's table, the kr.Cell handle and the script value forms, inside the program."""
from kr_helpers import TABLE, run_kr, value


def test_function_table_order_and_documentation(run_script):
    got, _ = run_kr(run_script, """
show('table', [(n, f.__doc__) for n, f in vars(kr).items() if type(f).__name__ == 'builtin_function_or_method'])
show('cell_type', (kr.Cell.__name__, kr.Cell.__doc__, kr.Cell.__module__))
show('cell_is_lookup', kr.cell is not kr.Cell and callable(kr.cell))
""")
    assert value(got, "table") == TABLE
    assert value(got, "cell_type") == ("Cell", "Cell objects", "kr")
    assert value(got, "cell_is_lookup") is True


def test_handle_printable_form_sequence_attributes(run_script):
    got, _ = run_kr(run_script, """
c = kr.cell('', '', '', 1)
show('repr', repr(c)); show('str', str(c)); show('value', kr.value(c))
show('tuple', tuple(c)); show('len', len(c)); show('neg', c[-1])
try:
    c[4]
except IndexError as e:
    show('index_error', str(e))
show('attrs', (c.id, c.slice, c.account, c.server, c.nosuch, type(c.id).__name__))
h = kr.createcell(kr.createslice('', 'a', 's1'), 7, 'x')
show('printable', str(h))
show('roundtrip', kr.cell(tuple(h)) == h)
show('hash', hash(kr.cell('', 'a', 's1', 7)) == hash(h) and len({h, kr.cell(tuple(h))}) == 1)
try:
    kr.Cell()
    show('construct', 'made')
except TypeError:
    show('construct', 'refused')
try:
    class Sub(kr.Cell): pass
    show('subclass', 'made')
except TypeError:
    show('subclass', 'refused')
show('dict', hasattr(c, '__dict__'))
""")
    assert value(got, "repr") == "('', '', '', 1)"
    assert value(got, "str") == "('', '', '', 1)"
    assert value(got, "value") == "d.clone"
    assert value(got, "tuple") == ("", "", "", 1)
    assert value(got, "len") == 4
    assert value(got, "neg") == 1
    assert value(got, "index_error") == "tuple index out of range"
    assert value(got, "attrs") == (1, "", "", "", None, "int")
    assert value(got, "printable") == "('', 'a', 's1', 7)"
    assert value(got, "roundtrip") is True
    assert value(got, "hash") is True
    assert value(got, "construct") == "refused"
    assert value(got, "subclass") == "refused"
    assert value(got, "dict") is False


def test_comparison_by_slice_then_container_names(run_script):
    got, _ = run_kr(run_script, """
a1 = kr.createcell(('s', 'a', 'x', 1)); a2 = kr.createcell(('s', 'a', 'x', 2))
b = kr.createcell(('s', 'a', 'y', 1)); c = kr.createcell(('s', 'b', 'a', 9)); d = kr.createcell(('t', 'a', 'a', 0))
show('order', [tuple(x) for x in sorted([d, c, b, a2, a1])])
show('ops', (a1 < a2, a2 > a1, a1 == kr.cell('s', 'a', 'x', 1), a1 != a2, a1 <= a1, b >= a2))
show('other', (a1 == 5, a1 != None))
""")
    assert value(got, "order") == [("s", "a", "x", 1), ("s", "a", "x", 2), ("s", "a", "y", 1), ("s", "b", "a", 9), ("t", "a", "a", 0)]
    assert value(got, "ops") == (True, True, True, True, True, True)
    assert value(got, "other") == (False, True)


def test_createslice_home_cells_and_createcell_forms(run_script):
    got, _ = run_kr(run_script, """
h = kr.createslice('s', 'a', 'x')
show('home', tuple(h))
show('servers', kr.servers()); show('accounts', kr.accounts('s'))
show('next_auto', tuple(kr.createcell(h)))
t = kr.createcell(h, 'text')
show('text', (t.id, kr.value(t)))
five = kr.createcell(h, 5, 'five')
show('five', (five.id, kr.value(five)))
show('five_again', (kr.createcell(h, 5, 'again') == five, kr.value(five)))
kr.createcell(h, 5)
show('five_emptied', kr.value(five))
m = kr.createcell(h, -1)
show('minus_one', (m.id, kr.value(m)))
f = kr.createcell(h, 2.9, 'float id')
show('float_id', (f.id, kr.value(f)))
show('address_form', tuple(kr.createcell(('n', 'b', 'c', 3), 'ignored')))
show('address_value', kr.value(kr.cell('n', 'b', 'c', 3)))
show('whole_args', tuple(kr.createcell('n2', 'b', 'c', 4)))
show('none', (kr.createcell(), kr.createcell(None), kr.createcell(('a', 'b')), kr.createcell(5)))
show('slice_tuple', tuple(kr.createcell(('q', 'r', 's'), 'v')))
""")
    assert value(got, "home") == ("s", "a", "x", 0)
    assert ("s",) in value(got, "servers")
    assert value(got, "accounts") == (("s", "a"),)
    assert value(got, "next_auto") == ("s", "a", "x", 1)
    assert value(got, "text") == (2, "text")
    assert value(got, "five") == (5, "five")
    assert value(got, "five_again") == (True, "again")
    assert value(got, "five_emptied") == ""
    assert value(got, "minus_one") == (6, "-1")
    assert value(got, "float_id") == (2, "float id")
    assert value(got, "address_form") == ("n", "b", "c", 3)
    assert value(got, "address_value") == ""
    assert value(got, "whole_args") == ("n2", "b", "c", 4)
    assert value(got, "none") == (None, None, None, None)
    assert value(got, "slice_tuple") == ("q", "r", "s", 1)


def test_listing_makes_home_cells(run_script):
    got, _ = run_kr(run_script, """
kr.createserver('list'); kr.createaccount('list', 'a')
kr.createcell(('list', 'a', 'one', 3)); kr.createcell(('list', 'a', 'two', 4))
before = len(kr.cells('list'))
show('slices', sorted(tuple(s) for s in kr.slices('list')))
show('grown', (before, len(kr.cells('list'))))
show('cells_scopes', (len(kr.cells('list', 'a', 'one')), len(kr.cells('list', 'a', 'one', 'x')), kr.slices('list', 'a', 'b')))
show('server', (kr.server('list'), kr.server('nope'), kr.server(kr.cell('list', 'a', 'one', 3))))
show('account', (kr.account('list', 'a'), kr.account(('list',), 'a'), kr.account(kr.cell('list', 'a', 'one', 3), 'a'), kr.account('list', 'zz')))
show('slice', (tuple(kr.slice('list', 'a', 'one')), tuple(kr.slice(('list', 'a'), 'two')), kr.slice('list', 'a', 'none')))
show('destroy', (kr.destroyslice('list', 'a', 'two'), kr.destroyslice('list', 'a', 'two'), kr.slice('list', 'a', 'two')))
show('destroycell', (kr.destroycell('list', 'a', 'one', 3), kr.destroycell(('list', 'a', 'one', 3)), kr.destroycell(kr.cell('list', 'a', 'one', 0))))
show('destroyserver', (kr.destroyserver('list'), kr.server('list'), kr.cells('list')))
show('revived', (kr.createserver('list'), kr.account('list', 'a')))
""")
    assert value(got, "slices") == [("list", "a", "one", 0), ("list", "a", "two", 0)]
    assert value(got, "grown") == (2, 4)
    assert value(got, "cells_scopes") == (2, 0, ())
    assert value(got, "server") == (("list",), None, None)
    assert value(got, "account") == (("list", "a"), ("list", "a"), ("list", "a"), None)
    assert value(got, "slice") == (("list", "a", "one", 0), ("list", "a", "two", 0), None)
    assert value(got, "destroy") == (True, False, None)
    assert value(got, "destroycell") == (True, False, False)
    assert value(got, "destroyserver") == (True, None, ())
    assert value(got, "revived") == (("list",), None)


def test_signed_dimensions_and_reverse(run_script):
    got, run = run_kr(run_script, """
h = kr.createslice('s', 'a', 'x')
d = kr.createdimkey('d.2')
show('dimkey', (kr.dimkey('d.2'), kr.createdimkey('d.2') == d, tuple(d)))
a = kr.createcell(h, 'a')
c = kr.brek(a, 'd.2', 'b', 'c')
b = kr.next(a, 'd.2')
show('values', [kr.value(x) for x in kr.rank(a, 'd.2')])
show('prev_name', kr.next(b, '-d.2') == a)
show('plus_name', kr.next(b, '+d.2') == c)
r = kr.reverse('d.2')
show('reverse', (r, kr.reverse(r), kr.reverse(d), kr.reverse('-d.2')))
show('prev_signed', kr.next(b, r) == a)
show('plus_tuple', kr.next(b, kr.dimkey('d.2')) == c)
show('by_handle', kr.next(b, d) == c)
show('missing', (kr.next(a, 'd.none'), kr.reverse('-d.none'), kr.reverse(5), kr.reverse()))
show('last', (kr.last(a, 'd.2') == c, kr.last(c, '-d.2') == a, kr.last(kr.createcell(h), 'd.2') is not None, kr.last(a)))
show('dimkeys', ((kr.dimkeys() == [d]), kr.dimkeys(tuple(a)) == [d], kr.dimkeys(a), kr.dimkeys(('s', 'a', 'x', 99))))
""")
    assert value(got, "dimkey") == (("", "", "0.db", 1, "+"), True, ("", "", "0.db", 1))
    assert value(got, "values") == ["a", "b", "c"]
    assert value(got, "prev_name") is True
    assert value(got, "plus_name") is True
    assert value(got, "reverse") == (("", "", "0.db", 1, "-"), ("", "", "0.db", 1, "+"), ("", "", "0.db", 1, "-"), ("", "", "0.db", 1, "+"))
    assert value(got, "prev_signed") is True
    assert value(got, "plus_tuple") is True
    assert value(got, "by_handle") is True
    assert value(got, "missing") == (None, None, None, None)
    assert value(got, "last") == (True, True, True, None)
    assert value(got, "dimkeys") == (True, True, [], [])
    assert "Warning: dimension 'd.none' not found\n" in run.stdout
    assert run.stdout.count("Warning: dimension 'd.none' not found") == 2


def test_remove_needs_a_dimension_cell_and_following_limits(run_script):
    got, run = run_kr(run_script, """
h = kr.createslice('s', 'a', 'x')
d = kr.createdimkey('d.2')
a = kr.createcell(h, 'a')
kr.append(a, d, 'b', 'c', 'e')
b = kr.next(a, d)
kr.remove(b, 'd.2')
show('by_name', [kr.value(x) for x in kr.rank(a, d)])
kr.remove(b, d)
show('by_cell', ([kr.value(x) for x in kr.rank(a, d)], kr.rank(b, d) == [b]))
show('following', ([kr.value(x) for x in kr.following(a, 'd.2')], kr.following(a, 'd.2', 0), len(kr.following(a, 'd.2', 1)), len(kr.following(a, 'd.2', -1))))
show('following_back', [kr.value(x) for x in kr.following(kr.last(a, d), '-d.2')])
show('following_none', (kr.following(a), kr.following(None, d), kr.following(a, 'd.2', 'x') == kr.following(a, d)))
try:
    kr.following(a, 'd.2', -2)
    show('limit', 'accepted')
except SystemError:
    show('limit', 'SystemError')
show('rank_fallbacks', (kr.rank(a), kr.rank(None, d), kr.rank(a, 'd.none')))
""")
    assert value(got, "by_name") == ["a", "b", "c", "e"]
    assert value(got, "by_cell") == (["a", "c", "e"], True)
    assert value(got, "following") == (["c", "e"], [], 1, 2)
    assert value(got, "following_back") == ["c", "a"]
    assert value(got, "following_none") == ([], [], True)
    assert value(got, "limit") == "SystemError"
    assert value(got, "rank_fallbacks") == (None, [], [])


def test_rank_operations_and_clones(run_script):
    got, run = run_kr(run_script, """
h = kr.createslice('s', 'a', 'x')
d = kr.createdimkey('d.2')
a = kr.createcell(h, 'a')
kr.brek(a, d, 'b', 'c')
show('insert', tuple(kr.insert(a, d, 'x', 'y')))
show('after_insert', [kr.value(c) for c in kr.rank(a, d)])
z = kr.createcell(h, 'z')
show('named_value', kr.append(a, d, z) == z)
show('empty_append', kr.value(kr.append(a, d)))
show('brek_nothing', kr.brek(a, d) == a)
show('after_brek', [kr.value(c) for c in kr.rank(a, d)])
show('fallbacks', (kr.brek(a), kr.insert(None, d, 'q'), kr.append(a, 'd.none', 'q'), kr.edit(a, d), kr.this()))
x = kr.createclone(a)
show('clone', (kr.value(x), kr.clonehead(x) == a, [tuple(c) for c in kr.clones(x)] == [tuple(a), tuple(x)]))
kr.setvalue(x, 'through')
show('through', kr.value(a))
other = kr.createslice('s', 'a', 'other')
y = kr.createclone(a, other)
show('clone_slice', (y.slice, kr.value(y)))
kr.setclonehead(x, z)
show('rehead', (kr.value(x), kr.clonehead(x) == z))
show('no_clone', (kr.clones(z)[0] == z, kr.clones(kr.createcell(h)), kr.clonehead(None), kr.createclone(None)))
kr.setvalue(z)
show('setvalue_empty', kr.value(z))
kr.setvalue(z, 42)
show('setvalue_text', kr.value(z))
kr.setvalue(z, 'ab\\x00cd')
show('nul', kr.value(z))
kr.setvalue(z, 'x = 6 * 7\\nprint("EXECUTED", x)')
kr.executecell(z)
kr.setvalue(z, 'raise ValueError("boom")')
show('execute_error', kr.executecell(z))
show('after_error', 'still running')
""", errors_expected=True)
    assert value(got, "insert")[3] == 5
    assert value(got, "after_insert") == ["a", "x", "y", "b", "c"]
    assert value(got, "named_value") is True
    assert value(got, "empty_append") == ""
    assert value(got, "brek_nothing") is True
    assert value(got, "after_brek") == ["a"]
    assert value(got, "fallbacks") == (None, None, None, None, None)
    assert value(got, "clone") == ("a", True, True)
    assert value(got, "through") == "through"
    assert value(got, "clone_slice") == ("other", "through")
    assert value(got, "rehead") == ("z", True)
    assert value(got, "no_clone") == (True, [], None, None)
    assert value(got, "setvalue_empty") == ""
    assert value(got, "setvalue_text") == "42"
    assert value(got, "nul") == "ab"
    assert value(got, "execute_error") is None
    assert value(got, "after_error") == "still running"
    assert "EXECUTED 42" in run.stdout
    assert "ValueError: boom" in run.stderr


def test_undo_redo_descriptions_and_the_slice_log(run_script, tmp_path):
    log_file = tmp_path / "x.slicelog"
    got, _ = run_kr(run_script, f"""
s = kr.createslice('s', 'a', 'x')
h = kr.createcell(s, 'abc')
show('edit', kr.undo(s))
show('create', kr.undo(s))
show('home', kr.undo(s))
show('empty', kr.undo(s))
show('redo', (kr.redo(s), kr.redo(s), kr.redo(s), kr.redo(s)))
d = kr.createdimkey('d.2')
b = kr.brek(h, d, 'b')
show('link', kr.undo(('s', 'a', 'x')))
show('edit_b', kr.undo('s', 'a', 'x')[0])
kr.redo(s); kr.redo(s)
kr.mark(s); kr.mark(s)
show('mark', (kr.undo(s), kr.undo(s)[0]))
show('fallback', (kr.undo(None), kr.undo('s', 'a'), kr.redo(kr.cell('', '', '', 1)) is None, kr.mark(None)))
kr.redo(s); kr.redo(s)
kr.saveslicelog(s, {str(log_file)!r})
""")
    assert value(got, "edit") == ("edit", ("s", "a", "x", 1), 0, "abc")
    assert value(got, "create") == ("create", ("s", "a", "x", 1), 0, "")
    assert value(got, "home") == ("create", ("s", "a", "x", 0), 0, "")
    assert value(got, "empty") is None
    assert [r[0] for r in value(got, "redo")[:3]] == ["create", "create", "edit"]
    assert value(got, "redo")[3] is None
    assert value(got, "edit_b") == "edit"
    assert value(got, "link") == ("link", "abc", ("s", "a", "x", 1), ("s", "a", "x", 2))
    assert value(got, "mark") == (("mark",), "link")
    assert value(got, "fallback") == (None, None, True, None)
    assert log_file.read_text() == "CREATE 0\nCREATE 1\nEDIT 0 (abc)\nCREATE 2\nEDIT 0 (b)\nLINK d.2,1,2\n\n"


def test_slice_log_default_name_is_relative_to_the_working_directory(make_app, tmp_path):
    # The program works in its own directory, wherever it was started from.
    app = make_app("import kr\ns = kr.createslice('s', 'a', 'named')\nkr.saveslicelog(s)\nkr.saveslicelog(5)\n")
    app.run(cwd=tmp_path)
    assert not (tmp_path / "named.slicelog").exists()
    assert (app.root / "named.slicelog").read_text() == "CREATE 0\n"
