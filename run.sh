#!/usr/bin/env bash
# Sets up everything (Debian packages, a release build, a small data folder)
# and runs the program on it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
data=build/demo-data
"$build/tools/corvel-fixture" "$data"
"$build/tools/corvel-cli" dump "$data/Veltar.sdc"
