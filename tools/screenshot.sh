#!/usr/bin/env bash
# Makes docs/welcome-world.png, the README's picture: the program itself draws the welcome world
# under a private X server (with an empty data directory, so no saved world opens) and saves its
# frame with sv.screenshot once the opening sworph is over.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh quenvale
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build/quenvale "$work/"
cp -r build/scripts build/python build/fonts "$work/"
cat >> "$work/scripts/startup.py" <<PY
import sv
_frames = [0]
def _picture():
    world.on_refresh()
    _frames[0] += 1
    if _frames[0] == 90:
        sv.screenshot("$PWD/docs/welcome-world.png")
        world.WORLD.saved_on_quit = True  # leave no save behind
        sv.exit()
sv.setrefreshscript(sv.compile("_picture()"))
PY
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$work/quenvale" > /dev/null
echo "docs/welcome-world.png"
