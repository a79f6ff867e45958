"""Runs script code inside the real program with the default world's package and reads back
what it reports: the code calls report(value) and the test gets the values, in order."""
import json

from world_session import data_env

TEMPLATE = """import json, sys, traceback
import kr, qv, sv
import world
from world.docs import to_bytes, to_str
_reports = []
def report(value):
    _reports.append(value)
try:
{body}
except Exception:
    traceback.print_exc()
print("REPORTS " + json.dumps(_reports))
sys.stdout.flush()
{finish}
"""


def run_in_program(make_app, body, args=(), files=None, env=None, name=None, stay=False):
    """(reports, run) of body run as the start-up script; the program ends after it unless
    stay is set (then the body's own hooks end it)."""
    app = make_app("", name=name)
    for relative, content in (files or {}).items():
        app.write(relative, content)
    indented = "\n".join("    " + line for line in body.strip("\n").split("\n"))
    app.write("scripts/startup.py", TEMPLATE.format(body=indented, finish="" if stay else "sv.exit()"))
    environment = data_env(app.root)
    environment.update(env or {})
    run = app.run(args, env=environment)
    lines = [line[line.index("REPORTS ") + 8:] for line in run.stdout.split("\n") if "REPORTS " in line]
    assert lines, run.stdout + run.stderr
    assert "Traceback" not in run.stderr and "Traceback" not in run.stdout, run.stdout + run.stderr
    return json.loads(lines[-1]), run
