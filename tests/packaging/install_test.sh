#!/bin/sh
# cmake --install into a staging folder: the program, the manual page and
# the README land where they belong, the installed program runs without
# being linked against libpulse, and the manual page formats without a
# warning from groff.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build="$1" source="$2"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$stage/usr"
fail() { echo "install_test: $*" >&2; exit 1; }

[ -x "$usr/bin/vorna" ] || fail "bin/vorna is missing or not executable"
[ -f "$usr/share/man/man1/vorna.1" ] || fail "share/man/man1/vorna.1 is missing"
cmp -s "$source/README.md" "$usr/share/doc/vorna/README.md" || fail "share/doc/vorna/README.md differs from README.md"
found="$(cd "$stage" && find . -type f | sort | tr '\n' ' ')"
[ "$found" = "./usr/bin/vorna ./usr/share/doc/vorna/README.md ./usr/share/man/man1/vorna.1 " ] ||
  fail "unexpected files installed: $found"

"$usr/bin/vorna" --version >/dev/null || fail "the installed program does not run"
# libpulse is loaded when a PulseAudio server is to be reached, never linked:
# the program must run where libpulse0 is not installed.
if command -v readelf >/dev/null; then
  needed="$(readelf -d "$usr/bin/vorna" | awk '/NEEDED/ {print $NF}' | tr '\n' ' ')"
  case "$needed" in *libpulse*) fail "bin/vorna is linked against libpulse: $needed" ;; esac
fi

warnings="$(groff -man -ww -z -Tutf8 "$usr/share/man/man1/vorna.1" 2>&1)"
[ -z "$warnings" ] || fail "groff warns about vorna.1: $warnings"
echo "install_test: the staged install holds: $found"
