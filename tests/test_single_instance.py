"""The single instance: a second start of the same program file hands its arguments over a Unix
socket to the running one and exits 0, leaving the running instance's log whole."""
import os
import socket
import subprocess
import threading
import time

import pytest

FIRST = """import kr, sv
sv.updatescene(kr.createcell(kr.createslice('', '', 'scene'), 'slab'))
print('FIRST', sv.args(), flush=True)
sv.setnewinstancescript(sv.compile("print('HANDED', sv.args(), flush=True)\\nsv.exit()"))
"""
HANDED_LINES = "Existing instance found and arguments sent so quitting... ok\n"


def runtime_dir(tmp_path):
    d = tmp_path / "runtime"
    d.mkdir(mode=0o700, exist_ok=True)
    return d


def socket_file(directory, program):
    h = 14695981039346656037
    for c in os.path.realpath(program).encode():
        h = ((h ^ c) * 1099511628211) % (1 << 64)
    return os.path.join(directory, f"quenvale-{h:016x}.socket")


def environment(runtime):
    return dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=str(runtime))


def start(app, runtime, args=()):
    proc = subprocess.Popen([str(app.root / "quenvale"), *args], env=environment(runtime),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    log = app.root / "log.txt"
    deadline = time.time() + 30
    while time.time() < deadline and not (log.is_file() and "Entering main loop" in log.read_text()):
        assert proc.poll() is None, proc.communicate()
        time.sleep(0.05)
    return proc


def finish(proc):
    """(stdout, stderr) of the ended instance."""
    try:
        return proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


@pytest.mark.parametrize("args, handed", [
    (["a", "b c"], "HANDED ('a', 'b c')"),
    ([], "HANDED ()"),  # an empty payload empties the list
    (["", "x"], "HANDED ('', 'x')"),
])
def test_second_start_hands_its_arguments_over_and_keeps_the_log(make_app, tmp_path, args, handed):
    runtime = runtime_dir(tmp_path)
    app = make_app(FIRST)
    first = start(app, runtime, ["first", "arguments"])
    before = (app.root / "log.txt").read_text()
    second = app.run(args, env={"XDG_RUNTIME_DIR": str(runtime)})
    out, err = finish(first)
    assert second.status == 0
    assert second.stdout == HANDED_LINES
    assert "FIRST ('first', 'arguments')" in out
    assert handed + "\n" in out, out
    assert first.returncode == 0
    log = (app.root / "log.txt").read_text()
    assert log.startswith(before), "the running instance's log lost lines"
    assert log.count("Starting up") == 1
    assert log.count(HANDED_LINES) == 1
    assert log.endswith("Exiting\n")
    assert not os.path.exists(socket_file(runtime, app.root / "quenvale")), "the socket outlives its instance"


def test_a_stale_socket_is_replaced(make_app, tmp_path):
    runtime = runtime_dir(tmp_path)
    app = make_app(FIRST)
    stale = socket.socket(socket.AF_UNIX)
    stale.bind(socket_file(runtime, app.root / "quenvale"))  # bound, never listening: as after a crash
    stale.close()
    first = start(app, runtime)
    assert "Looking for existing instance... ok\n" in (app.root / "log.txt").read_text()
    second = app.run(["again"], env={"XDG_RUNTIME_DIR": str(runtime)})
    out, err = finish(first)
    assert second.status == 0 and second.stdout == HANDED_LINES
    assert "HANDED ('again',)" in out


def test_a_hung_instance_is_waited_for_a_bounded_time(make_app, tmp_path):
    runtime = runtime_dir(tmp_path)
    app = make_app("import sv\nprint('STARTED', sv.args())\nsv.exit()\n")
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(socket_file(runtime, app.root / "quenvale"))
    listener.listen()
    received = []

    def hang():
        peer, _ = listener.accept()
        received.append(peer.recv(100))
        time.sleep(6)  # never answers
        peer.close()

    thread = threading.Thread(target=hang, daemon=True)
    thread.start()
    began = time.time()
    run = app.run(["x", "y"], env={"XDG_RUNTIME_DIR": str(runtime)}, timeout=30)
    elapsed = time.time() - began
    listener.close()
    assert received == [b"x\0y\0"]
    assert run.status == 0
    assert "STARTED ('x', 'y')" in run.stdout
    assert "Looking for existing instance... ok\n" in run.log
    assert 1.9 < elapsed < 6, elapsed


@pytest.mark.skipif(os.geteuid() != 0, reason="handing a directory to another user needs root")
def test_a_socket_directory_of_another_user_is_refused(make_app, tmp_path):
    foreign = tmp_path / "foreign"
    foreign.mkdir(mode=0o777)
    os.chown(foreign, 65534, 65534)
    run = make_app("import sv\nprint('STARTED')\nsv.exit()\n").run(env={"XDG_RUNTIME_DIR": str(foreign)})
    assert run.status == 0 and "STARTED" in run.stdout
    assert "Looking for existing instance... WARNING\n" in run.log
    assert f"  '{foreign}' is not a directory of this user's own: no single instance\n" in run.log
    assert os.listdir(foreign) == []


def test_an_error_in_the_new_instance_hook_is_printed_and_the_arguments_still_taken(make_app, tmp_path):
    runtime = runtime_dir(tmp_path)
    app = make_app("""import kr, sv
sv.updatescene(kr.createcell(kr.createslice('', '', 'scene'), 'slab'))
sv.setnewinstancescript(sv.compile("print('ARGS', sv.args(), flush=True)\\nsv.exit()\\nraise ValueError('hook broke')"))
""")
    first = start(app, runtime)
    second = app.run(["z"], env={"XDG_RUNTIME_DIR": str(runtime)})
    out, err = finish(first)
    assert second.status == 0 and second.stdout == HANDED_LINES
    assert "ARGS ('z',)" in out
    assert "ValueError: hook broke" in err + out
    assert first.returncode == 0
