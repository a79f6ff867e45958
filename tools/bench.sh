#!/usr/bin/env bash
# Builds and runs every benchmark, then prints one table: each figure beside its floor measured
# in the same run, the ratio and the target, and the scale table. Under a private X server when
# there is no display (the renderer needs a window).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" /usr/bin/python3 bench/run_all.py build
fi
exec /usr/bin/python3 bench/run_all.py build
