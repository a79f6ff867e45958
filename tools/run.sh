#!/usr/bin/env bash
# Builds the program and opens the default world.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
exec build/quenvale "$@"
