#!/usr/bin/env bash
# Builds the sample data folder from the real corpus (npm package
# chinese-poetry) and installs it where the program looks for it:
# ROOT/data and ROOT/font, ROOT being the argument, else /usr/share/corvel
# when run as root (every account of the machine), else
# ${XDG_DATA_HOME:-~/.local/share}/corvel. The author cache is built in
# ROOT/data/base right away, so that a read-only system folder needs no
# writing later.
#
# usage: install-sample-data.sh [ROOT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -ge 1 ]; then
  root=$1
elif [ "$(id -u)" -eq 0 ]; then
  root=/usr/share/corvel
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
  command -v "$name" || { echo "install-sample-data: $name not found (build the project or install corvel)" >&2; exit 1; }
}
mkdata=$(find_tool corvel-mkdata)
cli=$(find_tool corvel-cli)

source_dir=$("$here/fetch-corpus.sh")
mkdir -p "$root"
"$mkdata" --source "$source_dir" --out "$root/data"
"$cli" authors --data "$root/data" >/dev/null
echo "install-sample-data: the data folder is $root/data"
