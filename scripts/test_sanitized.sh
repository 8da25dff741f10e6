#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers in
# ./build-asan (g++, any finding fatal) and runs the unit and tool tests
# there. The DOS programs and their DOSBox tests are left out: they are
# real-mode code that no sanitizer instruments, and the normal build runs
# them; so is the studio page (WebAssembly, tested by the normal build).
#
# usage: scripts/test_sanitized.sh
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DSOUNDDRV_DOS=OFF -DSOUNDDRV_WEB=OFF -DSOUNDDRV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan

# The sanitizers report into files, one per process, so that a tool's
# standard error stays what its tests expect (the runtime also prints a
# notice when the simulated PC switches stacks). Every report of a finding
# fails the run, also one from a tool whose test expected it to fail.
logs=build-asan/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:log_path=$PWD/$logs/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$PWD/$logs/ubsan
status=0
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" || status=$?
mapfile -t findings < <(grep -l -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$logs"/* 2>/dev/null || true)
for f in "${findings[@]}"; do
  echo "== $f"
  cat "$f"
done
if [ ${#findings[@]} -gt 0 ]; then
  echo "scripts/test_sanitized.sh: ${#findings[@]} sanitizer reports" >&2
  exit 1
fi
exit "$status"
