#!/usr/bin/env bash
# Sets up everything (Debian packages, a sanitized build) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build/test
# The packages the tests lint carry the sample subset as corvel-data.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVEL_SANITIZE=ON -DCORVEL_WERROR=ON \
      -DCORVEL_DATA_ROOT="$PWD/$build/sample-data" >/dev/null
cmake --build "$build" -j "$(nproc)"
scripts/sample-data.sh "$build" --subset
export CORVEL_CORPUS="$(scripts/fetch-corpus.sh)"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
# Each fuzz target for a few seconds on its seeds (clang, in build/fuzz).
scripts/fuzz.sh smoke "$(nproc)"
