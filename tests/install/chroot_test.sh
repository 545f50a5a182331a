#!/usr/bin/env bash
# Installs, upgrades, removes and purges the Debian packages in a fresh
# Debian 12 (bookworm) made by debootstrap in a folder, as root, and checks
# at each step what a user and a packager would: the programs run and find
# the installed data, nothing is written beside the programs, an upgrade
# keeps the system whole, and purge leaves no file behind.
#
# It downloads about 200 MB from Debian's mirror and takes several minutes,
# so CI does not run it; run it after changing the packaging:
#
#   sudo tests/install/chroot_test.sh [PACKAGE_FOLDER]
#
# It needs debootstrap (apt-get install debootstrap). PACKAGE_FOLDER holds corvel_*.deb, corvel-tools_*.deb and corvel-data_*.deb
# (default: build/package, made first by scripts/package.sh from the sample
# subset when it holds none). The base system is kept as a tarball in
# ${CORVEL_CACHE:-~/.cache/corvel} for the next run.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "chroot_test: run as root (debootstrap and chroot need it)" >&2; exit 1; }
packages=${1:-build/package}
if ! ls "$packages"/corvel-data_*.deb >/dev/null 2>&1; then
  [ -d build/test/sample-data/data ] || scripts/sample-data.sh build/test --subset >/dev/null
  scripts/package.sh build/test/sample-data >/dev/null
fi
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache="${CORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvel}"
base="$cache/bookworm-minbase.tar.gz"
mkdir -p "$cache"
root=$(mktemp -d /tmp/corvel-chroot.XXXXXX)
chmod 755 "$root"  # apt's sandbox user reads the lists under it
cleanup() {
  status=$?
  if [ $status -ne 0 ] && [ -s "$root.log" ]; then
    echo "chroot_test: failed (exit $status); the end of apt's log:" >&2
    tail -25 "$root.log" >&2
  fi
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root" "$root.log" "$root.before" "$root.after"
}
trap cleanup EXIT
step() { echo "chroot_test: $*"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

if [ ! -f "$base" ]; then
  step "making the base system (debootstrap --variant=minbase bookworm)"
  debootstrap --variant=minbase --make-tarball="$base.part" bookworm "$root/tarball-work" "$mirror" >/dev/null
  mv "$base.part" "$base"
  rm -rf "$root/tarball-work"
fi
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$root" "$mirror" >/dev/null
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
echo "deb $mirror bookworm main" > "$root/etc/apt/sources.list"
in_root apt-get update -qq >>"$root.log" 2>&1

# Every file of the system but the ones apt, dpkg and the logs change, and
# the account files' backups that the test's own useradd and userdel leave.
listing() {
  in_root find / -xdev \( -path /proc -o -path /tmp -o -path /var/lib/apt -o -path /var/cache -o \
    -path /var/lib/dpkg -o -path /var/log -o -path /run -o -path /root/.cache \) -prune -o -print |
    grep -vE '^/etc/(passwd|group|shadow|gshadow|subuid|subgid)-$' | sort
}
listing > "$root.before"

step "installing $(cd "$packages" && ls corvel*_*.deb | tr '\n' ' ')"
mkdir -p "$root/tmp/packages"
cp "$packages"/corvel_*.deb "$packages"/corvel-tools_*.deb "$packages"/corvel-data_*.deb "$root/tmp/packages/"
# Without recommended packages: what the packages depend on must be enough.
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/packages/*.deb' \
  >>"$root.log" 2>&1 || { tail -30 "$root.log"; exit 1; }
version=$(in_root dpkg-query -W -f '${Version}' corvel)
step "installed corvel $version"
in_root corvel --version | grep -qx "corvel ${version%-*}"
in_root corvel-cli --version | grep -qx "corvel-cli ${version%-*}"
in_root corvel-mkdata --help | grep -q -- '--scans'
in_root corvel --bogus 2>/dev/null && { echo "corvel --bogus was taken"; exit 1; }
# The installed data folder is found without --data, by root and by a user.
in_root corvel-cli search --count 明月 | grep -q '"texts":[1-9]'
in_root useradd -m reader
in_root su reader -c 'corvel-cli search --count 明月' | grep -q '"texts":[1-9]'
# corvel-cli's PDF writer is found where the package put it.
in_root corvel-cli show --line 1 --format pdf --out /tmp/part.pdf 2>/dev/null
[ "$(head -c 5 "$root/tmp/part.pdf")" = "%PDF-" ] || { echo "corvel-cli show --format pdf wrote no PDF"; exit 1; }
# The window, run as root, writes its settings in root's configuration
# folder, never beside the program.
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp timeout -s INT 8 corvel >/dev/null 2>&1 || true
[ ! -e "$root/usr/bin/corvel.ini" ] || { echo "the window wrote /usr/bin/corvel.ini"; exit 1; }
step "programs run, data found, nothing written beside them"

step "upgrading to ${version%-*}-99"
for deb in "$root"/tmp/packages/*.deb; do
  unpacked="$root/tmp/unpacked"
  rm -rf "$unpacked"
  dpkg-deb -R "$deb" "$unpacked"
  sed -i "s/^Version: .*/Version: ${version%-*}-99/; s/(= $version)/(= ${version%-*}-99)/" "$unpacked/DEBIAN/control"
  dpkg-deb -b -Zgzip "$unpacked" "${deb%.deb}.upgrade.deb.new" >/dev/null
done
rm -rf "$root/tmp/unpacked"
for new in "$root"/tmp/packages/*.upgrade.deb.new; do mv "$new" "${new%.new}"; done
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/packages/*.upgrade.deb' \
  >>"$root.log" 2>&1 || { tail -30 "$root.log"; exit 1; }
in_root dpkg-query -W -f '${Version}' corvel corvel-tools corvel-data | grep -q "${version%-*}-99"
in_root corvel-cli search --count 明月 | grep -q '"texts":[1-9]'
in_root dpkg --verify corvel corvel-tools corvel-data
step "upgraded, every file as packaged"

step "removing, then purging"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq corvel corvel-tools corvel-data >>"$root.log" 2>&1
# Removed, none is installed any more; packages installed from files are
# dpkg's alone to purge (apt knows no source for them), and those without
# configuration files are gone already.
if in_root dpkg-query -W -f '${db:Status-Abbrev}\n' corvel corvel-tools corvel-data 2>/dev/null | grep -q '^ii'; then
  echo "a package is still installed after apt-get remove"
  exit 1
fi
in_root dpkg --purge corvel corvel-tools corvel-data >>"$root.log" 2>&1
in_root userdel -r reader 2>/dev/null
rm -rf "$root/root/.config/corvel" "$root/root/.local/share/corvel"  # the user's own files, not the package's
left=$(in_root find / -xdev -path /proc -prune -o -path /tmp -prune -o -iname '*corvel*' -print)
[ -z "$left" ] || { echo "left behind after purge:"; echo "$left"; exit 1; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -qq >>"$root.log" 2>&1
listing > "$root.after"
extra=$(comm -13 "$root.before" "$root.after" || true)
rm -f "$root.before" "$root.after"
if [ -n "$extra" ]; then
  echo "files left after purging the packages and what they pulled in:"
  echo "$extra" | head -40
  exit 1
fi
step "purged: no file of the packages or their dependencies is left"
echo "chroot test passed"
