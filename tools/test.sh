#!/usr/bin/env bash
# Builds the program and runs every test, under a private X server when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
ctest=(ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${ctest[@]}"
fi
exec "${ctest[@]}"
