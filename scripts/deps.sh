#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample data need.
# Safe to run again: packages already present are skipped, and apt is not
# touched at all when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libicu-dev libgtest-dev nlohmann-json3-dev libcli11-dev libstb-dev libxxhash-dev
  qt6-base-dev fonts-noto-cjk libfontconfig-dev
  # Qt's own dialogs and buttons in the window's language (zh_TW)
  qt6-translations-l10n
  openssl fonts-hanazono python3-fontforge python3-fonttools time
  clang libfuzzer-14-dev
  desktop-file-utils appstream dpkg-dev file lintian
  # the scanned editions: file associations (GIO), the sample DjVu volumes,
  # reading the sample PDF volumes back in the tests, the embedded pane's
  # DjVu pages
  libglib2.0-dev djvulibre-bin qt6-pdf-dev libdjvulibre-dev
  # reading the exported PDFs' text back in the tests
  poppler-utils
  # the script conversion (OpenCC's phrase dictionaries); the character card
  # and the variant search (Unihan, CHISE's structures in Berkeley DB files)
  libopencc-dev unicode-data chise-db libbz2-dev libdb5.3-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The corpus is fetched with npm; a machine that has Node.js from elsewhere
# (with its own npm) needs nothing from Debian for it.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
echo "deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
