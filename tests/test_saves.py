"""Saves through the real program: failures are reported, links are written through, leftovers
of killed saves are cleared, and default names stay in the current directory."""
import os
import subprocess

import pytest

SAVES = {
    "saveslice": "kr.saveslice(s, {path!r})",
    "savebin": "kr.savebin({path!r})",
    "saveslicelog": "kr.saveslicelog(s, {path!r})",
    "saveedl": "qv.saveedl(e, {path!r})",
    "savepermascroll": "qv.savepermascroll(p, {path!r})",
    "saveedllog": "qv.saveedllog(e, {path!r})",
}

PRELUDE = """import kr, qv, sv
s = kr.createslice('s', 'a', 'x')
for i in range(VALUES):
    kr.createcell(s, 'a value of some length ' * 8)
p = qv.createpermascroll(('s', 'a', 'p'))
qv.append(p, 'permascroll text ' * (VALUES * 8))
e = qv.createedl(('s', 'a', 'e'))
qv.insert(qv.createstrand(e), 0, p)
"""


def run_saves(run_script, paths, values=20):
    body = PRELUDE.replace("VALUES", str(values))
    for name, path in paths:
        body += f"print('RESULT', {name!r}, repr({SAVES[name].format(path=path)}))\n"
    run = run_script(body + "sv.exit()\n")
    assert run.status == 0, run.stderr
    assert "Traceback" not in run.stderr, run.stderr
    results = {}
    for line in run.stdout.splitlines():
        if "RESULT " in line:
            _, name, value = line[line.index("RESULT "):].split(" ", 2)
            results[name] = value
    return run, results


def warning(path, reason):
    return f"WARNING Could not save '{path}': {reason}\n"


def test_a_failed_save_returns_none_and_logs_why(run_script, tmp_path):
    (tmp_path / "a directory").mkdir()
    cases = {
        "saveslice": (tmp_path / "missing" / "x.krs", "No such file or directory"),
        "savebin": (tmp_path / "a directory", "Is a directory"),
        "saveslicelog": (tmp_path / "missing" / "x.slicelog", "No such file or directory"),
        "saveedl": (tmp_path / "a directory", "Is a directory"),
        "savepermascroll": (tmp_path / "missing" / "p", "No such file or directory"),
        "saveedllog": (tmp_path / "a directory", "Is a directory"),
    }
    run, results = run_saves(run_script, [(n, str(p)) for n, (p, _) in cases.items()])
    for name, (path, reason) in cases.items():
        assert results[name] == "None", name  # the documented result stays
        assert warning(path, reason) in run.log, name
        assert warning(path, reason) in run.stdout, name
    assert not [n for n in os.listdir(tmp_path) if n.startswith(".")]  # no temporary left
    assert os.listdir(tmp_path / "a directory") == []


@pytest.fixture
def small_file_system(tmp_path):
    """A 64 KiB file system of its own; skipped where mounting is not allowed."""
    mount = tmp_path / "small"
    mount.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(mount)],
                      capture_output=True).returncode != 0:
        pytest.skip("mounting a file system needs privileges")
    yield mount
    subprocess.run(["umount", "-l", str(mount)], capture_output=True)


def test_a_full_file_system_keeps_the_old_files(run_script, small_file_system):
    olds = {}
    for name in SAVES:
        path = small_file_system / f"{name}.out"
        path.write_text("old " + name)
        olds[name] = path
    # Whatever room is left is taken, so that even the smallest save finds none.
    fd = os.open(small_file_system / "filler", os.O_WRONLY | os.O_CREAT)
    try:
        while True:
            os.write(fd, b"x" * 1024)
    except OSError:
        pass
    os.close(fd)
    run, results = run_saves(run_script, [(n, str(p)) for n, p in olds.items()])
    for name, path in olds.items():
        assert results[name] == "None"
        assert warning(path, "No space left on device") in run.log, name
        assert path.read_text() == "old " + name, name
    assert sorted(os.listdir(small_file_system)) == sorted(["filler"] + [p.name for p in olds.values()])
    # A read-only file system says so.
    subprocess.run(["mount", "-o", "remount,ro", str(small_file_system)], check=True)
    run, results = run_saves(run_script, [("saveslice", str(olds["saveslice"]))], values=1)
    assert warning(olds["saveslice"], "Read-only file system") in run.log


def test_a_save_writes_through_a_symbolic_link(run_script, tmp_path):
    (tmp_path / "real").mkdir()
    (tmp_path / "links").mkdir()
    target = tmp_path / "real" / "slice.krs"
    target.write_text("old")
    os.chmod(target, 0o640)
    (tmp_path / "links" / "relative.krs").symlink_to("../real/slice.krs")
    (tmp_path / "links" / "chain.krs").symlink_to(tmp_path / "links" / "relative.krs")
    (tmp_path / "links" / "dangling.edl").symlink_to(tmp_path / "real" / "new.edl")
    run, results = run_saves(run_script, [("saveslice", str(tmp_path / "links" / "chain.krs")),
                                          ("saveedl", str(tmp_path / "links" / "dangling.edl"))])
    for link in ("relative.krs", "chain.krs", "dangling.edl"):
        assert (tmp_path / "links" / link).is_symlink(), link
    assert target.read_text().startswith("KEY=")
    assert os.stat(target).st_mode & 0o777 == 0o640
    assert (tmp_path / "real" / "new.edl").is_file()
    assert sorted(os.listdir(tmp_path / "real")) == ["new.edl", "slice.krs"]
    assert "WARNING" not in run.log


def test_a_save_removes_what_killed_saves_of_its_target_left(run_script, tmp_path):
    dead = subprocess.Popen(["true"])
    dead.wait()
    target = tmp_path / "x.krs"
    left = {
        f".x.krs.{dead.pid}.a1b2c3": False,      # a dead process's: removed
        f".x.krs.{os.getpid()}.a1b2c3": True,    # a running process's save: kept
        f".y.krs.{dead.pid}.a1b2c3": True,       # another target's: kept
        f".x.krs.notapid.a1b2c3": True,          # not the writer's form: kept
        "x.krs.a1b2c3": True,
    }
    for name in left:
        (tmp_path / name).write_text("partial")
    run, results = run_saves(run_script, [("saveslice", str(target))])
    assert target.read_text().startswith("KEY=")
    for name, kept in left.items():
        assert (tmp_path / name).exists() == kept, name


def test_a_killed_save_leaves_a_temporary_the_next_save_removes(make_app, tmp_path):
    target = tmp_path / "big.krs"
    app = make_app("import kr, sv\ns = kr.createslice('s', 'a', 'x')\n"
                   "for i in range(200000):\n    kr.createcell(s, 'v' * 200)\n"
                   f"print('SAVING', flush=True)\nwhile True:\n    kr.saveslice(s, {str(target)!r})\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([str(app.root / "quenvale")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    for line in proc.stdout:
        if b"SAVING" in line:
            break
    import time
    deadline = time.time() + 30
    while time.time() < deadline and not any(n.startswith(".big.krs.") for n in os.listdir(tmp_path)):
        time.sleep(0.005)
    proc.kill()
    proc.wait()
    assert any(n.startswith(".big.krs.") for n in os.listdir(tmp_path))
    again = make_app("import kr, sv\ns = kr.createslice('s', 'a', 'x')\nkr.createcell(s, 'v')\n"
                     f"kr.saveslice(s, {str(target)!r})\nsv.exit()\n").run()
    assert again.status == 0
    assert sorted(os.listdir(tmp_path)).count("big.krs") == 1
    assert not any(n.startswith(".big.krs.") for n in os.listdir(tmp_path))


def test_default_names_from_slice_names_stay_in_the_current_directory(make_app):
    app = make_app("import kr, sv\n"
                   "for name in ('../escaped', 'sub/dir/inner', '/abs/olute'):\n"
                   "    s = kr.createslice('s', 'a', name)\n"
                   "    kr.createcell(s, 'v')\n"
                   "    kr.saveslice(s)\n"
                   "    kr.saveslicelog(s)\n"
                   "kr.saveslice(kr.createslice('s', 'a', 'plain'), '../given.krs')\n"
                   "sv.exit()\n")
    run = app.run()
    assert run.status == 0, run.stderr
    here = app.root  # the program works in its own directory
    for stem in ("escaped", "inner", "olute"):
        assert (here / f"{stem}.krs").is_file(), stem
        assert (here / f"{stem}.slicelog").is_file(), stem
    assert not (here.parent / "escaped.krs").exists()
    assert not (here.parent / "escaped.slicelog").exists()
    assert not (here / "sub").exists()
    # A name the script gives is used as given.
    assert (here.parent / "given.krs").is_file()
