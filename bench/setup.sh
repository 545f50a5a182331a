#!/usr/bin/env bash
# Installs what bench/index_bench.py compares the index search with
# (ripgrep, SQLite 3 with FTS5) and what peers_bench is built and run with
# (the SQLite and Xapian libraries, ripgrep). Not needed to build or test the
# program; peers_bench is left out of a build that lacks the libraries.
set -euo pipefail
packages=(ripgrep sqlite3 python3 libsqlite3-dev libxapian-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
