#!/usr/bin/env bash
# Builds the data folder from the real corpus, the subset and the full
# corpus, on two cores and on every CPU this process may use, and prints per
# build the wall time, the builder's own peak memory (as /usr/bin/time counts
# it) and the peak of the builder and its font step together (sampled every
# 0.1 s), then the full folder's size and its numbers of texts and characters,
# and the pair file's build alone (pair_file_bench) on two cores and on every
# CPU, with its size.
#
# usage: bench/mkdata_bench.sh [BUILD_DIR]   (default build/release, built with
#        cmake -DCMAKE_BUILD_TYPE=Release; the folders go to BUILD_DIR/bench-data)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
builder="$build/tools/corvel-mkdata"
[ -x "$builder" ] || { echo "mkdata_bench: no $builder (build the tree first)" >&2; exit 1; }
source_dir=$(scripts/fetch-corpus.sh)
rm -rf "$build/bench-data"
mkdir -p "$build/bench-data"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
all_cpus=$(taskset -pc $$ | sed 's/.*: //')

# Resident memory of a process and its descendants, in KiB.
tree_kib() {
  local total=0 pid kib
  for pid in $(pstree -pT "$1" 2>/dev/null | grep -o '([0-9]*)' | tr -d '()'); do
    kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}

# run LABEL CPUS [--subset]
run() {
  local label=$1 cpus=$2 subset=${3:-} out="$build/bench-data/$1/data" peak=0 now
  /usr/bin/time -f "%e %M" -o "$report" taskset -c "$cpus" "$builder" --quiet --source "$source_dir" --out "$out" \
    $subset > "$build/bench-data/$label.counts" &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    now=$(tree_kib "$pid")
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.1
  done
  wait "$pid"
  read -r seconds peak_kb < "$report"
  printf '%-22s %6s s   builder peak %5d MB   with the font step %5d MB   %s texts\n' "$label" "$seconds" \
    "$((peak_kb / 1024))" "$((peak / 1024))" "$(awk '$1 == "texts" {print $2}' "$build/bench-data/$label.counts")"
}

run subset-2-cores 0,1 --subset
run subset-all-cpus "$all_cpus" --subset
run full-2-cores 0,1
run full-all-cpus "$all_cpus"
out="$build/bench-data/full-all-cpus/data"
printf 'targets: full build under 15 s, peak under 1024 MB\n'
printf 'usable CPUs:           %s\n' "$all_cpus"
printf 'data folder:           %s MB, %s files\n' "$(du -sm "$out" | cut -f1)" "$(find "$out" -type f | wc -l)"
printf 'characters:            %s\n' "$(awk '$1 == "characters" {print $2}' "$build/bench-data/full-all-cpus.counts")"
pair_bench="$build/bench/pair_file_bench"
if [ -x "$pair_bench" ]; then
  for cpus in 0,1 "$all_cpus"; do
    printf 'pair file on %-9s %s\n' "$cpus:" "$(taskset -c "$cpus" "$pair_bench" --data "$out" \
      --out "$build/bench-data/pair-file.pdx" --check 0 | sed 's/.*"bytes": \([0-9]*\).*"threads": \([0-9]*\), "build_s": \([0-9.]*\).*/\3 s on \2 threads, \1 bytes/')"
  done
  rm -f "$build/bench-data/pair-file.pdx"
fi
