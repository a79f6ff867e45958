#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
# Packages named as arguments are installed too: tools/fuzz.sh asks for clang this way, which
# nothing else needs.
set -euo pipefail
packages=(g++ cmake libsdl2-dev libgl-dev libglu1-mesa-dev libglew-dev libfreetype-dev
  libfreeimage-dev libfontconfig-dev python3-dev fonts-dejavu-core fonts-liberation
  fonts-liberation2 xvfb xauth libgl1-mesa-dri libgtest-dev libbenchmark-dev python3-pytest xdotool
  xclip "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -q && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
