#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the source tree and checks
# it the way a user meets it:
#   1. dpkg-buildpackage -us -uc -b in a copy (nothing lands in the worktree
#      or its parent folder);
#   2. lintian: any error or warning fails; the informational tags are shown;
#   3. dpkg -c / dpkg -I: exactly the program, its manual page and the
#      documents, and runtime libraries only in Depends;
#   4. apt install ./vorna_*.deb in a throwaway Debian 12 root (debootstrap
#      minbase, kept as a tarball in the build folder and unpacked afresh
#      each run), then vorna --version and VORNA_AUDIO=null vorna from PATH.
# This machine's own packages are not touched by the checks.
#
# Usage: scripts/deb.sh      (needs root for the chroot; scripts/install-deps.sh deb)
# Environment: DEB_BUILD (default build-deb), DEB_MIRROR (default deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${DEB_BUILD:-build-deb}")"
mirror="${DEB_MIRROR:-http://deb.debian.org/debian}"
version="$(sed -n '1s/^vorna (\([^)]*\)).*/\1/p' debian/changelog)"
arch="$(dpkg --print-architecture)"
step() { printf '\n== %s\n' "$*"; }
fail() { echo "deb.sh: $*" >&2; exit 1; }

step "building vorna $version from a clean copy"
rm -rf "$out/source"
tree="$out/source/vorna-$version"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && cp --parents -P -- "$f" "$tree/"
done
(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 || { tail -30 "$out/build.log"; fail "the build failed (log: $out/build.log)"; }
deb="$out/source/vorna_${version}_${arch}.deb"
changes="$out/source/vorna_${version}_${arch}.changes"
[ -f "$deb" ] || fail "no $deb"
ls -l "$deb"

step "lintian"
lintian --fail-on error,warning --display-info --info "$changes" | tee "$out/lintian.log" ||
  fail "lintian reports errors or warnings"
[ -s "$out/lintian.log" ] || echo "(no tags)"

step "contents and dependencies"
dpkg -c "$deb"
files="$(dpkg -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')"
expected="./usr/bin/vorna ./usr/share/doc/vorna/README.md.gz ./usr/share/doc/vorna/changelog.gz ./usr/share/doc/vorna/copyright ./usr/share/man/man1/vorna.1.gz "
[ "$files" = "$expected" ] || fail "unexpected files: $files"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
recommends="$(dpkg-deb -f "$deb" Recommends)"
echo "Recommends: $recommends"
grep -q 'libasound2' <<<"$depends" || fail "libasound2 is not in Depends"
! grep -qE -- '-dev\b|gtest|vterm|benchmark|pulseaudio' <<<"$depends" || fail "build or test packages in Depends"
# libpulse is loaded at run time: recommended, never a dependency.
! grep -q 'libpulse' <<<"$depends" || fail "libpulse is in Depends"
grep -q 'libpulse0' <<<"$recommends" || fail "libpulse0 is not in Recommends"

step "apt install ./$(basename "$deb") in a fresh Debian 12 root"
pristine="$out/bookworm-minbase.tar"
if [ ! -f "$pristine" ]; then
  rm -rf "$out/debootstrap"
  debootstrap --variant=minbase bookworm "$out/debootstrap" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    fail "debootstrap failed (log: $out/debootstrap.log)"
  tar -C "$out/debootstrap" -cf "$pristine" .
  rm -rf "$out/debootstrap"
fi
root="$out/root"
cleanup() {
  for m in dev/pts dev proc; do mountpoint -q "$root/$m" && umount "$root/$m"; done
  rm -rf "$root"
}
trap cleanup EXIT
cleanup
mkdir -p "$root"
tar -C "$root" -xf "$pristine"
mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root apt-get update -q >"$out/apt.log" 2>&1 || fail "apt-get update failed in the root (log: $out/apt.log)"
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./$(basename "$deb")" \
  >>"$out/apt.log" 2>&1 || { tail -20 "$out/apt.log"; fail "apt install failed (log: $out/apt.log)"; }
grep -E 'newly installed|additional disk space' "$out/apt.log"
shown="$(in_root vorna --version)"
echo "vorna --version: $shown"
[ "$shown" = "vorna $version" ] || fail "vorna --version printed \"$shown\""
# A short run in an 80 x 25 pseudo-terminal with standard input at its
# end: the title banner shows, and the program ends with status 0.
run="$(in_root timeout 30 script -qec \
  'stty rows 25 cols 80; VORNA_AUDIO=null VORNA_UNIT_US=0 TERM=xterm vorna </dev/null; echo "status=$?"' /dev/null)"
grep -q '絶' <<<"$run" || fail "VORNA_AUDIO=null vorna showed no title banner: $run"
grep -q 'status=0' <<<"$run" || fail "VORNA_AUDIO=null vorna did not end with status 0: $run"
echo "VORNA_AUDIO=null vorna: ran from PATH, ended with status 0"
step "deb.sh: $(basename "$deb") passed every check"
