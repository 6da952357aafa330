#!/usr/bin/env bash
# Builds and runs the test suite in a throwaway Debian 13 (trixie) root, the
# way a user of that release meets the README's test command:
#   1. debootstrap minbase trixie from this machine's own Debian mirror,
#      kept as a tarball in the build folder and unpacked afresh each run;
#   2. a clean copy of the source tree (the files git knows) in the root;
#   3. scripts/install-deps.sh test, then make test, inside the root.
# The root and its mounts are removed on any exit; only the tarball stays
# (make clean removes it). This machine's own packages are not touched.
#
# Usage: scripts/debian13.sh [gcc|clang]   (GCC by default; clang installs
#        the release's clang in the root and builds with it)
# Needs root for the chroot, or sudo; scripts/install-deps.sh debian13.
# Environment: JOBS (default nproc), DEBIAN13_BUILD (default build-debian13),
#              DEB_MIRROR (default: this machine's Debian mirror),
#              DEBIAN_SUITE (default trixie; bookworm does the same in a
#              fresh Debian 12 root, for the README's figures of both).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${DEBIAN13_BUILD:-build-debian13}")"
suite="${DEBIAN_SUITE:-trixie}"
jobs="${JOBS:-$(nproc)}"
compiler="${1:-gcc}"
case "$compiler" in
  gcc) cmake_flags="" ;;
  clang) cmake_flags="-DCMAKE_CXX_COMPILER=clang++" ;;
  *) echo "usage: $0 [gcc|clang]" >&2; exit 2 ;;
esac
step() { printf '\n== %s\n' "$*"; }
fail() { echo "debian13.sh: $*" >&2; exit 1; }
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# The first Debian archive in this machine's apt sources (deb822 or
# one-line form), else deb.debian.org.
own_mirror() {
  {
    grep -hE '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{for (i = 2; i <= NF; i++) print $i}'
    grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/\[[^]]*\]//' | awk '{print $2}'
  } | grep -E '^https?://[^ ]*/debian/?$' | head -1 || true
}
mirror="${DEB_MIRROR:-$(own_mirror)}"
mirror="${mirror:-http://deb.debian.org/debian}"

root="$out/root"
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

# The root is first bound onto itself, so that its / is a mount point: the
# tests that make / private in a mount namespace of their own need one.
mounts=("" proc sys dev dev/pts dev/shm)
unmount_all() {
  local i m
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m="$root/${mounts[i]}"
    if mountpoint -q "$m"; then "${sudo[@]}" umount "$m" || "${sudo[@]}" umount -l "$m"; fi
  done
}
cleanup() {
  [ -d "$root" ] || return 0
  # Whatever the suite left running in the root (a sound server of a
  # failed test) would keep its mounts busy.
  "${sudo[@]}" sh -c 'for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$1" ] && kill -9 "${p#/proc/}" 2>/dev/null; done; true' sh "$root"
  unmount_all
  local m
  for m in "${mounts[@]}"; do
    mountpoint -q "$root/$m" && { echo "debian13.sh: $root/$m is still mounted; $root is left in place" >&2; return 1; }
  done
  "${sudo[@]}" rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
mkdir -p "$out"
cleanup

step "a fresh $suite root (mirror $mirror)"
pristine="$out/$suite-minbase.tar"
if [ ! -f "$pristine" ]; then
  "${sudo[@]}" rm -rf --one-file-system "$out/debootstrap"
  "${sudo[@]}" debootstrap --variant=minbase "$suite" "$out/debootstrap" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    fail "debootstrap failed (log: $out/debootstrap.log)"
  "${sudo[@]}" tar -C "$out/debootstrap" -cf "$pristine.part" .
  "${sudo[@]}" chown "$(id -u):$(id -g)" "$pristine.part"
  mv "$pristine.part" "$pristine"
  "${sudo[@]}" rm -rf --one-file-system "$out/debootstrap"
fi
mkdir -p "$root"
"${sudo[@]}" tar -C "$root" -xf "$pristine"
for m in "${mounts[@]}"; do
  case "$m" in
    "") "${sudo[@]}" mount --bind "$root" "$root" ;;
    proc) "${sudo[@]}" mount -t proc proc "$root/proc" ;;
    *) "${sudo[@]}" mount --bind "/$m" "$root/$m" ;;
  esac
done
"${sudo[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
echo "unpacked ($(elapsed))"

step "a clean copy of the source tree"
src=/usr/src/vorna
"${sudo[@]}" mkdir -p "$root$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | "${sudo[@]}" tar -C "$root$src" -xf -
echo "$("${sudo[@]}" find "$root$src" -type f | wc -l) files in $src"

in_root() {
  "${sudo[@]}" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    JOBS="$jobs" "$@"
}
count_packages() { in_root dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }

step "scripts/install-deps.sh test in the root"
before=$(count_packages)
in_root sh -c "cd $src && scripts/install-deps.sh test" >"$out/install-deps.log" 2>&1 ||
  { tail -30 "$out/install-deps.log"; fail "install-deps.sh test failed (log: $out/install-deps.log)"; }
after=$(count_packages)
echo "packages: $before in minbase, $after after install-deps.sh test ($((after - before)) installed; $(elapsed))"
grep -E 'newly installed|additional disk space' "$out/install-deps.log" || true
if [ "$compiler" = clang ]; then
  in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang' >>"$out/install-deps.log" 2>&1 ||
    { tail -30 "$out/install-deps.log"; fail "installing clang failed (log: $out/install-deps.log)"; }
  in_root clang++ --version | head -1
fi
in_root sh -c 'echo "$(g++ --version | head -1); $(cmake --version | head -1)"; for p in libvterm-dev libbenchmark-dev libgtest-dev; do dpkg-query -W -f "\${Package} \${Version}\n" $p; done'

step "make test JOBS=$jobs ${cmake_flags:+CMAKE_FLAGS=$cmake_flags }in the root"
test_started=$(date +%s)
in_root sh -c "cd $src && make test JOBS=$jobs CMAKE_FLAGS='$cmake_flags'" >"$out/test.log" 2>&1 ||
  { tail -60 "$out/test.log"; fail "make test failed in the $suite root (log: $out/test.log)"; }
grep -E 'tests passed|Total Test time|untouched-home' "$out/test.log"
grep -A20 'tests did not run' "$out/test.log" | grep -E '^[[:space:]]+[0-9]+ - ' || true
echo "make test: $(($(date +%s) - test_started)) s"
rm -f "$out"/*.log
step "debian13.sh: the suite passed on $suite ($(elapsed) in all)"
