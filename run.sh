#!/usr/bin/env bash
# Sets up everything (Debian packages, a release build, the data folder built
# once from the real corpus and reused while it is up to date) and shows what
# the program shows for a few texts of it; with a display, it then starts the
# window on that data folder (scripts/screenshot.sh shows it without one).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
data=$(scripts/sample-data.sh "$build")
cli="$build/tools/corvel-cli"
# 帝京篇十首 (the first poem of the 御定全唐詩, with the other edition's
# readings), then the hits of a search for 帝宅 in it.
line=$("$cli" dump "$data/Veltar.sdc" | python3 -c '
import json, sys
lines = json.load(sys.stdin)["lines"]
print(next(i for i, l in enumerate(lines) if l["name"] == "帝京篇十首"))')
"$cli" show --data "$data" --line "$line" --format text
"$cli" show --data "$data" --line "$line" --term 帝宅 --format hits
echo
# A full-text, a title and an author search, as the search bar runs them.
summary='import json, sys; r = json.load(sys.stdin); print("%s: %d texts, %d hits" % (r["term"], r["texts"], r["hits"]))'
for search in "full 春風" "full 明月松間照" "title 秋興" "author 李白"; do
  set -- $search
  printf '%s search for %s -> ' "$1" "$2"
  "$cli" search --data "$data" --kind "$1" "$2" | python3 -c "$summary"
done
"$cli" authors --data "$data" | python3 -c '
import json, sys
table = json.load(sys.stdin)["authors"]
print("author browser:", ", ".join("%s (%d)" % (d["dynasty"], len(d["authors"])) for d in table))'
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The program reads data/ and font/ beside its executable.
  app_folder=$(dirname "$data")
  cp "$build/shell/corvel" "$app_folder/corvel"
  exec "$app_folder/corvel"
fi
