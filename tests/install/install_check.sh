#!/usr/bin/env bash
# Installs a build tree into a temporary DESTDIR, validates the desktop entry
# and the AppStream metainfo, and runs the installed corvel-cli against a data
# folder that it finds only through XDG_DATA_DIRS, comparing its answer with
# the build tree's own.
#
# usage: install_check.sh BUILD_DIR SAMPLE_DATA_FOLDER
set -euo pipefail
build=$1
sample=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for component in program tools; do
  DESTDIR="$scratch/dest" cmake --install "$build" --prefix /usr --component $component >/dev/null
done
usr="$scratch/dest/usr"
for f in bin/corvel bin/corvel-cli libexec/corvel/corvel-cli-pdf bin/corvel-mkdata share/corvel/make_font.py \
         share/applications/org.corvel.Corvel.desktop share/metainfo/org.corvel.Corvel.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.corvel.Corvel.svg share/icons/hicolor/48x48/apps/org.corvel.Corvel.png \
         share/man/man1/corvel.1.gz share/man/man1/corvel-cli.1.gz share/man/man1/corvel-mkdata.1.gz; do
  [ -e "$usr/$f" ] || { echo "not installed: $f"; exit 1; }
done
desktop-file-validate "$usr/share/applications/org.corvel.Corvel.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/org.corvel.Corvel.metainfo.xml" >/dev/null
for page in corvel corvel-cli corvel-mkdata; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || true
  [ -z "$out" ] || { echo "man $page: $out"; exit 1; }
done

"$usr/bin/corvel-cli" --version | grep -q '^corvel-cli [0-9]'
# grep reads the whole help (-q would stop at the match and, under
# pipefail, fail the check when the program is still writing: SIGPIPE).
"$usr/bin/corvel-cli" --help | grep 'XDG_DATA_DIRS' >/dev/null
"$usr/bin/corvel" --version | grep -q '^corvel [0-9]'
# Each package's documents: the copyright in Debian's machine-readable form,
# the changelogs compressed.
for package in corvel corvel-tools; do
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$usr/share/doc/$package/copyright"
  gzip -t "$usr/share/doc/$package/changelog.Debian.gz"
done

# No data folder anywhere: a clear message naming where it looked, exit 2.
set +e
msg=$(XDG_DATA_HOME="$scratch/none" XDG_DATA_DIRS="$scratch/none2" "$usr/bin/corvel-cli" search 明月 2>&1)
rc=$?
set -e
[ $rc -eq 2 ] || { echo "expected exit 2 without data, got $rc"; exit 1; }
echo "$msg" | grep -q "$scratch/none2/corvel/data" || { echo "message does not say where it looked: $msg"; exit 1; }

# A data folder for every account, found through XDG_DATA_DIRS.
mkdir -p "$scratch/system/corvel"
cp -r "$sample" "$scratch/system/corvel/data"
[ -d "$sample/../font" ] && cp -r "$sample/../font" "$scratch/system/corvel/font"
installed=$(XDG_DATA_HOME="$scratch/none" XDG_DATA_DIRS="$scratch/elsewhere:$scratch/system" \
            "$usr/bin/corvel-cli" search 明月)
expected=$("$build/tools/corvel-cli" search --data "$sample" 明月)
[ "$installed" = "$expected" ] || { echo "installed corvel-cli answered differently"; exit 1; }
# The installed corvel-cli finds its PDF writer where the installation put it.
"$usr/bin/corvel-cli" show --data "$sample" --line 1 --format pdf --out "$scratch/part.pdf" 2>"$scratch/pdf.log" ||
  { echo "the installed corvel-cli wrote no PDF: $(tail -1 "$scratch/pdf.log")"; exit 1; }
[ "$(head -c 5 "$scratch/part.pdf")" = "%PDF-" ] || { echo "the installed corvel-cli wrote no PDF"; exit 1; }
echo "install check passed"
