"""Faults a script can reach in the interpreter glue end in a printed error and the fallback, or in
an orderly shutdown; never in the end of the process."""
import os
import resource
import signal
import subprocess
import time

import pytest

from quenvale_fixtures import display, make_app, run_script  # noqa: F401

SHUTDOWN_HOOK = "sv.setshutdownscript(sv.compile(\"print('SHUTDOWN HOOK')\"))\n"
ORDERLY_END = "Running shutdown script... ok\nShutting down SDL... ok\n"


def assert_orderly(run, status=0):
    assert run.status == status, run.stdout + run.stderr
    assert "Fatal Python error" not in run.stderr
    assert "SHUTDOWN HOOK" in run.stdout
    assert ORDERLY_END in run.log
    assert run.log.endswith("Shutting down Python... ok\nExiting\n")


CLOSURE = "def outer():\n    x = 1\n    return (lambda: x).__code__\nclosure = outer()\n"


@pytest.mark.parametrize("use", [
    "print('RESULT', sv.execute(closure))",
    "sv.setrefreshscript(closure)", "sv.setinputscript(closure)", "sv.setshutdownscript(closure)",
    "sv.setnewinstancescript(closure)", "sv.setrebuildscript(closure); sv.rebuild()",
])
def test_a_closures_code_is_refused(run_script, use):
    run = run_script("import kr, sv\n" + CLOSURE + use + "\n"
                     "sv.updatescene(kr.cell('', '', '', 1))\n"
                     "sv.setrefreshscript(sv.compile('import sv\\nsv.exit()'))\n"
                     "print('STILL RUNNING')\n")
    assert run.status == 0, run.stderr
    assert "free variables" in run.stderr
    assert "STILL RUNNING" in run.stdout
    if use.startswith("print"):
        assert "RESULT None" in run.stdout
    assert run.log.endswith("Exiting\n")


@pytest.mark.parametrize("call, status", [
    ("sys.exit()", 0), ("sys.exit(3)", 3), ("sys.exit('leaving')", 0), ("raise SystemExit(None)", 0),
])
def test_system_exit_in_the_startup_script_shuts_down_in_order(run_script, call, status):
    run = run_script("import sys, sv\n" + SHUTDOWN_HOOK + call + "\nprint('NOT REACHED')\n")
    assert_orderly(run, status)
    assert "NOT REACHED" not in run.stdout
    assert "Entering main loop" in run.log
    if "leaving" in call:
        assert "leaving" in run.stderr


@pytest.mark.parametrize("hook", ["refresh", "rebuild", "executecell"])
def test_system_exit_in_a_hook_shuts_down_in_order(run_script, hook):
    body = "import sys, kr, sv\n" + SHUTDOWN_HOOK + "sv.updatescene(kr.cell('', '', '', 1))\n"
    if hook == "refresh":
        body += "sv.setrefreshscript(sv.compile('import sys\\nsys.exit(4)'))\n"
    elif hook == "rebuild":
        body += "sv.setrebuildscript(sv.compile('import sys\\nsys.exit(4)'))\nsv.rebuild()\n"
    else:
        body += ("c = kr.createcell(kr.createslice('s', 'a', 'x'), 'import sys\\nsys.exit(4)')\n"
                 "sv.setrefreshscript(sv.compile('import kr\\nkr.executecell(c)'))\n")
    run = run_script(body)
    assert_orderly(run, 4)


@pytest.mark.parametrize("nest", [
    "code = sv.compile('depth[0] += 1\\nsv.execute(code)')\nsv.execute(code)",
    "c = kr.createcell(kr.createslice('s', 'a', 'x'), 'depth[0] += 1\\nkr.executecell(c)')\nkr.executecell(c)",
])
def test_nesting_is_bounded(run_script, nest):
    run = run_script("import sys, kr, sv\nsys.setrecursionlimit(1000000)\ndepth = [0]\n" + SHUTDOWN_HOOK
                     + nest + "\nprint('DEPTH', depth[0])\nsv.exit()\n")
    assert_orderly(run)
    assert "RecursionError" in run.stderr
    depth = int(run.stdout.split("DEPTH ")[1].split()[0])
    assert 100 < depth < 10000


def test_load_reads_only_regular_files(run_script, tmp_path):
    (tmp_path / "script.py").write_text("print('x')\n")
    run = run_script("import sv\n" + SHUTDOWN_HOOK
                     + f"print('RESULT', repr(sv.load('/dev/zero')), repr(sv.load({str(tmp_path)!r})),"
                     f" repr(sv.load({str(tmp_path / 'script.py')!r})), repr(sv.loadcompile('/dev/zero')))\n"
                     "sv.exit()\n", timeout=60)
    assert_orderly(run)
    assert "RESULT '' '' \"print('x')\\n\" <code object" in run.stdout


# AddressSanitizer reserves terabytes of address space for its shadow memory at start, so a
# program built with it cannot run under an address-space limit at all.
@pytest.mark.skipif(os.environ.get("QUENVALE_SANITIZED") == "1",
                    reason="an address-space limit cannot hold a sanitized build")
def test_a_failed_allocation_in_a_binding_gives_the_fallback(make_app, tmp_path):
    huge = tmp_path / "huge.py"
    with open(huge, "wb") as f:
        f.truncate(64 << 30)  # sparse: takes no room on disk
    app = make_app("import sv\n" + SHUTDOWN_HOOK
                   + f"print('RESULT', repr(sv.load({str(huge)!r})))\nsv.exit()\n")

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (16 << 30, 16 << 30))

    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    proc = subprocess.run([str(app.root / "quenvale")], env=env, capture_output=True, timeout=60,
                          preexec_fn=limit)
    out = proc.stdout.decode()
    assert proc.returncode == 0, proc.stderr.decode()
    assert "RESULT None" in out
    assert "SHUTDOWN HOOK" in out
    assert (app.root / "log.txt").read_text().endswith("Exiting\n")


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGINT])
def test_a_signal_interrupts_a_looping_startup_script(make_app, signal_number):
    app = make_app("import sv\n" + SHUTDOWN_HOOK + "print('LOOPING', flush=True)\nwhile True:\n    pass\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(app.root / "quenvale")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    for line in proc.stdout:
        if b"LOOPING" in line:
            break
    time.sleep(0.2)
    proc.send_signal(signal_number)
    out, err = proc.communicate(timeout=30)
    log = (app.root / "log.txt").read_text()
    assert proc.returncode == 0, err.decode()
    assert "KeyboardInterrupt" in err.decode()
    assert "SHUTDOWN HOOK" in out.decode()
    assert ORDERLY_END in log
    assert log.endswith("Shutting down Python... ok\nExiting\n")
