#!/usr/bin/env bash
# Sets up everything (Debian packages, a release build, a small data folder)
# and runs the program on it. The program reads its data from the folder
# "data" beside the executable, so the demo data folder is written there.
# Without a display it prints the catalogue instead; scripts/screenshot.sh
# shows the window under a virtual display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
data=$build/shell/data
"$build/tools/corvel-fixture" "$data"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/shell/corvel"
fi
echo "run: no display; the catalogue as read (scripts/screenshot.sh shows the window):"
"$build/tools/corvel-cli" dump "$data/Veltar.sdc"
