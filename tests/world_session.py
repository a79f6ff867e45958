"""A running default world to drive with real keys and clicks (xdotool) and to ask questions.

The start-up script is the bundled one plus a probe: each refresh it looks for a file of script
code beside the program, runs it in the interpreter's main namespace and writes what the code
put in `answer` to a reply file. So a test sees the program's own state while real input
reaches it through the X server.
"""
import os
import subprocess
import time

from quenvale_app import BUILD

STARTUP = (BUILD / "scripts" / "startup.py").read_text()

PROBE = r'''
import os as _os
import kr, qv, sv
from world.docs import to_bytes, to_str
_ASK = {ask!r}
_REPLY = {reply!r}
_SEEN = {seen!r}
_world_refresh = world.on_refresh
def _probe():
    _world_refresh()
    if _os.path.exists(_ASK):
        code = open(_ASK).read()
        _os.remove(_ASK)
        space = dict(globals())
        try:
            exec(code, space)
            text = repr(space.get("answer"))
        except Exception as e:
            text = "ERROR " + repr(e)
        with open(_REPLY + ".new", "w") as f:
            f.write(text)
        _os.replace(_REPLY + ".new", _REPLY)
world.on_refresh = _probe
_world_input = world.on_input
_seen = [0]
def _input():
    # F12, which the world leaves alone, tells the test that every earlier input has been taken.
    device, _, _, key, value, _ = sv.lastinput()
    if device == "keyboard" and key == "f12":
        if value == 1.0:
            _seen[0] += 1
            with open(_SEEN + ".new", "w") as f:
                f.write(str(_seen[0]))
            _os.replace(_SEEN + ".new", _SEEN)
        return
    _world_input()
world.on_input = _input
print("WORLD READY", flush=True)
'''


def data_env(root):
    """An environment whose data directory and running-instance socket lie inside the test's own
    directory, so tests running side by side neither share saves nor hand over to each other."""
    run = root / "run"
    run.mkdir(mode=0o700, parents=True, exist_ok=True)
    return {"XDG_DATA_HOME": str(root / "data"), "HOME": str(root / "home"), "XDG_RUNTIME_DIR": str(run)}


def startup_with_probe(root):
    return STARTUP + PROBE.format(ask=str(root / "ask.py"), reply=str(root / "reply.txt"), seen=str(root / "seen.txt"))


class Session:
    def __init__(self, app, args=(), env=None):
        self.app = app
        environment = dict(os.environ)
        environment.setdefault("SDL_VIDEODRIVER", "x11")
        environment.setdefault("SDL_AUDIODRIVER", "dummy")
        environment.update(env or {})
        # A display of its own: real key presses go to the focused window, and programs of
        # other tests on a shared display could take the focus away.
        self.xvfb, environment["DISPLAY"] = private_display()
        self.env = environment
        app.write("scripts/startup.py", startup_with_probe(app.root))
        self.out = open(app.root / "stdout.txt", "wb")
        self.proc = subprocess.Popen([str(app.root / "quenvale"), *args], env=environment, stdout=self.out,
                                     stderr=subprocess.STDOUT, cwd=str(app.root))
        self.window = None
        self.sent = 0
        self.wait_for(lambda: b"WORLD READY" in self.output_bytes(), "the world to start")
        self.window = self.find_window()

    def output_bytes(self):
        return (self.app.root / "stdout.txt").read_bytes()

    def output(self):
        return self.output_bytes().decode("utf-8", "replace")

    def wait_for(self, condition, what, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return
            if self.proc.poll() is not None:
                raise AssertionError("program ended (%s) while waiting for %s:\n%s" %
                                     (self.proc.returncode, what, self.output()))
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s:\n%s" % (what, self.output()))

    def find_window(self):
        out = subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.proc.pid)], capture_output=True,
                             text=True, timeout=20, env=self.env)
        ids = out.stdout.split()
        assert ids, out.stderr
        window = ids[-1]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=10, env=self.env)
        return window

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, timeout=30, env=self.env)

    def taken(self):
        """Waits until the program has taken every input sent so far."""
        self.sent += 1
        self.xdotool("key", "F12")
        seen = self.app.root / "seen.txt"
        self.wait_for(lambda: seen.exists() and seen.read_text() == str(self.sent), "the input to arrive")

    def keys(self, *names, ending=False):
        """Presses keys; ending: they end the program, so nothing can be taken after them."""
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", "--delay", "40", *names)
        if not ending:
            self.taken()

    def type(self, text):
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("type", "--delay", "40", text)
        self.taken()

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.15)
        self.xdotool("click", str(button))
        self.taken()

    def ask(self, code, timeout=20):
        """Runs code in the program; what it assigns to `answer`, as evaluated text."""
        reply = self.app.root / "reply.txt"
        if reply.exists():
            reply.unlink()
        ask = self.app.root / "ask.py"
        (self.app.root / "ask.new").write_text(code)
        os.replace(self.app.root / "ask.new", ask)
        self.wait_for(reply.exists, "an answer to %r" % code, timeout)
        text = reply.read_text()
        assert not text.startswith("ERROR"), text
        return eval(text)

    def settle(self, seconds=0.9):
        """Lets a sworph run out."""
        time.sleep(seconds)
        return self.ask("answer = 1")

    def screenshot(self, path):
        assert self.ask("answer = sv.screenshot(%r)" % str(path)) == 1
        return path

    def finish(self, timeout=30):
        try:
            status = self.proc.wait(timeout=timeout)
        finally:
            self.out.close()
        return status

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        self.xvfb.terminate()
        self.xvfb.wait()


def private_display():
    """(Xvfb process, display name) of a new X server."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    return proc, ":" + number
