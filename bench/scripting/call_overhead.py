"""Cost of a script call into sv against the built-in abs(0), measured side by side in one run.

Usage: python3 bench/scripting/call_overhead.py [build directory]
"""
import os
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
if len(sys.argv) > 1:
    os.environ["QUENVALE_BUILD"] = sys.argv[1]

from quenvale_app import AppDirectory, start_xvfb  # noqa: E402

SCRIPT = """import sv, timeit
def best(stmt):
    return min(timeit.repeat(stmt, globals=globals(), number=200000, repeat=7)) / 200000
for name, stmt in [('abs(0)', 'abs(0)'), ('sv.time()', 'sv.time()'), ('sv.frametime()', 'sv.frametime()'),
                   ('sv.prompt()', 'sv.prompt()')]:
    print('BENCH', name, best(stmt) * 1e9)
sv.exit()
"""


def main():
    xvfb = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            run = AppDirectory(Path(tmp) / "app", SCRIPT).run(timeout=300)
    finally:
        if xvfb:
            xvfb.terminate()
    figures = {}
    for line in run.stdout.splitlines():
        if "BENCH " in line:
            _, name, ns = line[line.index("BENCH "):].split()
            figures[name] = float(ns)
    base = figures["abs(0)"]
    for name, ns in figures.items():
        print(f"{name:16s} {ns:8.1f} ns per call   {ns / base:5.2f} x abs(0)")
    ratio = figures["sv.time()"] / base
    print(f"sv.time() / abs(0) = {ratio:.2f} (target at most 3)")
    print(f"ROW\tscripting: sv.time() call / abs(0)\t{figures['sv.time()']:g}\t{base:g}\tns per call\t3", flush=True)


if __name__ == "__main__":
    main()
