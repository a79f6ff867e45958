"""The conversion rules and leading-fields patterns, seen through real sv calls."""
import ast

HELPERS = """import kr, sv, math
class IntSub(int): pass
class StrSub(str): pass
class TupleSub(tuple): pass
cell = kr.cell('', '', '', 1)
def show(label, value):
    print('RESULT', label, repr(value))
"""


def results(run):
    out = {}
    for line in run.stdout.splitlines():
        if "RESULT " in line:  # the first one shares the start-up step's line
            _, label, value = line[line.index("RESULT "):].split(" ", 2)
            out[label] = value
    return out


def run_cases(run_script, body):
    run = run_script(HELPERS + body + "\nsv.exit()\n")
    assert run.status == 0, run.stderr
    assert "Traceback" not in run.stderr, run.stderr
    return results(run)


INTEGER_CASES = [
    ("3.9", 3), ("-3.9", -3), ("True", 1), ("False", 0), ("7", 7), ("2**31 - 1", 2**31 - 1),
    ("2**31", -1), ("-2**31", -2**31), ("-2**31 - 1", -1), ("2**100", -1), ("float('nan')", -2**31),
    ("1e10", -2**31), ("-1e10", -2**31), ("float('inf')", -2**31),
    # Failing values leave the documented default, 0.
    ("'5'", 0), ("IntSub(5)", 0), ("None", 0), ("[5]", 0), ("b'5'", 0),
]


def test_integer_rule(run_script):
    body = "\n".join(f"sv.setfocus(cell, {expr})\nshow('i{n}', sv.focus()[1])"
                     for n, (expr, _) in enumerate(INTEGER_CASES))
    got = run_cases(run_script, body)
    for n, (expr, want) in enumerate(INTEGER_CASES):
        assert got[f"i{n}"] == repr(want), expr


FLOAT_CASES = [
    ("(1, 2, 0)", (1.0, 2.0, 0.0)),
    ("(True, False, 0)", (1.0, 0.0, 0.0)),
    ("(0.1, 2**40, 0)", (0.10000000149011612, -1.0, 0.0)),
    ("(1e300, -1e300, 0)", (float("inf"), float("-inf"), 0.0)),
    ("(10, 20, 0)", (10.0, 20.0, 0.0)),
    ("(IntSub(1), 2, 0)", None), ("('1', 2, 0)", None), ("[1, 2, 0]", None), ("TupleSub((1, 2, 0))", None),
    ("(1, 2)", None), ("None", None),
]


def test_float_rule_and_point_tuples(run_script):
    body = "\n".join(f"show('f{n}', sv.screentomodel({expr}))" for n, (expr, _) in enumerate(FLOAT_CASES))
    body += "\nshow('nan', str(sv.screentomodel((float('nan'), 0, 0))[0]))"
    got = run_cases(run_script, body)
    for n, (expr, want) in enumerate(FLOAT_CASES):
        value = got[f"f{n}"].replace("inf", "float('inf')")
        assert eval(value) == want, expr
    assert got["nan"] == "'nan'"


STRING_CASES = [
    ("'plain'", "plain"), ("'ab\\x00cd'", "ab"), ("'grüße ✓'", "grüße ✓"), ("'\\udcff\\udc80'", "\udcff\udc80"),
    ("StrSub('sub')", ""), ("b'bytes'", ""), ("5", ""), ("None", ""), ("('t',)", ""),
]


def test_exact_string_rule_and_string_results(run_script):
    body = "\n".join(f"sv.setprompt({expr})\nshow('s{n}', sv.prompt())" for n, (expr, _) in enumerate(STRING_CASES))
    got = run_cases(run_script, body)
    for n, (expr, want) in enumerate(STRING_CASES):
        assert ast.literal_eval(got[f"s{n}"]) == want, expr


def test_leading_fields_stop_at_the_first_failure(run_script):
    body = """
sv.setfocus(cell, 4)
sv.setfocus(cell)
show('missing_index', sv.focus()[1])
sv.setfocus(cell, 4)
sv.setfocus(cell, 'x', 9)
show('bad_index', sv.focus()[1])
sv.setfocus(None, 9)
show('no_cell', sv.focus()[1])
show('compile_no_text', sv.compile())
show('compile_name_not_str', sv.compile('x = (', 5))
"""
    got = run_cases(run_script, body)
    assert got["missing_index"] == "0"
    assert got["bad_index"] == "0"
    assert got["no_cell"] == "0"
    assert got["compile_no_text"] == "None"
    assert got["compile_name_not_str"] == "None"


def test_compile_error_names_default_script(run_script):
    run = run_script("import sv\nprint('CODE', sv.compile('x = ('))\nsv.exit()\n")
    assert "CODE None" in run.stdout
    assert 'File "<Script>"' in run.stderr


def test_results_are_ints_and_tuples(run_script):
    body = """
show('frametime', type(sv.frametime()).__name__)
show('time', type(sv.time()).__name__)
show('isfullscreen', sv.isfullscreen())
show('args', sv.args())
show('resolutions', all(type(m) is list and len(m) == 2 for m in sv.resolutions()) and type(sv.resolutions()) is tuple)
show('lastinput', sv.lastinput())
show('rendermode', sv.rendermode())
"""
    got = run_cases(run_script, body)
    assert got["frametime"] == "'int'"
    assert got["time"] == "'int'"
    assert got["isfullscreen"] == "0"
    assert got["args"] == "()"
    assert got["resolutions"] == "True"
    assert got["lastinput"] == "('', 0, '', 0, 0.0, '')"
    assert got["rendermode"] == "'fill'"


# Ids given on their own take only an exact int; the integer rule's other forms name nothing.
EXACT_INT_CASES = [
    ("1", "('s', 'a', 'e', 1)"), ("2**31 - 1", "None"), ("2**100", "None"), ("-1", "None"),
    ("1.0", "None"), ("True", "None"), ("IntSub(1)", "None"), ("'1'", "None"), ("None", "None"),
]


def test_exact_integer_rule(run_script):
    body = "import qv\ne = ('s', 'a', 'e')\nqv.createstrand(e); qv.createstrand(e)\n"
    body += "\n".join(f"show('x{n}', qv.strand(e, {expr}))" for n, (expr, _) in enumerate(EXACT_INT_CASES))
    # createstrand takes the same rule: anything but an exact int gives the next free id.
    body += "\nshow('made', (qv.createstrand(e, 7), qv.createstrand(e, 7.0), qv.createstrand(e, True)))"
    got = run_cases(run_script, body)
    for n, (expr, want) in enumerate(EXACT_INT_CASES):
        assert got[f"x{n}"] == want, expr
    assert got["made"] == "(('s', 'a', 'e', 7), ('s', 'a', 'e', 8), ('s', 'a', 'e', 9))"
