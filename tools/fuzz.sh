#!/usr/bin/env bash
# Longer fuzzing runs (not part of the test suite): installs clang when missing, builds the fuzz
# targets with libFuzzer and the address and undefined-behaviour sanitizers into build-fuzz/,
# then runs the named targets (all by default) side by side, each in its own directory under
# build-fuzz/runs/ on a copy of its seed corpus, and prints each one's last status line.
#
#   tools/fuzz.sh [-n EXECUTIONS] [-j PROCESSES_PER_TARGET] [-t MAX_SECONDS] [target...]
#
# Targets: cellfiles_key_value cellfiles_xml cellfiles_binary scripting_calls. Crash inputs land
# in build-fuzz/runs/<target>/crashes/; replay one with build-fuzz/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
executions=10000000
processes=2
seconds=7200
while getopts "n:j:t:" option; do
  case $option in
    n) executions=$OPTARG ;;
    j) processes=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(cellfiles_key_value cellfiles_xml cellfiles_binary scripting_calls)

tools/setup.sh clang
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
corpus_of() {
  case $1 in
    cellfiles_*) echo "$root/fuzz/cellfiles/corpus/${1#cellfiles_}" ;;
    scripting_*) echo "$root/fuzz/scripting/corpus/${1#scripting_}" ;;
  esac
}
for t in "${targets[@]}"; do
  run=$root/build-fuzz/runs/$t  # absolute: the script target works in a directory of its own
  mkdir -p "$run/corpus" "$run/crashes"
  cp -n "$(corpus_of "$t")"/* "$run/corpus/"
  length=4096
  [ "$t" = scripting_calls ] && length=512  # 24 calls at most: longer inputs add little
  (cd "$run" && exec "$root/build-fuzz/fuzz_$t" -fork="$processes" -ignore_crashes=1 \
    -runs="$executions" -max_total_time="$seconds" -max_len="$length" -timeout=30 -close_fd_mask=1 \
    -artifact_prefix="$run/crashes/" "$run/corpus" >"$run/log.txt" 2>&1) &
done
wait
for t in "${targets[@]}"; do
  echo "$t: $(grep -E '^#[0-9]+' "build-fuzz/runs/$t/log.txt" | tail -1)"
  echo "  crash inputs: $(find "build-fuzz/runs/$t/crashes" -type f | wc -l)"
done
