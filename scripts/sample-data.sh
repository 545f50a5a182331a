#!/usr/bin/env bash
# Builds the sample data folder from the real corpus with the builder of a
# build tree: BUILD_DIR/sample-data/data with --subset, BUILD_DIR/corpus-data/data
# without, each with sample scans of the printed editions beside it
# (BUILD_DIR/sample-data/scans, BUILD_DIR/corpus-data/scans) that its
# base/Veltar.sds names. Skipped when the folder is newer than the builder
# (the corpus itself is fixed by its integrity hash). Prints the folder.
#
# usage: scripts/sample-data.sh BUILD_DIR [--subset]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/sample-data.sh BUILD_DIR [--subset]}
subset=${2:-}
builder="$build/tools/corvel-mkdata"
if [ "$subset" = "--subset" ]; then
  out="$build/sample-data/data"
else
  out="$build/corpus-data/data"
fi
scans="$(dirname "$out")/scans"
stamp="$out/.corvel-mkdata"
if [ -f "$stamp" ] && [ "$stamp" -nt "$builder" ] && [ "$stamp" -nt tools/mkdata/make_font.py ] &&
   [ -f "$out/base/Veltar.sds" ] && [ -f "$scans/.corvel-mkdata" ]; then
  echo "$out"
  exit 0
fi
source_dir=$(scripts/fetch-corpus.sh)
mkdir -p "$(dirname "$out")"
"$builder" --source "$source_dir" --out "$out" --scans "$scans" $subset >/dev/null
echo "$out"
