#!/usr/bin/env bash
# Compiles every driver, platform and installer source (all but the host
# builds) as real-mode DOS code, with warnings as errors, and prints the size
# of its code and data. Keeps portability and size from drifting silently.
#
# usage: cmake/dos_compile_check.sh [BUILD_DIR]
#   BUILD_DIR: a host build whose generated driver sources (the bank image)
#   are compiled too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mapfile -t flags < <(grep '^-' "$top/cmake/real_mode_flags.txt")
flags+=(-I"$top")

mapfile -t sources < <(cd "$top" && find driver platform install -name '*.cpp' -not -path 'platform/host/*' -not -path 'install/host/*' | sort)
if [ -n "$build" ] && [ -d "$build/generated" ]; then
  mapfile -t -O "${#sources[@]}" sources < <(find "$build/generated" -name '*.cpp' | sort)
fi

objects=()
for src in "${sources[@]}"; do
  path=$src; [ -f "$path" ] || path=$top/$src
  obj=$out/$(echo "$src" | tr '/' '_').o
  g++ "${flags[@]}" -c "$path" -o "$obj"
  objects+=("$obj")
done

echo "DOS compile check: ${#objects[@]} sources compiled as real-mode code"
size -t "${objects[@]}" | awk 'NR==1 || /TOTALS/ {print}' | sed 's#'"$out"'/##'
size -t "${objects[@]}" | awk '/TOTALS/ {printf "code+rodata %d bytes, data %d bytes, bss %d bytes\n", $1, $2, $3}'
