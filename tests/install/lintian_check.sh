#!/usr/bin/env bash
# Makes the Debian packages of a build tree (its CPack configuration) in a
# temporary folder and runs lintian --pedantic on them: no error and no
# warning. The tests' tree is the sanitized debug build, whose programs
# cannot carry Debian's hardening (fortified functions need an optimised
# build), so the hardening tags are left to the packages scripts/package.sh
# builds with dpkg-buildflags, which tests/install/chroot_test.sh lints whole.
#
# usage: lintian_check.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >/dev/null)
ls "$scratch"/*.deb >/dev/null
lintian --pedantic --tag-display-limit 0 --fail-on error,warning \
        --suppress-tags hardening-no-fortify-functions,hardening-no-bindnow "$scratch"/*.deb
echo "lintian: $(cd "$scratch" && echo *.deb): no error, no warning"
