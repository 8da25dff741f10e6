#!/bin/sh
# usage: finds_violations.sh PYTHON CHECK_SCRIPT
set -e
python=$1; check=$2
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/driver/engine" "$tree/driver/services" "$tree/platform/host" "$tree/platform/extra"
printf '#include "driver/services/timer.h"\n' > "$tree/driver/engine/voice.h"
: > "$tree/driver/services/timer.h"
printf '#include "platform/host/b.h"\n' > "$tree/platform/host/a.cpp"
: > "$tree/platform/host/a.h"
printf '#include "platform/host/a.h"\n' > "$tree/platform/host/b.cpp"
: > "$tree/platform/host/b.h"
: > "$tree/platform/extra/c.h"
if "$python" "$check" "$tree" > "$tree/out"; then
  echo "a tree with violations passed"; exit 1
fi
grep -q "driver/engine/voice.h: includes driver/services/timer.h: layer 'engine' does not use 'services'" "$tree/out"
grep -q "include cycle between modules: platform/host/a <-> platform/host/b" "$tree/out"
grep -q "platform/extra/c.h: in no layer" "$tree/out"
test "$(wc -l < "$tree/out")" -eq 3
# The same tree without them passes.
: > "$tree/driver/engine/voice.h"; : > "$tree/platform/host/b.cpp"; rm "$tree/platform/extra/c.h"
"$python" "$check" "$tree"
