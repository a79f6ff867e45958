#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its figures and its ratio to a floor measured in
# the same run. Under a private X server when there is no display (the renderer needs a window).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
run() {
  echo "== $*"
  if [ -z "${DISPLAY:-}" ]; then xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"; else "$@"; fi
}
for bench in build/bench_*; do
  [ -x "$bench" ] && run "$bench"
done
run /usr/bin/python3 bench/scripting/call_overhead.py build
