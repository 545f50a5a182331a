#!/usr/bin/env bash
# Builds the full data folder from the real corpus on two cores and prints
# the wall time, the peak memory (the builder and its font step), the
# folder's size, and the numbers of texts and characters.
#
# usage: bench/mkdata_bench.sh [BUILD_DIR]   (default build/release, built with
#        cmake -DCMAKE_BUILD_TYPE=Release; the folder goes to BUILD_DIR/bench-data)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
builder="$build/tools/corvel-mkdata"
[ -x "$builder" ] || { echo "mkdata_bench: no $builder (build the tree first)" >&2; exit 1; }
source_dir=$(scripts/fetch-corpus.sh)
out="$build/bench-data/data"
rm -rf "$build/bench-data"
mkdir -p "$build/bench-data"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
/usr/bin/time -f "%e %M" -o "$report" taskset -c 0,1 "$builder" --quiet --source "$source_dir" --out "$out" \
  > "$build/bench-data/counts.txt"
read -r seconds peak_kb < "$report"
texts=$(awk '$1 == "texts" {print $2}' "$build/bench-data/counts.txt")
characters=$(awk '$1 == "characters" {print $2}' "$build/bench-data/counts.txt")
size_mb=$(du -sm "$out" | cut -f1)
printf 'full build on 2 cores: %s s (limit 120 s)\n' "$seconds"
printf 'peak memory:           %d MB (limit 4096 MB)\n' "$((peak_kb / 1024))"
printf 'data folder:           %s MB, %s files\n' "$size_mb" "$(find "$out" -type f | wc -l)"
printf 'texts:                 %s\n' "$texts"
printf 'characters:            %s\n' "$characters"
