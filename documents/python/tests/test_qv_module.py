"""The qv module inside the program: its table, handle forms, fallbacks and bad arguments."""
from quenvale_fixtures import display, make_app, run_script  # noqa: F401

TABLE = [
    ("servers", "Get a list of servers"),
    ("accounts", "Get a list of known accounts for a server, or globally"),
    ("permascrolls", "get a list of known permascrolls for an account, server, or globally"),
    ("edls", "Get a list of known edls for an account, server, or globally"),
    ("strands", "Get a list of known strands for an edl, account, server, or globally"),
    ("clinks", "Get a list of known clinks for an edl, account, server, or globally"),
    ("server", "Get a server"), ("account", "Get an account"), ("permascroll", "Get a permascroll"),
    ("edl", "Get an edl"), ("strand", "Get a strand"), ("clink", "Get a clink"), ("chunk", "Get a chunk"),
    ("createserver", "Create a server"), ("createaccount", "Create an account"),
    ("createpermascroll", "Create a permascroll"), ("createedl", "Create an EDL"),
    ("createstrand", "Create a strand for an EDL"), ("createclink", "Create a clink for an EDL"),
    ("destroyserver", "Destroy a server"), ("destroyaccount", "Destroy an account"),
    ("destroypermascroll", "Destroy a permascroll"), ("destroyedl", "Destroy an edl"),
    ("destroystrand", "Destroy a strand"), ("destroyclink", "Destroy a clink"),
    ("ranges", "Get a list of ranges in a strand, permascroll, strand range or permascroll range"),
    ("chunks", "Get a list of chunks in a strand, permascroll, strand range or permascroll range"),
    ("value", "Get a text value for a chunk, strand, permascroll, strand range or permascroll range"),
    ("strandchunks", "Get a list of strand chunks in a strand, strand range, or for a chunk"),
    ("insert", "Insert chunks from chunk, strand, permascroll, strand range or permascroll range into a strand"),
    ("remove", "Remove chunks from a strand"),
    ("append", "Append a chunk of text to a permascroll"),
    ("fromclinks", "Get a list of from clinks for a chunk"),
    ("toclinks", "Get a list of to clinks for a chunk"),
    ("type", "Get the type of a clink"), ("settype", "Set a clink's type"),
    ("fromchunks", "Get a list of all 'from' chunks for a clink, or those limited to a 'type'"),
    ("tochunks", "Get a list of all 'to' chunks for a clink, or those limited to a 'type'"),
    ("fromranges", "Get a list of all 'from' ranges for a clink, or those limited to a 'type'"),
    ("toranges", "Get a list of all 'to' ranges for a clink, or those limited to a 'type'"),
    ("addfrom", "Add a chunk to a clink's 'from' chunks"),
    ("addto", "Add a chunk to a clink's 'to' chunks"),
    ("removefrom", "Remove a chunk from a clink's 'from' chunks"),
    ("removeto", "Remove a chunk from a clink's 'to' chunks"),
    ("undo", "Undo action from EDL change log"), ("redo", "Redo action from EDL change log"),
    ("mark", "Add an undo/redo point to the EDL log"),
    ("saveedl", "Save an edl to file"), ("savepermascroll", "Save a permascroll to file"),
    ("saveedllog", "Save an edl log to file"),
]


def results(run_script, body):
    """Runs `body` with show(label, value) defined; gives {label: repr(value)}."""
    run = run_script("import qv, sv\n"
                     "def show(label, value): print('RESULT', label, repr(value))\n"
                     + body + "\nsv.exit()\n")
    assert run.status == 0, run.stderr + run.stdout
    got = {}
    for line in run.stdout.splitlines():
        if "RESULT " in line:
            _, label, value = line[line.index("RESULT "):].split(" ", 2)
            got[label] = value
    return got


def test_table_order_and_documentation(run_script):
    got = results(run_script, "show('table', [(n, f.__doc__) for n, f in vars(qv).items()"
                              " if callable(f) and not n.startswith('_')])")
    assert eval(got["table"]) == TABLE


def test_handle_forms(run_script):
    got = results(run_script, """
show('first', qv.createstrand(('s', 'a', 'e')))
show('second', qv.createstrand(('s', 'a', 'e')))
show('spread_edl', qv.createstrand('s', 'a', 'e'))
show('spread_strand', qv.strand('s', 'a', 'e', 1))
show('tuple_strand', qv.strand(('s', 'a', 'e', 1)))
show('float_id', qv.strand(('s', 'a', 'e', 1.9)))
show('bool_id', qv.strand(('s', 'a', 'e', True)))
show('minus_one', qv.strand(('s', 'a', 'e'), -1))
show('edl_and_id', qv.strand(('s', 'a', 'e'), 0))
show('list_handle', qv.strand(['s', 'a', 'e', 0]))
class T(tuple): pass
show('derived_tuple', qv.strand(T(('s', 'a', 'e', 0))))
show('empty_server', qv.createserver(5))
show('no_args', qv.createserver())
show('accounts_list', qv.accounts(['s']))
show('accounts_tuple', qv.accounts(('s',)))
show('accounts_spread', qv.accounts('s'))
show('accounts_all', qv.accounts())
show('wrong_kind_stops', qv.edl(('s', 5, 'e')))
show('extra_ignored', qv.edl(('s', 'a', 'e', 0, 1, 2)))
show('account_by_name', qv.account(('s',), 'a'))
show('account_name_not_str', qv.account(('s',), 5))
show('strands', qv.strands(('s', 'a')))
show('destroyed', qv.destroystrand(('s', 'a', 'e', 0)))
show('again', qv.destroystrand(('s', 'a', 'e', 0)))
show('after', qv.strands())
show('next_id', qv.createstrand(('s', 'a', 'e'), 'x'))
""")
    assert got["first"] == "('s', 'a', 'e', 0)"
    assert got["second"] == "('s', 'a', 'e', 1)"
    assert got["spread_edl"] == "None"
    assert got["spread_strand"] == got["tuple_strand"] == got["float_id"] == got["bool_id"] == "('s', 'a', 'e', 1)"
    assert got["minus_one"] == "None"
    assert got["edl_and_id"] == "('s', 'a', 'e', 0)"
    assert got["list_handle"] == got["derived_tuple"] == "None"
    assert got["empty_server"] == "('',)"
    assert got["no_args"] == "None"
    assert got["accounts_list"] == "()"
    assert got["accounts_tuple"] == got["accounts_spread"] == "(('s', 'a'),)"
    assert got["accounts_all"] == "(('s', 'a'),)"
    assert got["wrong_kind_stops"] == "None"
    assert got["extra_ignored"] == "('s', 'a', 'e')"
    assert got["account_by_name"] == "('s', 'a')"
    assert got["account_name_not_str"] == "None"
    assert got["strands"] == "(('s', 'a', 'e', 0), ('s', 'a', 'e', 1))"
    assert (got["destroyed"], got["again"]) == ("True", "False")
    assert got["after"] == "(('s', 'a', 'e', 1),)"
    assert got["next_id"] == "('s', 'a', 'e', 2)"


def test_createclink_forms(run_script):
    got = results(run_script, """
e = ('s', 'a', 'e')
k = qv.createclink(e, 'link'); show('typed', (k, qv.type(k)))
k = qv.createclink(e, 4, 'link'); show('with_id', (k, qv.type(k)))
k = qv.createclink(e, -1); show('minus_one', (k, qv.type(k)))
k = qv.createclink(e, 2.5); show('float_type', (k, qv.type(k)))
k = qv.createclink(('s', 'a', 'e', 9)); show('full', (k, qv.type(k)))
qv.settype(k, 'x'); qv.destroyclink(k)
show('destroyed_type', qv.type(k))
show('listed', qv.clinks(e))
show('undo', qv.undo(e))
""")
    assert got["typed"] == "(('s', 'a', 'e', 0), 'link')"
    assert got["with_id"] == "(('s', 'a', 'e', 4), 'link')"
    assert got["minus_one"] == "(('s', 'a', 'e', 5), '-1')"
    assert got["float_type"] == "(('s', 'a', 'e', 6), '2.5')"
    assert got["full"] == "(('s', 'a', 'e', 9), '')"
    assert got["destroyed_type"] == "''"
    assert "9)" not in got["listed"] and "('s', 'a', 'e', 6)" in got["listed"]
    assert got["undo"] == "('clink-destroy', 9)"


def test_append_text_and_byte_offsets(run_script):
    got = results(run_script, """
p = qv.createpermascroll(('s', 'a', 'p'))
show('empty', qv.append(p, ''))
show('number', qv.append(p, 12))
show('nul', qv.append(p, 'ab\\x00cd'))
show('utf8', qv.append(p, 'ü'))
show('surrogate', qv.append(p, '\\udcff'))
show('missing', qv.append(('s', 'a', 'nope'), 'x'))
show('value', qv.value(p))
show('chunks', qv.chunks(p))
""")
    assert got["empty"] == "None"
    assert got["number"] == "('s', 'a', 'p', 0, 2)"
    assert got["nul"] == "('s', 'a', 'p', 2, 2)"
    assert got["utf8"] == "('s', 'a', 'p', 4, 2)"
    assert got["surrogate"] == "('s', 'a', 'p', 6, 1)"
    assert got["missing"] == "None"
    assert got["value"] == repr("12abü\udcff")


def test_stale_chunk_handles_and_splits(run_script):
    got = results(run_script, """
p = qv.createpermascroll(('s', 'a', 'p'))
c = qv.append(p, 'abcdef')
s = qv.createstrand(('s', 'a', 'e'))
qv.insert(s, 0, c)
k = qv.createclink(('s', 'a', 'e'))
qv.addfrom(k, c)
q = qv.createpermascroll(('s', 'a', 'q'))
qv.insert(s, 2, qv.append(q, 'XY'))
show('value', qv.value(s))
show('chunk', qv.chunk(c))
show('chunk_spread', qv.chunk(*c))
show('stale_value', qv.value(c))
show('fromchunks', qv.fromchunks(k))
show('fromranges', qv.fromranges(k))
show('fromclinks', qv.fromclinks(c))
show('fromclinks_typed', qv.fromclinks(c, 'other'))
show('fromclinks_bad_type', qv.fromclinks(c, 5))
show('strandchunks', qv.strandchunks(c))
show('strandchunks_strand', qv.strandchunks(s))
show('strand_range_chunk', qv.chunk(('s', 'a', 'e', 0, 1, 1)))
show('after_range_split', qv.strandchunks(s))
show('ranges', qv.ranges(s))
show('ranges_of_permascroll', qv.ranges(p))
show('off_chunk', qv.chunk(('s', 'a', 'p', 3, 1)))
show('inside_chunk_same_length', qv.chunk(('s', 'a', 'p', 3, 3)))
show('inside_same_length', qv.chunk(('s', 'a', 'p', 3, 4)))
""")
    assert got["value"] == "'abXYcdef'"
    assert got["chunk"] == got["chunk_spread"] == "('s', 'a', 'p', 0, 2)"
    assert got["stale_value"] == "'abcdef'"
    assert got["fromchunks"] == "(('s', 'a', 'p', 0, 2), ('s', 'a', 'p', 2, 4))"
    assert got["fromranges"] == "(('s', 'a', 'p', 0, 6),)"
    assert got["fromclinks"] == "(('s', 'a', 'e', 0),)"
    assert got["fromclinks_typed"] == "()"
    assert got["fromclinks_bad_type"] == "(('s', 'a', 'e', 0),)"
    assert got["strandchunks"] == "(('s', 'a', 'e', 0, 0, 2),)"
    assert got["strandchunks_strand"] == ("(('s', 'a', 'e', 0, 0, 2), ('s', 'a', 'e', 0, 2, 2), "
                                          "('s', 'a', 'e', 0, 4, 4))")
    assert got["strand_range_chunk"] == "('s', 'a', 'p', 1, 1)"
    assert "('s', 'a', 'e', 0, 1, 1)" in got["after_range_split"]
    assert got["ranges"] == "(('s', 'a', 'p', 0, 2), ('s', 'a', 'q', 0, 2), ('s', 'a', 'p', 2, 4))"
    assert got["ranges_of_permascroll"] == "()"
    assert got["off_chunk"] == "None"
    # Not at the chunk's start, but of its length: the containing chunk.
    assert got["inside_chunk_same_length"] == "None"
    assert got["inside_same_length"] == "('s', 'a', 'p', 2, 4)"


def test_sources_numbers_and_undo_descriptions(run_script, tmp_path):
    got = results(run_script, f"""
p = qv.createpermascroll(('s', 'a', 'p'))
qv.append(p, 'abc'); qv.append(p, 'de')
s = qv.createstrand(('s', 'a', 'e'))
qv.insert(s, 0, ('s', 'a', 'p', 0, 3))
qv.insert(s, 3, ('s', 'a', 'p', 3, 2))
show('float_start_reads_minus_one', qv.value(('s', 'a', 'p', 1.0, 2)))
show('bool_length_reads_minus_one', qv.value(('s', 'a', 'p', 1, True)))
show('list_source', qv.value(['s', 'a', 'p']))
show('undo', qv.undo(('s', 'a', 'e')))
show('redo', qv.redo(('s', 'a', 'e')))
k = qv.createclink(('s', 'a', 'e'))
qv.settype(k, 'x')
show('undo_type', qv.undo(('s', 'a', 'e')))
qv.addto(k, ('s', 'a', 'p', 0, 3))
show('undo_to', qv.undo(('s', 'a', 'e')))
qv.mark(('s', 'a', 'e')); qv.mark(('s', 'a', 'e'))
show('undo_mark', qv.undo(('s', 'a', 'e')))
show('undo_edl_list', qv.undo(['s', 'a', 'e']))
import os
os.chdir({str(tmp_path)!r})
qv.saveedllog(('s', 'a', 'e'))
qv.saveedl(('s', 'a', 'e'), 'edl.txt')
qv.savepermascroll(p, 5)
""")
    assert got["float_start_reads_minus_one"] == "''"
    assert got["bool_length_reads_minus_one"] == "'bcde'"
    assert got["list_source"] == "''"
    assert got["undo"] == "('strand-insert', 0, 0, ('s', 'a', 'p'), 0, 5)"
    assert got["redo"] == got["undo"]
    assert got["undo_type"] == "('strand-unedit', 'x')"
    # Reading the range (p, 1, -1) above split p at 1, so the add took two chunks.
    assert got["undo_to"] == "('clink-insert-to', 0, ('s', 'a', 'p'), 1, 2)"
    assert got["undo_mark"] == "('mark',)"
    assert got["undo_edl_list"] == "None"
    assert (tmp_path / "e.edllog").read_bytes() == (
        b"STRAND_CREATE 0\nSTRAND_INSERT 0 0 (s,a,p,0,5) \nCLINK_CREATE 0\nCLINK_INSERT 0 (x)\n"
        b"CLINK_INSERT_TO 0 (s,a,p,0,1) \nCLINK_INSERT_TO 0 (s,a,p,1,2) \n")
    assert (tmp_path / "edl.txt").read_bytes() == (
        b"STRAND 0\n(s,a,p,0,5)\n\nCLINK 0\ntype x\nto (s,a,p,0,3)\n\n")
    assert (tmp_path / "p").read_bytes() == b"abcde"


BAD_ARGUMENTS = ["()", "(None,)", "(object(),)", "(['s', 'a', 'e', 0],)", "(('s', 'a', 'e', 0), [1], {})",
                 "(('s', 'a', 'p', 2**40, -2**40),)", "(('s', 'a', 'e', 0, float('nan'), 2**31),)",
                 "(('s', 'a', 'e', 0), -2**31, 2**31 - 1)", "(('s', 'a', 'e', 0), 2**31 - 3, ('s', 'a', 'p'))",
                 "(('s', 'a', 'e', 0), -2**31, ('s', 'a', 'p'))", "(('s', 'a', 'e', 99), 0, ('s', 'a', 'p'))",
                 "(('\\udcff', 'ü', '\\x00'),)", "(('s', 'a', 'e', 1), ('s', 'a', 'e', 1))",
                 "(('s', 'a', 'p', 0, 1), ('s', 'a', 'e', 0, -5, 99))", "(1, 2, 3, 4, 5, 6, 7)",
                 "(('s', 'a', 'e'), ('s', 'a', 'e', 0, 2**31 - 1, 2**31 - 1))"]


def test_every_function_survives_bad_arguments(run_script):
    names = [n for n, _ in TABLE if not n.startswith("save") and not n.startswith("destroy")]
    names += ["destroystrand", "destroyclink", "destroypermascroll"]
    script = f"""
import os, tempfile
os.chdir(tempfile.mkdtemp())
p = qv.createpermascroll(('s', 'a', 'p'))
qv.append(p, 'abcdef')
s = qv.createstrand(('s', 'a', 'e'))
qv.insert(s, 0, p)
qv.createclink(('s', 'a', 'e'))
qv.createstrand(('s', 'a', 'e', 1)); qv.destroystrand(('s', 'a', 'e', 1))
failures = []
for name in {names!r} + ['saveedl', 'savepermascroll', 'saveedllog']:
    for args in [{", ".join(BAD_ARGUMENTS)}]:
        try:
            getattr(qv, name)(*args)
        except BaseException as e:
            failures.append((name, args, repr(e)))
show('failures', failures)
show('still_works', qv.value(('s', 'a', 'e', 0)) != None)
"""
    got = results(run_script, script)
    assert got["failures"] == "[]"
    assert got["still_works"] == "True"
