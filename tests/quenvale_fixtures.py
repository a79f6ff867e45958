"""Fixtures for tests that run the program: load with `-p quenvale_fixtures` (tests/ on PYTHONPATH)."""
import os

import pytest

from quenvale_app import AppDirectory, start_xvfb


@pytest.fixture(scope="session", autouse=True)
def display():
    proc = start_xvfb()
    yield os.environ.get("DISPLAY")
    if proc:
        proc.terminate()
        proc.wait()


@pytest.fixture
def make_app(tmp_path):
    """make_app(startup_script) -> AppDirectory; .run() gives status, stdout, stderr and log."""
    count = [0]

    def make(startup="", name=None):
        count[0] += 1
        return AppDirectory(tmp_path / (name or f"app{count[0]}"), startup)

    return make


@pytest.fixture
def run_script(make_app):
    """run_script(startup_script, args=(), ...) -> Run, in a fresh application directory."""

    def run(startup, *args, **kwargs):
        return make_app(startup).run(args, **kwargs)

    return run
