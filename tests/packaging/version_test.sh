#!/bin/sh
# The one version (CMake's project version) is what the program, its manual
# page and the Debian package show.
# Usage: version_test.sh VERSION PROGRAM MANUAL_PAGE SOURCE_DIR
set -eu
version="$1" program="$2" manual="$3" source="$4"
fail() { echo "version_test: $*" >&2; exit 1; }

shown="$("$program" --version)"
[ "$shown" = "vorna $version" ] || fail "vorna --version prints \"$shown\", the project version is $version"

grep -q "^\.TH VORNA 1 \"[^\"]*\" \"vorna $version\" " "$manual" ||
  fail "the manual page's .TH line does not name vorna $version: $(grep '^\.TH' "$manual")"

# The newest entry of debian/changelog: its upstream part (without an
# epoch or a Debian revision) is the project version.
entry="$(sed -n '1s/^vorna (\([^)]*\)).*/\1/p' "$source/debian/changelog")"
upstream="${entry#*:}"
upstream="${upstream%-*}"
[ "$upstream" = "$version" ] ||
  fail "debian/changelog's newest entry is $entry, the project version is $version"
echo "version_test: vorna $version everywhere"
