#!/usr/bin/env bash
# Fetches the source corpus (npm package chinese-poetry 2.0.1) into a cache
# folder outside the source tree, checks it against its published integrity
# hash and unpacks it. Prints the unpacked folder (the one holding dist/).
# Safe to run again: a verified, unpacked copy is reused.
set -euo pipefail

name=chinese-poetry
version=2.0.1
# From `npm view chinese-poetry@2.0.1 dist.integrity`.
integrity='sha512-KtYARvV7CWNtax0na9+Jn6PlhGgSoid7PWyDzXI4KsCEm2odZcqEQyval5koaLygZnM/EQ3lfJ//25K8p3uHNg=='

cache="${CORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvel}"
tarball="$cache/$name-$version.tgz"
unpacked="$cache/$name-$version"
mkdir -p "$cache"

digest_of() { echo "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)"; }

if [ -f "$unpacked/.verified" ] && [ "$(cat "$unpacked/.verified")" = "$integrity" ]; then
  echo "$unpacked/package"
  exit 0
fi

if [ ! -f "$tarball" ] || [ "$(digest_of "$tarball")" != "$integrity" ]; then
  rm -f "$tarball"
  tmp=$(mktemp -d "$cache/pack.XXXXXX")
  echo "fetch-corpus: downloading $name@$version" >&2
  (cd "$tmp" && npm pack --silent "$name@$version" >/dev/null)
  mv "$tmp/$name-$version.tgz" "$tarball"
  rmdir "$tmp"
fi
actual=$(digest_of "$tarball")
if [ "$actual" != "$integrity" ]; then
  echo "fetch-corpus: integrity mismatch for $tarball" >&2
  echo "  expected $integrity" >&2
  echo "  got      $actual" >&2
  rm -f "$tarball"
  exit 1
fi

rm -rf "$unpacked.tmp" "$unpacked"
mkdir -p "$unpacked.tmp"
tar -xzf "$tarball" -C "$unpacked.tmp"
echo "$integrity" > "$unpacked.tmp/.verified"
mv "$unpacked.tmp" "$unpacked"
echo "$unpacked/package"
