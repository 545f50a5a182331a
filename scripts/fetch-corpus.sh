#!/usr/bin/env bash
# Fetches the source corpus (npm package chinese-poetry 2.0.1) into a cache
# folder outside the source tree, checks it against its published integrity
# hash and unpacks it. Prints the unpacked folder (the one holding dist/).
# Safe to run again: a verified, unpacked copy is reused.
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"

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
  if ! command -v npm >/dev/null 2>&1; then
    rm -rf "$tmp"
    echo "$script: npm: command not found (install Debian's npm package, or Node.js with its npm)" >&2
    exit 1
  fi
  echo "$script: downloading $name@$version with npm" >&2
  # npm's own words are kept and shown when the download fails: they say why
  # (no network, a proxy, the registry's answer).
  if ! (cd "$tmp" && npm pack "$name@$version" >"$tmp/npm.log" 2>&1); then
    echo "$script: npm pack $name@$version failed:" >&2
    sed 's/^/  /' "$tmp/npm.log" >&2
    rm -rf "$tmp"
    exit 1
  fi
  mv "$tmp/$name-$version.tgz" "$tarball"
  rm -rf "$tmp"
fi
actual=$(digest_of "$tarball")
if [ "$actual" != "$integrity" ]; then
  echo "$script: integrity mismatch for $tarball" >&2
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
