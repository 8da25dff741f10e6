#!/usr/bin/env bash
# Builds every libFuzzer harness (targets named fuzz_*) with clang in
# ./build-fuzz and runs each for SECONDS on its corpus fuzz/<area>/corpus,
# JOBS harnesses at a time (default: one per core). Every library is
# instrumented too (fuzzer coverage, address and undefined behaviour
# sanitizers). Fails when any harness finds something; its log is printed
# and the input that failed is kept as build-fuzz/<target>-crash-* (or
# -timeout-, -oom-, -leak-).
#
# usage: scripts/fuzz.sh SECONDS [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [JOBS]}
jobs=${2:-$(nproc)}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "scripts/fuzz.sh: SECONDS must be a number" >&2; exit 2; }
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "scripts/fuzz.sh: JOBS must be a positive number" >&2; exit 2; }

sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Tools the build runs (generators) are instrumented as well; leaks in them
# are not this script's subject.
export ASAN_OPTIONS=detect_leaks=0
cmake -S . -B build-fuzz -G Ninja -DSOUNDDRV_FUZZ=ON -DSOUNDDRV_BENCH=OFF -DSOUNDDRV_WEB=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
mapfile -t targets < <(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "scripts/fuzz.sh: no fuzz_ targets"
  exit 0
fi
cmake --build build-fuzz --target "${targets[@]}"
unset ASAN_OPTIONS

# New inputs go to scratch directories; the corpora in the repository stay
# as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# fuzz_one TARGET: one harness for SECONDS; its output in $scratch/TARGET.log.
fuzz_one() {
  local target=$1 exe area corpus
  exe=$(find build-fuzz/fuzz -type f -name "$target" -perm -u+x | head -n 1)
  area=$(basename "$(dirname "$exe")")
  corpus=fuzz/$area/corpus
  if [ ! -d "$corpus" ]; then
    echo "scripts/fuzz.sh: $target has no corpus $corpus" > "$scratch/$target.log"
    return 1
  fi
  mkdir -p "$scratch/$target"
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/"$target"- "$scratch/$target" "$corpus" > "$scratch/$target.log" 2>&1
}

echo "== ${#targets[@]} harnesses for ${seconds}s each, $jobs at a time"
declare -A running=()
failed=()
# finish_one PID STATUS: reports the harness that ended.
finish_one() {
  local pid=$1 target=${running[$1]}
  if [ "$2" -eq 0 ]; then
    echo "-- $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target.log" | grep -o '[0-9]*$') runs," \
         "$(grep -o 'cov: [0-9]*' "$scratch/$target.log" | tail -n 1)"
  else
    echo "!! $target found something:"
    tail -n 60 "$scratch/$target.log"
    failed+=("$target")
  fi
  unset "running[$pid]"
}
for target in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do
    status=0
    wait -n -p done_pid || status=$?
    finish_one "$done_pid" "$status"
  done
  fuzz_one "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
  status=0
  wait -n -p done_pid || status=$?
  finish_one "$done_pid" "$status"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "scripts/fuzz.sh: findings in ${failed[*]}" >&2
  exit 1
fi
