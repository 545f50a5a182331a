#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each one on
# its seeds: for a few seconds ("smoke", the default; what ./test.sh runs)
# or for 60 s ("fuzz").
#
#   scripts/fuzz.sh [smoke|fuzz] [JOBS]
#
# Without clang and libFuzzer it says so and does nothing. A crash or a
# sanitizer report fails the run; libFuzzer leaves the input as crash-*
# (or leak-*, timeout-*) in build/fuzz, to be turned into a test fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
label=${1:-smoke}
jobs=${2:-4}
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: clang or libFuzzer missing; the fuzz targets are not run" >&2
  exit 0
fi
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVEL_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target corvel_fuzz_all corvel-fuzz-seeds
cd "$build"
ctest -L "$label" -j "$jobs" --output-on-failure
