#!/usr/bin/env bash
# Sets up everything (Debian packages, a release build, the data folder built
# once from the real corpus and reused while it is up to date) and shows what
# the program shows for a few texts of it; with a display, it then starts the
# window on that data folder (scripts/screenshot.sh shows it without one).
# Each step says what it does; the build's own output goes to a log, shown
# only when the build fails.
set -euo pipefail
cd "$(dirname "$0")"
build=build/release
mkdir -p "$build"
log="$build/run.log"
: > "$log"
say() { printf '\n== %s\n' "$*"; }
# A step's output in the log; on failure its end is shown and run.sh stops.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "run.sh: '$*' failed; the end of $log:" >&2
    tail -40 "$log" >&2
    exit 1
  fi
}

say "Debian packages the build needs (scripts/deps.sh)"
scripts/deps.sh
say "Release build in $build (its output: $log)"
quietly cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
quietly cmake --build "$build" -j "$(nproc)"
say "The data folder from the chinese-poetry corpus (built once, then reused)"
data=$(scripts/sample-data.sh "$build" 2>>"$log") || { tail -40 "$log" >&2; exit 1; }
echo "$data"
cli="$build/tools/corvel-cli"

# 帝京篇十首 (the first poem of the 御定全唐詩, with the other edition's
# readings), then the hits of a search for 帝宅 in it.
line=$("$cli" dump "$data/Veltar.sdc" | python3 -c '
import json, sys
lines = json.load(sys.stdin)["lines"]
print(next(i for i, l in enumerate(lines) if l["name"] == "帝京篇十首"))')
say "帝京篇十首 as the reading pane shows it (corvel-cli show --line $line)"
"$cli" show --data "$data" --line "$line" --format text
say "Opened from a search for 帝宅: the hits the pane highlights"
"$cli" show --data "$data" --line "$line" --term 帝宅 --format hits | python3 -c '
import json, sys
shown = json.load(sys.stdin)
for h in shown["hits"]:
    print("hit at character %d of the text, line label %s" % (h["position"], h["label"].strip()))'

say "Searches as the search bar runs them (corvel-cli search)"
summary='import json, sys; r = json.load(sys.stdin); print("%s: %d texts, %d hits" % (r["term"], r["texts"], r["hits"]))'
for search in "full 春風" "full 明月松間照" "title 秋興" "author 李白"; do
  set -- $search
  printf '%s search for %s -> ' "$1" "$2"
  "$cli" search --data "$data" --kind "$1" "$2" | python3 -c "$summary"
done
say "The author browser's dynasties (corvel-cli authors)"
"$cli" authors --data "$data" | python3 -c '
import json, sys
table = json.load(sys.stdin)["authors"]
print(", ".join("%s (%d authors)" % (d["dynasty"], len(d["authors"])) for d in table))'

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  say "The window (corvel --data $data)"
  exec "$build/shell/corvel" --data "$data"
fi
say "No display: the window is not started (scripts/screenshot.sh shows it under Xvfb)"
