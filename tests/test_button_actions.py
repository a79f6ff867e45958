"""Button actions from real X input: the input hook runs once after each of them."""
import os
import subprocess
import time

SCRIPT = """import kr, sv
sv.updatescene(kr.createcell(kr.createslice('', '', 'scene'), 'slab'))
sv.setcaption('button actions under test')
sv.setinputscript(sv.compile("print('INPUT', sv.lastinput(), flush=True)\\n"
                             "if sv.lastinput()[3:5] == ('escape', 0.0): sv.exit()"))
"""


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20, capture_output=True)


def test_each_press_and_release_runs_the_input_hook_once(make_app):
    app = make_app(SCRIPT)
    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(app.root / "quenvale")], cwd=app.root, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "button actions under test"],
                               capture_output=True, text=True, timeout=30)
        window = found.stdout.split()[0]
        xdotool("mousemove", "--window", window, "400", "300")
        time.sleep(0.3)
        xdotool("click", "--window", window, "1")
        xdotool("click", "--window", window, "4")
        xdotool("click", "--window", window, "5")
        xdotool("key", "--window", window, "Escape")
        out, err = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    lines = [line for line in out.splitlines() if line.startswith("INPUT")]
    assert lines == [
        "INPUT ('mouse', 0, 'button', 0, 1.0, '')",
        "INPUT ('mouse', 0, 'button', 0, 0.0, '')",
        # a wheel step is a press and release of button 4 (up) or 5 (down)
        "INPUT ('mouse', 0, 'button', 3, 1.0, '')",
        "INPUT ('mouse', 0, 'button', 3, 0.0, '')",
        "INPUT ('mouse', 0, 'button', 4, 1.0, '')",
        "INPUT ('mouse', 0, 'button', 4, 0.0, '')",
        "INPUT ('keyboard', 0, 'button', 'escape', 1.0, '')",
        "INPUT ('keyboard', 0, 'button', 'escape', 0.0, '')",
    ], out + err
    assert proc.returncode == 0
