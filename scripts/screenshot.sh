#!/usr/bin/env bash
# Starts corvel under Xvfb on a data folder and saves a PNG of the screen.
#
#   scripts/screenshot.sh [--search TERM] [OUT.png] [DATA_FOLDER] [KEYS...]
#
# With --search, a full-text search for TERM runs in the window as Enter in
# the search bar runs it, the first result is opened with its hits, and the
# window with the result grid is saved (bench/window_bench drives it; KEYS
# are then not used).
#
# KEYS are pressed in the window before the picture is taken (xdotool key
# names; "Next" is PageDown, the next text); by default "Next Next", which on
# the demo data opens the text with a variant reading, a picture glyph and a
# supplementary glyph (one "Next" opens the one with a note).
# OUT defaults to build/screenshot.png. Without DATA_FOLDER the demo data
# folder is written and used. The program finds its data beside the
# executable, so the executable is copied into a scratch folder with the data
# folder as its "data" (and font/ from the data folder's parent, if any).
set -euo pipefail
cd "$(dirname "$0")/.."

# This script's own tools: the virtual X server and the screen grabber.
need=()
for p in xvfb x11-apps netpbm xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  as_root=(); [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

search=
if [ "${1:-}" = "--search" ]; then
  search=${2:?--search needs a term}
  shift 2
fi
out=${1:-build/screenshot.png}
data=${2:-}
shift $(( $# < 2 ? $# : 2 ))
keys=("$@")
[ ${#keys[@]} -gt 0 ] || keys=(Next Next)
build=build/release
scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target corvel corvel-fixture window_bench >/dev/null

scratch=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
cp "$build/shell/corvel" "$scratch/corvel"
if [ -z "$data" ]; then
  "$build/tools/corvel-fixture" "$scratch/data"
else
  cp -r "$data" "$scratch/data"
  [ -d "$data/../font" ] && cp -r "$data/../font" "$scratch/font"
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1180x760x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
mkdir -p "$(dirname "$out")"
if [ -n "$search" ]; then
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/bench/window_bench" "$scratch" --search "$search" --screenshot "$out" |
    grep -E "search|screenshot"
  exit 0
fi
DISPLAY=$display QT_QPA_PLATFORM=xcb "$scratch/corvel" >/dev/null 2>&1 &
app=$!
sleep 4
for k in "${keys[@]}"; do
  DISPLAY=$display xdotool search --sync --pid "$app" --onlyvisible --name . windowfocus --sync key "$k" >/dev/null 2>&1 ||
    DISPLAY=$display xdotool key "$k"
  sleep 0.5
done
DISPLAY=$display xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out"
echo "screenshot: $out"
