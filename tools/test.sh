#!/usr/bin/env bash
# Builds the program and runs every test, under a private X server when there is no display.
# With --sanitize: the whole suite again, built into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report, a leak included, fails the test that ran into it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  tools/build.sh --sanitize
  # Leaks of the interpreter, SDL and the GL driver are theirs (tools/sanitizers/lsan.supp).
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # Tests that cannot hold under a sanitizer skip themselves on this (an address-space limit).
  export QUENVALE_SANITIZED=1
else
  tools/build.sh
fi
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
ctest=(ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${ctest[@]}"
fi
exec "${ctest[@]}"
