"""The five hooks: setters, when each runs, and errors inside them."""

ROOT = "import kr, sv\nsv.updatescene(kr.cell('', '', '', 1))\n"


def test_setters_take_code_objects_and_clear_on_anything_else(run_script):
    script = ROOT + """
code = sv.compile("print('REFRESH', n)\\nsv.exit()")
n = 0
for arg in [(code,), (None,), (), ("print('string')",), (5,)]:
    sv.setrefreshscript(code)
    sv.setrefreshscript(*arg)
    n += 1
sv.setrefreshscript(code)
n = 'last'
"""
    run = run_script(script)
    assert run.status == 0
    # Only the final setting survives: the string was never compiled, the rest cleared the hook.
    assert run.stdout.count("REFRESH") == 1
    assert "REFRESH last" in run.stdout
    assert "string" not in run.stdout


def test_setter_results_are_none(run_script):
    run = run_script("import sv\nprint('RESULTS', [f(sv.compile('pass')) for f in (sv.setinputscript, "
                     "sv.setrefreshscript, sv.setshutdownscript, sv.setnewinstancescript, sv.setrebuildscript)])\n"
                     "sv.exit()")
    assert "RESULTS [None, None, None, None, None]" in run.stdout


def test_rebuild_hook_runs_first_and_can_set_the_root(run_script):
    script = """import kr, sv
order = []
sv.setrebuildscript(sv.compile("order.append('rebuild')\\nsv.updatescene(kr.cell('', '', '', 1))"))
sv.setrefreshscript(sv.compile("order.append('refresh')\\nprint('ORDER', order)\\nsv.exit()"))
"""
    run = run_script(script)
    assert run.status == 0
    assert "ORDER ['rebuild', 'refresh']" in run.stdout


def test_raising_hook_reports_once_per_occasion_and_stays_installed(run_script):
    script = ROOT + """
count = 0
sv.setrefreshscript(sv.compile("count += 1\\nif count == 3: sv.exit()\\nraise ValueError('boom %d' % count)", "hook"))
"""
    run = run_script(script)
    assert run.status == 0
    assert run.stderr.count("ValueError: boom 1") == 1
    assert run.stderr.count("ValueError: boom 2") == 1
    assert 'File "hook"' in run.stderr


def test_failing_rebuild_hook_still_reaches_root_check(run_script):
    run = run_script("import sv\nsv.setrebuildscript(sv.compile('raise RuntimeError(\"rb\")'))\n")
    assert run.status == 0
    assert run.stderr.count("RuntimeError: rb") == 1
    assert "Shutting down" in run.log


def test_global_of_startup_script_is_seen_by_hooks(run_script):
    script = ROOT + """
greeting = 'hello from startup'
def helper():
    return greeting.upper()
sv.setrefreshscript(sv.compile("print('SEEN', helper())\\nsv.exit()"))
"""
    run = run_script(script)
    assert "SEEN HELLO FROM STARTUP" in run.stdout


def test_shutdown_hook_runs_once_with_interpreter_alive(run_script):
    script = ROOT + """
sv.setshutdownscript(sv.compile("print('SHUTDOWN HOOK', sv.caption())\\nsv.exit()"))
sv.setcaption('still here')
sv.setrefreshscript(sv.compile("sv.exit()"))
"""
    run = run_script(script)
    assert run.status == 0
    assert run.stdout.count("SHUTDOWN HOOK still here") == 1
    assert run.stdout.index("Running shutdown script... ") < run.stdout.index("SHUTDOWN HOOK")
    assert "Exiting" in run.log


def test_same_code_object_as_two_hooks_runs_at_both(run_script):
    script = """import kr, sv
seen = []
code = sv.compile("seen.append(1)\\nprint('SEEN', len(seen))\\nsv.updatescene(kr.cell('', '', '', 1))")
sv.setrebuildscript(code)
sv.setshutdownscript(code)
sv.setrefreshscript(sv.compile("sv.exit()"))
"""
    run = run_script(script)
    assert "SEEN 2" in run.stdout


def test_hook_replacing_itself_takes_effect_next_time(run_script):
    script = ROOT + """
log = []
second = sv.compile("log.append('second')\\nprint('LOG', log)\\nsv.exit()")
sv.setrefreshscript(sv.compile("sv.setrefreshscript(second)\\nlog.append('first')"))
"""
    run = run_script(script)
    assert "LOG ['first', 'second']" in run.stdout


def test_idle_frames_sleep_and_run_the_refresh_hook(run_script):
    script = ROOT + """
times = []
def tick():
    times.append(sv.frametime())
    if len(times) == 41:
        # The median: window events early on may ask for a few drawn frames.
        print('FRAMES', sorted(times)[20], type(times[-1]).__name__)
        sv.exit()
sv.setrefreshscript(sv.compile("tick()"))
"""
    run = run_script(script)
    assert run.status == 0
    line = next(l for l in run.stdout.splitlines() if l.startswith("FRAMES"))
    median, kind = line.split()[1:]
    assert int(median) >= 10
    assert kind == "int"


def test_exit_from_a_hook_completes_the_refresh(run_script):
    script = ROOT + """
sv.setrefreshscript(sv.compile("sv.exit()\\nprint('AFTER EXIT')"))
"""
    run = run_script(script)
    assert run.stdout.count("AFTER EXIT") == 1
