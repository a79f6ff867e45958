"""Start-up and shutdown sequence, the log file and the fatal-free paths of a run."""
import os
import re
import signal
import subprocess
import sys
import sysconfig
import time
from pathlib import Path

import pytest

from world_session import private_display

NO_ROOT = "print('script ran')\n"


def expected_log(directory, fonts_line):
    return [
        "", "Starting up", "-----------", f"Application path is '{directory}/quenvale'",
        "Looking for existing instance... ok",
        "Initialising Python... ok",
        "Initialising FreeType... ok",
        "Initialising SDL... ok",
        "Detecting supported fullscreen resolutions... ok",
        re.compile(r"  \d+,\d+"),
        "Initialising SDL Window... ok",
        "Checking SDL window properties... ok",
        re.compile(r"  red - \d+"), re.compile(r"  green - \d+"), re.compile(r"  blue - \d+"),
        re.compile(r"  alpha - \d+"), re.compile(r"  depth - \d+"), re.compile(r"  doublebuffer - 1"),
        "Initialising SDL Joysticks... ok",
        "Initialising Glew... ok",
        "Searching for fonts",
        fonts_line,
        f"  Searching '{directory}' directory... 0 fonts found",
        f"  Searching '{directory}/fonts' directory... 0 fonts found",
        "Running startup script... ok",
        "",
        "Entering main loop",
        "------------------",
        "",
        "Shutting down",
        "-------------",
        "Running shutdown script... ok",
        "Shutting down SDL... ok",
        "Shutting down FreeType... ok",
        "Shutting down Python... ok",
        "Exiting",
        "",
    ]


def assert_lines(actual, expected):
    # Display modes vary by X server: one or more lines.
    lines = list(actual)
    out = []
    for line in lines:
        if out and re.fullmatch(r"  \d+,\d+", line) and re.fullmatch(r"  \d+,\d+", out[-1]):
            continue
        out.append(line)
    assert len(out) == len(expected), "\n".join(out)
    for got, want in zip(out, expected):
        if isinstance(want, re.Pattern):
            assert want.fullmatch(got), (got, want.pattern)
        else:
            assert got == want


def test_run_without_root_cell_logs_every_step_and_exits_cleanly(make_app):
    app = make_app(NO_ROOT)
    run = app.run()
    assert run.status == 0, run.stderr
    assert_lines(run.log_lines(), expected_log(app.root, re.compile(r"  Searching 'system' directory\.\.\. \d+ fonts found")))
    assert run.log.startswith("\nStarting up\n")
    assert run.log.endswith("Exiting\n")
    # The console carries the same text, with the script's own output in its place.
    assert "Running startup script... script ran\nok\n" in run.stdout
    assert run.stdout.endswith("Exiting\n")


def test_log_holds_only_the_latest_run(make_app):
    app = make_app("print('first')")
    app.run()
    app.write("scripts/startup.py", "sv_marker = 1\n")
    run = app.run()
    assert run.log.count("Starting up") == 1


def test_exit_from_startup_script_runs_no_iteration(make_app):
    app = make_app("import sv\nsv.exit()\nsv.setrebuildscript(sv.compile('print(\"rebuild ran\")'))\n")
    run = app.run()
    assert run.status == 0
    assert "Entering main loop\n------------------\n\nShutting down\n" in run.log
    assert "rebuild ran" not in run.stdout


def test_missing_startup_script_prints_marker_without_line_end(make_app):
    app = make_app("")
    (app.root / "scripts" / "startup.py").unlink()
    run = app.run()
    assert run.status == 0
    assert "Running startup script... ERROR!!!!!!!!!!!!!!!!!!!!!!!!!!ok\n" in run.stdout
    assert "ERROR!!!" not in run.log


def test_syntax_error_names_the_relative_path_and_runs_nothing(make_app):
    run = make_app("print('before')\ndef broken(:\n").run()
    assert run.status == 0
    assert 'File "scripts/startup.py", line 2' in run.stderr
    assert "SyntaxError" in run.stderr
    assert "before" not in run.stdout


def test_arguments_reach_the_script_unchanged(make_app):
    run = make_app("import sv\nprint('ARGS', sv.args())\n").run(["one", "two words", ""])
    assert "ARGS ('one', 'two words', '')" in run.stdout
    run = make_app("import sv\nprint('ARGS', sv.args())\n").run()
    assert "ARGS ()" in run.stdout


def test_runs_from_any_working_directory(make_app, tmp_path):
    app = make_app("import os\nprint('CWD', os.getcwd())\n")
    run = app.run(cwd=tmp_path)
    assert f"CWD {app.root}" in run.stdout
    assert (app.root / "log.txt").exists()


def test_python_directory_is_on_the_module_path(make_app):
    app = make_app("import helper\nprint('HELPER', helper.VALUE)\n")
    app.write("python/helper.py", "VALUE = 42\n")
    run = app.run()
    assert "HELPER 42" in run.stdout
    assert f"'{app.root}/python']" in run.stdout


@pytest.mark.parametrize("variable, subdirectory", [("XDG_CACHE_HOME", "quenvale/python"),
                                                    ("HOME", ".cache/quenvale/python")])
def test_compiled_modules_go_to_the_users_cache(make_app, tmp_path, variable, subdirectory):
    # Library modules too: beside them an ordinary user could not keep the optimised files.
    app = make_app("import helper, json\nprint('HELPER', helper.VALUE, json.__name__)\n")
    app.write("python/helper.py", "VALUE = 42\n")
    env = {"HOME": str(tmp_path / "home"), variable: str(tmp_path / variable.lower())}
    if variable == "HOME":
        env["XDG_CACHE_HOME"] = "relative/ignored"
    run = app.run(env=env)
    assert "HELPER 42 json" in run.stdout
    cache = Path(env[variable]) / subdirectory
    assert list((cache / str(app.root / "python").lstrip("/")).glob("helper.*opt-2.pyc"))
    assert list(cache.glob("usr/lib/python3*/json/__init__.*opt-2.pyc"))
    assert not (app.root / "python" / "__pycache__").exists()
    assert "HELPER 42 json" in app.run(env=env).stdout  # and they load again


def test_unwritable_log_still_reaches_the_console(make_app):
    app = make_app(NO_ROOT)
    (app.root / "log.txt").mkdir()  # a directory cannot be opened as the log file
    run = app.run()
    assert run.status == 0
    assert run.stdout.startswith("\nStarting up\n")
    assert run.stdout.endswith("Exiting\n")


def test_user_environment_cannot_break_the_interpreter(make_app):
    run = make_app("import sys\nprint('OPT', sys.flags.optimize, 'site' in sys.modules)\n").run(
        env={"PYTHONHOME": "/nonexistent", "PYTHONPATH": "/nonexistent"})
    assert run.status == 0
    assert "OPT 2 False" in run.stdout


def test_another_python_first_on_the_path_leaves_the_standard_library_alone(make_app, tmp_path):
    # The layout by which the interpreter recognises an install: a program and its library.
    other = tmp_path / "other"
    (other / "bin").mkdir(parents=True)
    (other / "bin" / "python3").write_text("#!/bin/sh\nexit 1\n")
    (other / "bin" / "python3").chmod(0o755)
    version = f"python{sys.version_info.major}.{sys.version_info.minor}"
    (other / "lib" / version / "lib-dynload").mkdir(parents=True)
    (other / "lib" / version / "os.py").write_text("")
    run = make_app("import os, sys\nprint('STDLIB', os.__file__)\n").run(
        env={"PATH": f"{other / 'bin'}:{os.environ['PATH']}"})
    assert run.status == 0, run.stdout + run.stderr
    assert f"'{sysconfig.get_paths()['stdlib']}'" in run.stdout
    assert str(other) not in run.stdout


def test_missing_display_is_fatal_with_the_log_path(make_app):
    app = make_app(NO_ROOT)
    run = app.run(env={"DISPLAY": ":999999"})
    assert run.status == 255
    assert "Initialising SDL... ERROR\n" in run.log or "Initialising SDL Window... ERROR" in run.log
    assert f"{app.root}/log.txt" in run.stderr
    assert "Shutting down" not in run.log


def test_losing_the_display_ends_the_program(make_app):
    # The window system ends the process when its display goes away; what exit then tears down
    # must not wait for the display that is gone.
    app = make_app("import kr, sv\nsv.updatescene(kr.cell('', '', '', 1))\n")
    server, display = private_display()
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(app.root / "quenvale")], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        log = app.root / "log.txt"
        deadline = time.time() + 30
        while time.time() < deadline and not (log.is_file() and "Entering main loop" in log.read_text()):
            time.sleep(0.05)
        assert "Entering main loop" in log.read_text()
        time.sleep(0.3)
        server.kill()
        server.wait()
        _, err = proc.communicate(timeout=30)
    finally:
        proc.kill()
        server.kill()
    assert proc.returncode != 0
    assert "fatal IO error" in err.decode()


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGINT])
def test_quit_event_ends_the_loop_in_order(make_app, signal_number):
    app = make_app("import kr, sv\nsv.updatescene(kr.cell('', '', '', 1))\n"
                   "sv.setshutdownscript(sv.compile(\"print('SHUTDOWN HOOK')\"))\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(app.root / "quenvale")], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    log = app.root / "log.txt"
    deadline = time.time() + 30
    while time.time() < deadline and not (log.is_file() and "Entering main loop" in log.read_text()):
        time.sleep(0.05)
    time.sleep(0.3)
    proc.send_signal(signal_number)  # the window system turns it into a quit request
    out, _ = proc.communicate(timeout=30)
    assert proc.returncode == 0
    assert "SHUTDOWN HOOK" in out.decode()
    assert log.read_text().endswith("Shutting down Python... ok\nExiting\n")
