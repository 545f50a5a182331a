#!/usr/bin/env bash
# Builds the Debian packages in build/package with Debian's own build flags
# (dpkg-buildflags, hardening=+all): corvel and corvel-tools, and corvel-data
# from a built data folder when one is given (the folder holding data/ and
# font/, e.g. build/release/corpus-data after ./run.sh). Prints the packages.
#
# usage: scripts/package.sh [DATA_ROOT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package
data_root=""
[ $# -ge 1 ] && data_root=$(cd "$1" && pwd)
# Only the programs are built: the tests and benchmarks go into no package.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVEL_DEBIAN_BUILDFLAGS=ON \
      -DCORVEL_DATA_ROOT="$data_root" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
      -DCMAKE_STRIP="$PWD/packaging/debian/strip" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target corvel corvel-cli corvel-cli-pdf corvel-mkdata corvel_packaging_files >/dev/null
# The author table's cache goes into the packaged folder, so that nothing
# is written under /usr/share/corvel when the program runs.
if [ -n "$data_root" ]; then
  "$build/tools/corvel-cli" authors --data "$data_root/data" >/dev/null
fi
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
