"""Every kr function with every kind of wrong argument returns its fallback and never raises."""
from kr_helpers import TABLE, run_kr, value

BAD = [
    "()", "(None,)", "(5,)", "(2**100,)", "(-2**100, 3.5)", "(1.5, 'x')", "([1, 2, 3],)", "(((1, 2), (3,)),)",
    "(IntSub(1), StrSub('d.2'), TupleSub(('', '', '', 1)))", "(b'x', b'y', b'z', b'w')", "('a\\x00b', 'c\\x00', '', '')",
    "(dead,)", "(dead, dead, dead)", "(dead, 'd.2', 'v')", "(('', '', '', 1), 'd.none', None)", "(('', '', '', 2**40),)",
    "((None, None, None, None, None),)", "(('', '', ''), 1, 2, 3, 4, 5, 6, 7, 8)", "({}, set())", "(object(), object())",
    "('\\udcff', '\\udcff', '\\udcff', 1)", "(float('nan'), float('inf'))",
]


def test_no_function_raises_for_bad_arguments(run_script):
    names = [n for n, _ in TABLE if n not in ("executecell",)]
    got, run = run_kr(run_script, f"""
dead = kr.createcell(kr.createslice('bad', 'a', 'x'), 'gone')
kr.destroycell(tuple(dead))
failures = []
for name in {names!r}:
    for args in [{", ".join(BAD)}]:
        try:
            getattr(kr, name)(*args)
        except BaseException as e:
            failures.append((name, repr(args), repr(e)))
show('failures', failures)
show('dead', (kr.next(dead, 'd.2'), tuple(dead), dead.id))
""")
    assert value(got, "failures") == []
    assert value(got, "dead") == (None, ("bad", "a", "x", 1), 1)
    assert run.status == 0


def test_documented_fallbacks(run_script):
    got, _ = run_kr(run_script, """
show('lists', (kr.accounts(1), kr.accounts('a', 'b'), kr.slices('a', 'b', 'c'), kr.cells('a', 'b', 'c', 'd'), kr.cells(5)))
show('lookups', (kr.server(), kr.account('x'), kr.slice('x', 'y'), kr.cell(), kr.cell('', '', '', 99), kr.cell(5)))
show('creates', (kr.createserver(5), kr.createaccount('x'), kr.createslice('x', 'y'), kr.createdimkey(StrSub('d.x'))))
show('destroys', (kr.destroyserver(), kr.destroyaccount('x'), kr.destroyslice(1, 2, 3), kr.destroycell(None)))
show('values', (kr.value(), kr.value(5), kr.clonehead(None), kr.clones(None), kr.setclonehead(None, None), kr.setvalue()))
show('ranks', (kr.next(), kr.last(None, None), kr.following(), kr.rank(None), kr.brek(None, None), kr.remove(None, None)))
show('dims', (kr.dimkeys(None), kr.dimkey(None), kr.dimkey('d.nothing'), kr.reverse(None)))
show('log', (kr.undo(), kr.redo(5), kr.mark(), kr.saveslicelog(), kr.saveslice(), kr.loadslice(None), kr.savebin(None), kr.loadbin(None)))
""")
    assert value(got, "lists") == ((), (), (), (), ())
    assert value(got, "lookups") == (None, None, None, None, None, None)
    assert value(got, "creates") == (None, None, None, None)
    assert value(got, "destroys") == (False, False, False, False)
    assert value(got, "values") == ("", "", None, [], None, None)
    assert value(got, "ranks") == (None, None, [], None, None, None)
    assert value(got, "dims") == ([], None, None, None)
    assert value(got, "log") == (None, None, None, None, None, None, None, None)


# A failed allocation at any point of a call gives the fallback and leaves no error pending: a
# function that returned a value with an error still set would fail with SystemError.
def test_running_out_of_memory_leaves_no_error_pending(run_script):
    got, run = run_kr(run_script, """
import _testcapi
for s in ('m1', 'm2', 'm3'):
    kr.createcell(kr.createslice(s, 'a', 'x'), 'v')
h = kr.createcell(kr.createslice('m1', 'a', 'x'), 'w')
d = kr.createdimkey('d.mem')
kr.append(h, d, 'p', 'q', 'r')
calls = [('servers', ()), ('accounts', ()), ('slices', ()), ('cells', ()), ('rank', (h, d)),
         ('following', (h, d)), ('clones', (h,)), ('dimkeys', ()), ('dimkeys', (h,)),
         ('undo', (h,)), ('redo', (h,)), ('reverse', ('d.mem',)), ('value', (h,))]
pending = []
completed = 0
for name, args in calls:
    for failing in range(40):
        _testcapi.set_nomemory(failing, failing + 1)
        try:
            getattr(kr, name)(*args)
            completed += 1
        except MemoryError:
            pass  # the interpreter's own allocation around the call
        except SystemError as e:
            pending.append((name, failing, str(e)))
        finally:
            _testcapi.remove_mem_hooks()
show('pending', pending)
show('completed', completed > 0)
""")
    assert value(got, "pending") == []
    assert value(got, "completed") is True
    assert run.status == 0
