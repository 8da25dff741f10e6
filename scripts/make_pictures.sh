#!/usr/bin/env bash
# Draws the README's pictures of the bank's five pieces: the first 30
# seconds of each, as `sdtool roll` draws them.
#
#   scripts/make_pictures.sh [OUTDIR [SDTOOL]]   (default docs/pictures, build/tools/sdtool/sdtool)
#
# tests/roll checks that the committed pictures are what sdtool roll draws
# now; after a change to the drawing or the bank, run this and commit them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=${1:-$root/docs/pictures}
sdtool=${2:-$root/build/tools/sdtool/sdtool}
mkdir -p "$out"
piece=1
for song in 1 9 15 22 29; do
  "$sdtool" roll --song "$song" --seconds 30 -o "$out/piece$piece.png" >/dev/null
  piece=$((piece + 1))
done
