"""Container addresses given as the names themselves or as one tuple of them mean the same."""
from kr_helpers import run_kr, value

# Every kr function that takes a container address, with the names it is given, in an order in
# which each call finds what the calls before it made.
CALLS = [
    ("createserver", ("P",)),
    ("createaccount", ("P", "a")),
    ("createslice", ("P", "a", "s")),
    ("createcell", ("P", "a", "s", 5)),
    ("server", ("P",)),
    ("account", ("P", "a")),
    ("slice", ("P", "a", "s")),
    ("cell", ("P", "a", "s", 5)),
    ("accounts", ("P",)),
    ("slices", ("P",)),
    ("slices", ("P", "a")),
    ("cells", ("P",)),
    ("cells", ("P", "a")),
    ("cells", ("P", "a", "s")),
    ("dimkeys", ("P", "a", "s", 5)),
    ("destroycell", ("P", "a", "s", 5)),
    ("destroyslice", ("P", "a", "s")),
    ("destroyaccount", ("P", "a")),
    ("destroyserver", ("P",)),
]


def test_names_and_one_tuple_give_the_same_results(run_script):
    got, run = run_kr(run_script, f"""
def plain(x):
    if isinstance(x, kr.Cell):
        return ('cell',) + tuple(x)
    if isinstance(x, (tuple, list)):
        return tuple(plain(i) for i in x)
    return x
for form in ('names', 'tuple'):
    out = []
    for name, names in {CALLS!r}:
        names = tuple(form if n == 'P' else n for n in names)
        result = getattr(kr, name)(*names) if form == 'names' else getattr(kr, name)(names)
        out.append((name, repr(plain(result)).replace(repr(form), "'P'")))
    show(form, out)
""")
    names, one_tuple = value(got, "names"), value(got, "tuple")
    assert [n for n, _ in names] == [n for n, _ in CALLS]
    for (name, by_names), (_, by_tuple) in zip(names, one_tuple):
        assert by_tuple == by_names, name
    # The names form itself works: nothing above is a fallback.
    results = dict(names)
    assert results["createserver"] == "('P',)"
    assert results["createaccount"] == "('P', 'a')"
    assert results["createslice"] == "('cell', 'P', 'a', 's', 0)"
    assert results["createcell"] == "('cell', 'P', 'a', 's', 5)"
    assert results["server"] == "('P',)"
    assert results["cell"] == "('cell', 'P', 'a', 's', 5)"
    assert results["destroyserver"] == "True"
    assert run.status == 0
