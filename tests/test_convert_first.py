"""Bindings convert every argument before looking anything up: an argument whose str() destroys
the object it goes with finds nothing, never freed memory."""
from quenvale_fixtures import display, make_app, run_script  # noqa: F401

PRELUDE = """import kr, qv, sv
class Destroys:
    def __init__(self, destroy): self.destroy = destroy
    def __str__(self):
        self.destroy()
        return 'text'
def show(label, value): print('RESULT', label, repr(value))
"""


def results(run_script, body):
    run = run_script(PRELUDE + body + "\nsv.exit()\n")
    assert run.status == 0, run.stderr
    assert "Traceback" not in run.stderr, run.stderr
    got = {}
    for line in run.stdout.splitlines():
        if "RESULT " in line:
            _, label, value = line[line.index("RESULT "):].split(" ", 2)
            got[label] = value
    return got


def test_qv_text_arguments_whose_str_destroys_the_target(run_script):
    got = results(run_script, """
p = qv.createpermascroll(('s', 'a', 'p'))
qv.append(p, 'first')
show('append', qv.append(p, Destroys(lambda: qv.destroypermascroll(p))))
show('gone', qv.permascrolls(('s', 'a')))
q = qv.createpermascroll(('s', 'a', 'p'))
show('fresh', (qv.append(q, 'new'), qv.value(q)))
e = qv.createedl(('s', 'a', 'e'))
k = qv.createclink(e, 'kept')
show('settype', qv.settype(k, Destroys(lambda: qv.destroyedl(e))))
show('edls', qv.edls(('s', 'a')))
e2 = qv.createedl(('s', 'a', 'e'))
show('fresh_clink', qv.type(qv.createclink(e2)))
e3 = qv.createedl(('s', 'a', 'e3'))
k3 = qv.createclink(e3, 5, Destroys(lambda: qv.destroyedl(e3)))
show('createclink', (k3, qv.type(k3)))
""")
    assert got["append"] == "None"
    assert got["gone"] == "()"
    assert got["fresh"] == "(('s', 'a', 'p', 0, 3), 'new')"
    assert got["settype"] == "None"
    assert got["edls"] == "()"
    assert got["fresh_clink"] == "''"
    # The type is read first; the EDL it names is then made again.
    assert got["createclink"] == "(('s', 'a', 'e3', 5), 'text')"


def test_kr_text_arguments_whose_str_destroys_the_target(run_script):
    got = results(run_script, """
s = kr.createslice('s', 'a', 'x')
c = kr.createcell(s, 'v')
d = kr.createdimkey('d.conv')
kr.setvalue(c, Destroys(lambda: kr.destroyslice('s', 'a', 'x')))
show('setvalue', kr.cells(('s', 'a', 'x')))
s = kr.createslice('s', 'a', 'y')
made = kr.createcell(s, Destroys(lambda: kr.destroyslice('s', 'a', 'y')))
show('createcell', (tuple(made), kr.value(made), len(kr.cells(('s', 'a', 'y')))))
s = kr.createslice('s', 'a', 'z')
c = kr.createcell(s, 'head')
last = kr.append(c, d, 'one', Destroys(lambda: kr.destroyslice('s', 'a', 'z')))
show('append', [kr.value(x) for x in kr.rank(c, d)])
""")
    assert got["setvalue"] == "()"
    # The text is read first; the slice named by the handle is then made again.
    assert got["createcell"] == "(('s', 'a', 'y', 1), 'text', 1)"
    # The texts are read before the cells are looked up: both values are placed.
    assert "'one', 'text'" in got["append"]


def test_sv_conversions_run_no_script_code(run_script):
    got = results(run_script, """
calls = []
class Loud:
    def __str__(self): calls.append('str'); return '1'
    def __index__(self): calls.append('index'); return 1
    def __int__(self): calls.append('int'); return 1
    def __float__(self): calls.append('float'); return 1.0
cell = kr.cell('', '', '', 1)
loud = Loud()
sv.setfocus(cell, loud); sv.setselect(loud, loud); sv.setsworphspeed(loud); sv.rebuild(loud)
sv.movecamera(loud, loud, loud); sv.input('keyboard', loud, 'button', loud); sv.setprompt(loud)
sv.setcaption(loud); sv.screentomodel((loud, loud, loud)); sv.setrendermode(loud)
show('calls', calls)
show('focus', sv.focus()[1])
""")
    assert got["calls"] == "[]"
    assert got["focus"] == "0"
