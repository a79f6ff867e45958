#!/usr/bin/env bash
# Set-up and build: installs missing packages, configures and builds into build/. With target
# names as arguments only those are built (and what they need); without, everything.
# With --sanitize first: the same into build-asan/, with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir=build-asan
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  # The GL driver is linked in so that it stays loaded to the end: otherwise it is unloaded when
  # the display closes, and LeakSanitizer then finds the blocks only it pointed to in a module it
  # can no longer name, so no suppression can name them either. The driver file is found under
  # its own name through a link in build-asan/gl-driver/.
  driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
  soname=$(readelf -d "$driver" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  mkdir -p $dir/gl-driver
  ln -sf "$driver" "$dir/gl-driver/$soname"
  keep="-Wl,--no-as-needed $PWD/$dir/gl-driver/$soname -Wl,--as-needed -Wl,-rpath,$PWD/$dir/gl-driver"
  cmake -S . -B $dir -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined $keep" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
else
  dir=build
  cmake -S . -B $dir -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build $dir -j"$(nproc)" "${targets[@]}"
