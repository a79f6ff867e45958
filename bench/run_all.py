"""Runs every benchmark and prints one table: what was measured, our figure, the floor measured
in the same run, their ratio and the target; then the scale table, the cost of each input at
sizes from 10,000 to 320,000 and the most any doubling costs.

Usage: python3 bench/run_all.py [build directory]   (tools/bench.sh runs it under an X server)

Programs named build/bench_* print their own rows ("ROW" and "SCALE" lines, bench/table_row.h);
the frame, memory and start-up rows compare separate programs, run here side by side: the
renderer's still frame against bench/floors/boxes.cpp, the program's first frame against
bench/floors/bare_window.cpp.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
os.environ["QUENVALE_BUILD"] = str(BUILD)
sys.path.insert(0, str(ROOT / "tests"))

from quenvale_app import AppDirectory  # noqa: E402

rows = []    # (path, ours, floor, unit, target)
scales = []  # (input, target, [(size, seconds)])


def take(output):
    for line in output.splitlines():
        parts = line.split("\t")
        if parts[0] == "ROW" and len(parts) == 6:
            rows.append((parts[1], float(parts[2]), float(parts[3]), parts[4], float(parts[5])))
        elif parts[0] == "SCALE" and len(parts) > 3:
            points = [(int(p.split(":")[0]), float(p.split(":")[1])) for p in parts[3:]]
            scales.append((parts[1], float(parts[2]), points))


def run(command, timeout=1800):
    print("==", " ".join(str(c) for c in command), flush=True)
    proc = subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=timeout)
    sys.stdout.write(proc.stdout)
    sys.stdout.write(proc.stderr)
    sys.stdout.flush()
    return proc.stdout


def figures(output):
    out = {}
    for line in output.splitlines():
        if line.startswith("FIGURE "):
            _, name, value = line.split()
            out[name] = float(value)
    return out


def frame_rows():
    """Still frames and memory per vunit against the box floors; three side-by-side rounds."""
    for n in (10000, 50000):
        ours, per_box, merged = [], [], []
        for _ in range(3):
            ours.append(figures(run([BUILD / "frames_still", n])))
            per_box.append(figures(run([BUILD / "floor_boxes", "per_box", n])))
            merged.append(figures(run([BUILD / "floor_boxes", "merged", n])))

        def median(runs, name):
            return statistics.median(r[name] for r in runs)

        label = f"{n:,}"
        rows.append((f"frame: still frame of {label} slabs / one buffer per box", median(ours, "frame_ms"),
                     median(per_box, "frame_ms"), "ms", 1.3))
        if n == 50000:
            rows.append((f"frame: still frame of {label} slabs / merged into one draw", median(ours, "frame_ms"),
                         median(merged, "frame_ms"), "ms", 3))
            rows.append((f"memory: per vunit of {label} slabs / per box", median(ours, "bytes_per_box"),
                         median(per_box, "bytes_per_box"), "bytes", 1.2))


FIRST_FRAME = """import kr, sv
kr.createdimkey('d.2')
c = kr.createcell(kr.createslice('', '', 'scene'), 'slab')
sv.updatescene(c)
sv.setrefreshscript(compile('import time\\nprint("FIRST %.6f" % time.monotonic(), flush=True)\\nsv.exit()', 'hook', 'exec'))
"""


def first_frame_seconds(command):
    start = time.monotonic()
    proc = subprocess.run(command, capture_output=True, text=True, timeout=120, cwd=tempfile.gettempdir())
    for line in proc.stdout.splitlines():
        if line.startswith("FIRST "):
            return float(line.split()[1]) - start
    raise RuntimeError("no first frame from %s: %s %s" % (command[0], proc.stdout, proc.stderr))


def startup_rows():
    """Time to the first drawn frame against a bare window; the medians of twenty-five side-by-side
    runs, as the first swap of each waits for the display's next refresh, a wait that varies from
    run to run."""
    with tempfile.TemporaryDirectory() as tmp:
        app = AppDirectory(Path(tmp) / "app", FIRST_FRAME)
        env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        os.environ.update(env)
        ours, floor = [], []
        for _ in range(25):
            ours.append(first_frame_seconds([str(app.root / "quenvale")]))
            floor.append(first_frame_seconds([str(BUILD / "floor_bare_window")]))
    print("== start-up to the first frame: ours", ["%.3f" % s for s in ours], "floor", ["%.3f" % s for s in floor])
    rows.append(("start-up: to the first drawn frame / bare window", statistics.median(ours) * 1e3,
                 statistics.median(floor) * 1e3, "ms", 1.3))


def print_table():
    print()
    width = max(len(r[0]) for r in rows)
    print(f"{'path':<{width}}  {'ours':>12}  {'floor':>12}  {'ratio':>7}  {'target':>8}")
    over = 0
    for path, ours, floor, unit, target in rows:
        # A row without a floor holds a fixed limit: the figure itself is compared with it.
        ratio = ours / floor if floor else ours
        mark = "" if not target else ("ok" if ratio <= target else "OVER")
        over += mark == "OVER"
        floor_text = f"{floor:>12.4g}" if floor else f"{'-':>12}"
        ratio_text = f"{ratio:>7.2f}" if floor else f"{'-':>7}"
        print(f"{path:<{width}}  {ours:>12.4g}  {floor_text}  {ratio_text}  {'<= %g' % target if target else '':>8}"
              f"  {mark:<4}  {unit}")
    if scales:
        print()
        sizes = sorted({s for _, _, points in scales for s, _ in points})
        name_width = max(len(s[0]) for s in scales)
        print(f"{'scale (seconds)':<{name_width}}  " + "  ".join(f"{s:>9,}" for s in sizes)
              + "  worst doubling  target")
        for name, target, points in scales:
            by_size = dict(points)
            ordered = [by_size[s] for s in sizes if s in by_size]
            worst = max(b / a for a, b in zip(ordered, ordered[1:]))
            mark = "ok" if worst <= target else "OVER"
            over += mark == "OVER"
            print(f"{name:<{name_width}}  " + "  ".join(f"{by_size[s]:>9.4g}" if s in by_size else " " * 9
                                                       for s in sizes)
                  + f"  {worst:>14.2f}  <= {target:g}  {mark}")
    print(f"\n{over} over target" if over else "\nevery ratio within its target")


def main():
    for program in sorted(BUILD.glob("bench_*")):
        if program.is_file() and os.access(program, os.X_OK):
            take(run([program]))
    take(run(["/usr/bin/python3", ROOT / "bench/scripting/call_overhead.py", BUILD]))
    take(run(["/usr/bin/python3", ROOT / "bench/world/world_bench.py", BUILD]))
    frame_rows()
    startup_rows()
    print_table()


if __name__ == "__main__":
    main()
