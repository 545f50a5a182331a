#!/usr/bin/env bash
# A corpus K times the sample, and the peers benchmark on it.
#
# The source package is laid out again in BUILD_DIR/scale/K/package: every
# file of it linked as it is, and the Song poems and lyrics (the collections
# that come in numbered shards) copied as many times as it takes for the
# searchable characters to reach K times the sample's, each copy under new
# shard numbers (so its books and catalogue lines get numbers of their own)
# and with new poem ids. The data folder is built from it with corvel-mkdata
# (its wall time and peak resident memory, as /usr/bin/time counts them,
# are printed and kept beside it; the package is kept too, for building the
# folder again by hand), then build/release/bench/peers_bench runs
# on it with the arguments after "--". K = 1 builds the sample as it is.
# A folder newer than the builder is reused.
#
# usage: bench/scale_bench.sh K [BUILD_DIR] [-- PEERS_BENCH_ARGS...]
#        (BUILD_DIR: a Release build, default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: bench/scale_bench.sh K [BUILD_DIR] [-- PEERS_BENCH_ARGS...]" >&2; exit 2; }
k=${1:-}
[[ "$k" =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
shift
build=build/release
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
if [ $# -gt 0 ]; then [ "$1" = "--" ] || usage; shift; fi
builder="$build/tools/corvel-mkdata"
bench="$build/bench/peers_bench"
[ -x "$builder" ] || { echo "scale_bench: no $builder (build the tree first)" >&2; exit 1; }
[ -x "$bench" ] || { echo "scale_bench: no $bench (bench/setup.sh installs what it needs)" >&2; exit 1; }
source_dir=$(scripts/fetch-corpus.sh)

# stale NAME: whether BUILD_DIR/scale/NAME/data needs building.
stale() {
  local dir="$build/scale/$1"
  [ ! -f "$dir/data/.corvel-mkdata" ] || [ "$builder" -nt "$dir/data/.corvel-mkdata" ] || [ ! -f "$dir/build.txt" ]
}

# build_folder NAME PACKAGE: builds BUILD_DIR/scale/NAME/data from PACKAGE
# when it is stale; prints the characters it holds.
build_folder() {
  local dir="$build/scale/$1" package=$2
  mkdir -p "$dir"
  if stale "$1"; then
    local report
    report=$(mktemp)
    /usr/bin/time -v -o "$report" "$builder" --quiet --source "$package" --out "$dir/data" > "$dir/counts.txt"
    {
      echo "seconds $(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$report")"
      echo "peak_kib $(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")"
    } > "$dir/build.txt"
    rm -f "$report"
  fi
  awk '$1 == "characters" {print $2}' "$dir/counts.txt"
}

base_chars=$(build_folder 1 "$source_dir")
name=$k
if [ "$k" != 1 ] && stale "$k"; then
  package="$build/scale/$k/package"
  rm -rf "$package"
  mkdir -p "$package"
  bench/scale_package.py "$source_dir" "$package" "$k" "$base_chars"
  build_folder "$k" "$package" >/dev/null
fi
chars=$(awk '$1 == "characters" {print $2}' "$build/scale/$name/counts.txt")
read -r _ seconds < <(grep '^seconds' "$build/scale/$name/build.txt")
read -r _ peak < <(grep '^peak_kib' "$build/scale/$name/build.txt")
printf 'scale %s: %s characters (%.2f x the sample), built in %s s, builder peak %d MB, data folder %s MB\n' \
  "$k" "$chars" "$(awk -v a="$chars" -v b="$base_chars" 'BEGIN {print a / b}')" "$seconds" "$((peak / 1024))" \
  "$(du -sm "$build/scale/$name/data" | cut -f1)"
"$bench" --data "$build/scale/$name/data" "$@"
