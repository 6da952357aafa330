#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the source tree and checks
# it the way a user meets it:
#   1. dpkg-buildpackage -us -uc -b in a copy (nothing lands in the worktree
#      or its parent folder);
#   2. lintian: any error or warning fails; the informational tags are shown;
#   3. dpkg -c / dpkg -I: exactly the program, its manual page and the
#      documents, and runtime libraries only in Depends;
#   4. apt install ./vorna_*.deb in a throwaway Debian 12 root (mmdebstrap
#      minbase, made afresh each run in a temporary folder, its packages
#      kept in the build folder), then vorna --version and
#      VORNA_AUDIO=null vorna from PATH.
# This machine's own packages are not touched by the checks. Runs as a
# normal user or as root; everything it leaves in the build folder belongs
# to the owner of the tree (so `sudo make deb` leaves nothing that a later
# `make deb` or `make clean` cannot remove).
#
# Usage: scripts/deb.sh      (scripts/install-deps.sh deb first)
# Environment: DEB_BUILD (default build-deb), DEB_MIRROR (default deb.debian.org).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${DEB_BUILD:-build-deb}")"
mirror="${DEB_MIRROR:-http://deb.debian.org/debian}"
version="$(sed -n '1s/^vorna (\([^)]*\)).*/\1/p' debian/changelog)"
arch="$(dpkg --print-architecture)"
# Run as root in someone else's tree (sudo make deb): hand what it made
# back to the tree's owner, however the run ends.
owner="$(stat -c %u:%g .)"
if [ "$(id -u)" -eq 0 ] && [ "$owner" != 0:0 ]; then
  trap 'chown -R "$owner" "$out" 2>/dev/null || true' EXIT
fi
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
# In a temporary folder of its own: lintian leaves files (mldbm-elf-*) in
# the one it is given.
rm -rf "$out/lintian-tmp"
mkdir -p "$out/lintian-tmp"
TMPDIR="$out/lintian-tmp" lintian --fail-on error,warning --display-info --info "$changes" | tee "$out/lintian.log" ||
  fail "lintian reports errors or warnings"
rm -rf "$out/lintian-tmp"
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
# mmdebstrap makes the root in a temporary folder outside the tree and
# removes it at the end: as root directly; as a normal user in a user
# namespace (--mode=unshare, through the setuid newuidmap and newgidmap,
# for which the user needs a range in /etc/subuid and /etc/subgid, as
# adduser gives every user it makes), or else through sudo for this step
# alone. The packages of the base system are kept in $out/apt-cache, so
# that only the first run downloads them. The checks run in the root in a
# customize hook; their output comes back through mmdebstrap's sync-out
# hook, since the namespace's root user cannot write into the tree.
has_range() { grep -qs "^\($(id -un)\|$(id -u)\):" "$1"; }
mmdebstrap=(mmdebstrap)
if [ "$(id -u)" -ne 0 ]; then
  if has_range /etc/subuid && has_range /etc/subgid; then
    mmdebstrap+=(--mode=unshare)
  elif command -v sudo >/dev/null; then
    echo "(no range for $(id -un) in /etc/subuid and /etc/subgid: the root is made through sudo)"
    mmdebstrap=(sudo mmdebstrap --mode=root)
  else
    fail "making the Debian root as $(id -un) needs a range in /etc/subuid and /etc/subgid (usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $(id -un)) or sudo"
  fi
fi
cache="$out/apt-cache"
results="$out/root-results"
mkdir -p "$cache"
rm -rf "$results"
mkdir -p "$results"
# In the root, as one hook: install the package, then vorna --version and a
# short run in an 80 x 25 pseudo-terminal with standard input at its end.
# It never fails itself: each step's output and status land in /results,
# which this script reads afterwards.
check_in_root='set -u
r="$1"
mkdir -p "$r/results"
in_root() { chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o APT::Install-Recommends=true ./'"$(basename "$deb")"'" >"$r/results/apt.log" 2>&1
echo $? >"$r/results/apt.status"
in_root vorna --version >"$r/results/version" 2>&1
in_root timeout 30 script -qec "stty rows 25 cols 80; VORNA_AUDIO=null VORNA_UNIT_US=0 TERM=xterm vorna </dev/null; echo status=\$?" /dev/null >"$r/results/run" 2>&1
true'
# The deb and the cache go in through copy-in and sync-in, since the
# namespace's root user may not be able to read the tree either.
"${mmdebstrap[@]}" --variant=minbase --skip=essential/unlink \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="$check_in_root" \
  --customize-hook="sync-out /results $results" \
  bookworm /dev/null "$mirror" >"$out/mmdebstrap.log" 2>&1 || status=$?
if [ "${mmdebstrap[0]}" = sudo ]; then sudo chown -R "$(id -u):$(id -g)" "$cache" "$results"; fi
[ "${status:-0}" -eq 0 ] || { tail -20 "$out/mmdebstrap.log"; fail "making the Debian root failed (log: $out/mmdebstrap.log)"; }
cp "$results/apt.log" "$out/apt.log"
[ "$(cat "$results/apt.status")" = 0 ] || { tail -20 "$out/apt.log"; fail "apt install failed (log: $out/apt.log)"; }
grep -E 'newly installed|additional disk space' "$out/apt.log"
shown="$(cat "$results/version")"
echo "vorna --version: $shown"
[ "$shown" = "vorna $version" ] || fail "vorna --version printed \"$shown\""
run="$(cat "$results/run")"
grep -q '絶' <<<"$run" || fail "VORNA_AUDIO=null vorna showed no title banner: $run"
grep -q 'status=0' <<<"$run" || fail "VORNA_AUDIO=null vorna did not end with status 0: $run"
echo "VORNA_AUDIO=null vorna: ran from PATH, ended with status 0"
step "deb.sh: $(basename "$deb") passed every check"
