#!/usr/bin/env bash
# Installs the Debian packages that building and running Vorna need, only
# when some are missing. Usage: install-deps.sh run|test|fuzz|deb
set -euo pipefail

run_packages=(build-essential cmake pkg-config libasound2-dev libasound2-plugins libncurses-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
               pulseaudio pulseaudio-utils faketime sox
               ncurses-term kitty-terminfo locales)
# clang with libFuzzer and the sanitizer runtimes, for scripts/fuzz.sh.
fuzz_packages=(clang-14 libclang-rt-14-dev)
# Building the Debian package and checking it (scripts/deb.sh).
deb_packages=(debhelper lintian debootstrap)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  fuzz) wanted=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
  deb) wanted=("${run_packages[@]}" "${deb_packages[@]}") ;;
  *) echo "usage: $0 run|test|fuzz|deb" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
