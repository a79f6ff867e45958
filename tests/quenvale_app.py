"""Runs the built program in a temporary application directory of a test's own.

A test gives the start-up script (and optionally more files); the program is copied, not
linked, because it finds its directory through /proc/self/exe.
"""
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

BUILD = Path(os.environ.get("QUENVALE_BUILD", Path(__file__).resolve().parent.parent / "build"))


@dataclass
class Run:
    status: int
    stdout: str
    stderr: str
    log: str
    directory: Path

    def log_lines(self):
        return self.log.split("\n")


class AppDirectory:
    """A copy of the program with scripts/, python/ and fonts/ beside it."""

    def __init__(self, root: Path, startup: str = ""):
        self.root = Path(root)
        self.root.mkdir(parents=True, exist_ok=True)
        shutil.copy2(BUILD / "quenvale", self.root / "quenvale")
        for sub in ("scripts", "python", "fonts"):
            src = BUILD / sub
            if src.exists():
                shutil.copytree(src, self.root / sub, dirs_exist_ok=True)
            else:
                (self.root / sub).mkdir(exist_ok=True)
        self.write("scripts/startup.py", startup)

    def write(self, relative: str, text, mode="w"):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(text, bytes):
            path.write_bytes(text)
        else:
            path.write_text(text)
        return path

    def run(self, args=(), timeout=60, env=None, cwd=None) -> Run:
        environment = dict(os.environ)
        environment.setdefault("SDL_VIDEODRIVER", "x11")
        environment.setdefault("SDL_AUDIODRIVER", "dummy")
        environment.update(env or {})
        proc = subprocess.run([str(self.root / "quenvale"), *args], cwd=cwd or tempfile.gettempdir(),
                              env=environment, capture_output=True, timeout=timeout)
        log_path = self.root / "log.txt"
        log = log_path.read_bytes().decode("utf-8", "surrogateescape") if log_path.is_file() else ""
        return Run(proc.returncode, proc.stdout.decode("utf-8", "surrogateescape"),
                   proc.stderr.decode("utf-8", "surrogateescape"), log, self.root)


def start_xvfb():
    """Starts a private X server when there is no display; returns the process or None."""
    if os.environ.get("DISPLAY"):
        return None
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    os.environ["DISPLAY"] = ":" + number
    return proc
