#!/usr/bin/env bash
# Makes the corvel-data package of a build tree (its CPack configuration)
# and checks that the data folder it installs can still tell whether its
# files were built together: the builder's manifest is packaged, the
# builder's temporaries are not, the installed folder answers as the
# folder it was made from, and a catalogue changed after the build is
# named as not built with the index (which only the manifest can tell).
#
# usage: data_package_check.sh BUILD_DIR SAMPLE_DATA_FOLDER
set -euo pipefail
build=$1
sample=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch" -D CPACK_COMPONENTS_ALL=data \
                      -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >/dev/null)
deb=$(ls "$scratch"/corvel-data_*.deb)
listing=$(dpkg-deb -c "$deb")
echo "$listing" | grep -q ' \./usr/share/corvel/data/\.corvel-mkdata$' ||
  { echo "the data package has no manifest (usr/share/corvel/data/.corvel-mkdata)"; exit 1; }
if echo "$listing" | grep -Eq '/\.corvel-mkdata-|\.[0-9]+\.tmp$'; then
  echo "the data package carries what a run left half done:"
  echo "$listing" | grep -E '/\.corvel-mkdata-|\.[0-9]+\.tmp$'
  exit 1
fi

dpkg-deb -x "$deb" "$scratch/root"
data="$scratch/root/usr/share/corvel/data"
cli="$build/tools/corvel-cli"
installed=$("$cli" search --data "$data" 明月)
expected=$("$cli" search --data "$sample" 明月)
[ "$installed" = "$expected" ] || { echo "the packaged folder answers differently from $sample"; exit 1; }

# A catalogue with a byte more than the builder wrote: its manifest entry
# no longer matches, and the search is refused rather than answered.
printf '\0' >> "$data/Veltar.sdc"
set +e
msg=$("$cli" search --data "$data" 明月 2>&1)
rc=$?
set -e
[ $rc -ne 0 ] || { echo "a changed catalogue was searched: $msg"; exit 1; }
echo "$msg" | grep -q '不是同一次建立的' || { echo "the refusal does not say why: $msg"; exit 1; }
echo "data package check passed"
