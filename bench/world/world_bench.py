"""The default world's costs: opening a 1 MB text file, frames while paging through it and
typing into it (each step starts a sworph; every frame until the next step is timed, from one
refresh to the next, so the key's own work, the rebuild and the draw all count), and the time
to the first frame of the welcome world against that of an empty scene, side by side.

Usage: python3 bench/world/world_bench.py [build directory]
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
if len(sys.argv) > 1:
    os.environ["QUENVALE_BUILD"] = sys.argv[1]

from quenvale_app import AppDirectory, BUILD, start_xvfb  # noqa: E402

WORK = """
import time, sv, world
from world import keys
from world import layout as L
t0 = time.monotonic()
w = world.open_world()
doc = w.current
print("FIGURE open_seconds %f" % (time.monotonic() - t0), flush=True)
print("PAGES", doc.page_count(L.PER_PAGE), len(doc.text), flush=True)
steps = [("page down", "")] * 12 + [("page up", "")] * 4
steps += [(None, c) for c in "typing into a big file "] * 2
frames = {"page": [], "type": []}
state = {"i": 0, "last": None, "kind": None, "next": time.monotonic() + 1.0}
def tick():
    now = time.monotonic()
    if state["last"] is None:
        print("FIGURE open_to_frame %f" % (now - t0), flush=True)
    if state["last"] is not None and state["kind"]:
        frames[state["kind"]].append((now - state["last"]) * 1000)
    state["last"] = now
    if now >= state["next"]:
        if state["i"] == len(steps):
            for kind, xs in frames.items():
                xs.sort()
                print("FIGURE %s_max %f" % (kind, xs[-1]))
                print("FIGURE %s_p99 %f" % (kind, xs[int(len(xs) * 0.99)]))
                print("FIGURE %s_p95 %f" % (kind, xs[int(len(xs) * 0.95)]))
                print("FIGURE %s_median %f" % (kind, xs[len(xs) // 2]))
                print("FIGURE %s_frames %d" % (kind, len(xs)))
            sv.exit()
            return
        key, char = steps[state["i"]]
        state["i"] += 1
        state["kind"] = "page" if key else "type"
        if key:
            keys.key(w, key, "")
        else:
            keys.key(w, char if char != " " else "space", char)
        w.show()
        state["next"] = now + (0.6 if key else 0.12)
sv.setrefreshscript(sv.compile("tick()"))
"""

FIRST = """
import time, sv
{prelude}
def _first():
    print("FIRST %.6f" % time.monotonic(), flush=True)
    sv.exit()
sv.setrefreshscript(sv.compile("_first()"))
"""

EMPTY = """import kr
kr.createdimkey('d.2')
c = kr.createcell(kr.createslice('', '', 'scene'), 'slab')
sv.updatescene(c)"""

ONE_TEXT = """import kr
for name in ('d.2', 'd.font', 'd.text'):
    kr.createdimkey(name)
c = kr.createcell(kr.createslice('', '', 'scene'), 'tetroid')
kr.brek(c, 'd.font', 'DejaVu Sans Mono')
kr.brek(c, 'd.text', 'x')
sv.updatescene(c)"""

WELCOME = """import world
world.open_world()"""


def big_text(size=1 << 20):
    random.seed(7)
    words = ["space", "linked", "text", "permascroll", "strand", "piece", "page", "a", "the", "of", "world",
             "document", "quenvale", "and", "camera", "sworph"]
    out, n = [], 0
    while n < size:
        line = " ".join(random.choice(words) for _ in range(random.randint(3, 14))) + "\n"
        out.append(line)
        n += len(line)
    return "".join(out)[:size]


def figures(output):
    out = {}
    for line in output.splitlines():
        if "FIGURE " in line:
            _, name, value = line[line.index("FIGURE "):].split()
            out[name] = float(value)
    return out


def first_frame(app, env):
    start = time.monotonic()
    proc = subprocess.run([str(app.root / "quenvale")], capture_output=True, text=True, timeout=120, env=env,
                          cwd=tempfile.gettempdir())
    for line in proc.stdout.splitlines():
        if "FIRST " in line:
            return float(line[line.index("FIRST ") + 6:].split()[0]) - start
    raise RuntimeError(proc.stdout + proc.stderr)


def main():
    xvfb = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                       XDG_DATA_HOME=str(tmp / "data"), XDG_RUNTIME_DIR=str(tmp))
            big = tmp / "big.txt"
            big.write_text(big_text())
            app = AppDirectory(tmp / "work", (BUILD / "scripts" / "startup.py").read_text().replace(
                "world.open_world()\n", "") + WORK)
            proc = subprocess.run([str(app.root / "quenvale"), str(big)], capture_output=True, text=True,
                                  timeout=600, env=env)
            got = figures(proc.stdout)
            if "page_max" not in got:
                raise RuntimeError(proc.stdout[-3000:] + proc.stderr[-3000:])
            print("\n".join(l for l in proc.stdout.splitlines() if "FIGURE" in l or "PAGES" in l))
            empty = AppDirectory(tmp / "empty", FIRST.format(prelude=EMPTY))
            welcome = AppDirectory(tmp / "welcome", FIRST.format(prelude=WELCOME))
            text = AppDirectory(tmp / "text", FIRST.format(prelude=ONE_TEXT))
            ours, floor, one_text = [], [], []
            for _ in range(9):
                shutil.rmtree(tmp / "data", ignore_errors=True)  # the welcome world each time, not a saved one
                ours.append(first_frame(welcome, env))
                floor.append(first_frame(empty, env))
                one_text.append(first_frame(text, env))
            print("start-up seconds: welcome", ["%.3f" % s for s in ours], "empty", ["%.3f" % s for s in floor])
            print("start-up ratio: median %.2f, fastest %.2f" % (statistics.median(ours) / statistics.median(floor),
                                                                min(ours) / min(floor)))
            # Much of the difference is the font's glyph atlas, which any text at all costs.
            print("one text of the same font", ["%.3f" % s for s in one_text])
    finally:
        if xvfb:
            xvfb.terminate()
    print("ROW\tworld: open a 1 MB text file to its first frame (s, at most 2)\t%g\t0\ts\t2" % got["open_to_frame"])
    print("ROW\tworld: slowest frame paging through 1 MB (ms, under 33)\t%g\t0\tms\t33" % got["page_max"])
    print("ROW\tworld: slowest frame typing into 1 MB (ms, under 33)\t%g\t0\tms\t33" % got["type_max"])
    print("ROW\tworld: welcome world to first frame / empty scene\t%g\t%g\tms\t1.5" %
          (statistics.median(ours) * 1e3, statistics.median(floor) * 1e3))
    print("ROW\tworld: welcome world to first frame / one text in its font\t%g\t%g\tms\t1.5" %
          (statistics.median(ours) * 1e3, statistics.median(one_text) * 1e3), flush=True)


if __name__ == "__main__":
    main()
