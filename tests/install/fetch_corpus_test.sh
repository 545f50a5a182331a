#!/usr/bin/env bash
# scripts/fetch-corpus.sh when the download cannot happen: without npm it
# says "npm: command not found", and when npm fails it shows npm's own
# reason; either way it exits 1 and leaves nothing in its cache.
set -euo pipefail
fetch=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"
# The tools the script needs, without npm.
for tool in bash openssl base64 tar mktemp cat mv rm rmdir mkdir dirname basename sed; do
  path=$(command -v "$tool") && ln -s "$path" "$scratch/bin/$tool"
done
set +e
said=$(CORVEL_CACHE="$scratch/cache1" PATH="$scratch/bin" bash "$fetch" 2>&1)
rc=$?
set -e
[ $rc -eq 1 ] || { echo "without npm: exit $rc"; exit 1; }
echo "$said" | grep -q "npm: command not found" || { echo "without npm it said: $said"; exit 1; }

cat > "$scratch/bin/npm" <<'NPM'
#!/bin/sh
echo "npm ERR! code E404" >&2
echo "npm ERR! 404 Not Found - GET https://registry.npmjs.org/chinese-poetry - the registry said no" >&2
exit 1
NPM
chmod +x "$scratch/bin/npm"
set +e
said=$(CORVEL_CACHE="$scratch/cache2" PATH="$scratch/bin" bash "$fetch" 2>&1)
rc=$?
set -e
[ $rc -eq 1 ] || { echo "with a failing npm: exit $rc"; exit 1; }
echo "$said" | grep -q "the registry said no" || { echo "npm's reason was not shown: $said"; exit 1; }
[ -z "$(find "$scratch/cache2" -mindepth 1 -print -quit)" ] || { echo "a failed download left files"; exit 1; }
echo "fetch-corpus failures said why"
