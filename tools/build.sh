#!/usr/bin/env bash
# Set-up and build: installs missing packages, configures and builds into build/. With target
# names as arguments only those are built (and what they need); without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
