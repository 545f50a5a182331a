#!/usr/bin/env bash
# corvel-cli authors on the demo data folder: the first run builds the table
# and writes the cache, the second loads the cache; both print the same
# table, and it is the one the demo catalogue stores.
set -euo pipefail
fixture=$1 cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$fixture" "$dir/data"
rm -rf "$dir/data/base"
first=$("$cli" authors --data "$dir/data")
test -f "$dir/data/base/VeltarAuthor.ide"
touch -d '+1 minute' "$dir/data/base/VeltarAuthor.ide"
second=$("$cli" authors --data "$dir/data")
[ "$first" = "$second" ] || { echo "built and cached tables differ:"; echo "$first"; echo "$second"; exit 1; }
dump=$("$cli" dump "$dir/data/VeltarAuthor.sdd")
stored=${dump#*\"authors\":}  # nested keys lie inside its value: the first mention is the top one
stored=${stored%\}}
[ "$first" = "{\"authors\":$stored}" ] || { echo "differs from the stored table:"; echo "$first"; echo "$stored"; exit 1; }
case "$first" in
  '{"authors":[{"dynasty":"周","authors":[{"name":"老子","lines":['*) ;;
  *) echo "unexpected: $first"; exit 1 ;;
esac
if "$cli" authors --data "$dir/none" 2>/dev/null; then echo "a missing catalogue must fail"; exit 1; fi
