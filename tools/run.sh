#!/usr/bin/env bash
# Builds the program alone (tests and benchmarks are built by tools/test.sh and tools/bench.sh)
# and opens the default world.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh quenvale
exec build/quenvale "$@"
