"""Drives the program with real X input: xdotool sends keys, clicks and pointer moves to its
window; what the input hook prints comes back as lines. Each run has an X server of its own:
key and modifier state is per server, and tests run side by side."""
import contextlib
import os
import subprocess

CAPTION = "quenvale under x input"

PRELUDE = f"""import kr, sv
sv.updatescene(kr.createcell(kr.createslice('', '', 'scene'), 'slab'))
sv.setcaption({CAPTION!r})
"""


_display = {}


def xdotool(*args):
    env = dict(os.environ, **_display)
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=20, capture_output=True, env=env)


def x_client(command, **options):
    """Runs another X client (xclip) on the server of the current run."""
    return subprocess.run(command, env=dict(os.environ, **_display), timeout=10, **options)


@contextlib.contextmanager
def own_x_server():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write_fd,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = ":" + f.readline().strip()
    _display["DISPLAY"] = display
    try:
        yield display
    finally:
        _display.clear()
        server.terminate()
        server.wait()


def drive(app, actions, timeout=60):
    """Starts the program on an X server of its own, waits for its window, calls
    actions(window id), then waits for it to end (the script must exit by itself); returns
    (stdout, stderr, status)."""
    with own_x_server() as display:
        env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", DISPLAY=display)
        proc = subprocess.Popen([str(app.root / "quenvale")], cwd=app.root, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--name", CAPTION],
                                   capture_output=True, text=True, timeout=30, env=env)
            window = found.stdout.split()[0]
            actions(window)
            out, err = proc.communicate(timeout=timeout)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    return out, err, proc.returncode


def lines(out, tag):
    """What follows `tag` on each line that has it (a log text may start the line)."""
    return [line.split(tag + " ", 1)[1] for line in out.splitlines() if tag + " " in line]
