#!/usr/bin/env bash
# Builds the sample data folder from the real corpus (npm package
# chinese-poetry) and installs it where the program looks for it:
# ROOT/data and ROOT/font, ROOT being the argument, else
# /usr/local/share/corvel when run as root (every account of the machine;
# /usr/share/corvel belongs to the packages), else
# ${XDG_DATA_HOME:-~/.local/share}/corvel. The author cache is built in
# ROOT/data/base right away, so that a read-only system folder needs no
# writing later. Installed with corvel-tools as
# /usr/share/corvel/install-sample-data.sh.
#
# usage: install-sample-data.sh [ROOT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Every message names this script as it is installed or checked out.
script="$here/$(basename "$0")"

if [ $# -ge 1 ]; then
  root=$1
elif [ "$(id -u)" -eq 0 ]; then
  root=/usr/local/share/corvel
else
  root="${XDG_DATA_HOME:-$HOME/.local/share}/corvel"
fi

# The builder and the CLI: a source tree's release build, else the installed
# programs.
find_tool() {
  local name=$1
  for candidate in "$here/../build/release/tools/$name" "$here/../../bin/$name"; do
    [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
  command -v "$name" || { echo "$script: $name not found (build the project, or install the corvel and corvel-tools packages)" >&2; exit 1; }
}
mkdata=$(find_tool corvel-mkdata)
cli=$(find_tool corvel-cli)

source_dir=$("$here/fetch-corpus.sh") || { echo "$script: the corpus could not be fetched (see above)" >&2; exit 1; }
mkdir -p "$root"
"$mkdata" --source "$source_dir" --out "$root/data" || { echo "$script: the data folder was not built" >&2; exit 1; }
"$cli" authors --data "$root/data" >/dev/null
echo "$script: the data folder is $root/data"
