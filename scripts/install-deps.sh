#!/usr/bin/env bash
# Installs the Debian packages that building and running Vorna need, only
# when some are missing. Usage: install-deps.sh run|test|fuzz|deb
#
# The tests that play through a real sound server start a private
# PulseAudio. The pulseaudio package itself is never installed here: its
# installation switches a sound server on for every user of the machine
# (systemd user units, XDG autostart) and would compete with PipeWire's
# pulse server on a desktop. An installed pulseaudio (a PulseAudio desktop)
# is used as it is; otherwise "test" installs only the libraries it needs
# and unpacks the package into build-deps/pulseaudio/, which only the tests
# run (make clean removes it).
#
# The same tests also run against a private PipeWire (pipewire, WirePlumber
# and pipewire-pulse). An installed PipeWire with all three is used as it
# is; otherwise "test" unpacks those packages and PipeWire's own libraries
# into build-deps/pipewire/ and installs only the other libraries they
# need. Installing them would switch PipeWire on for every user, and
# pipewire-alsa would remove pulseaudio. Where the download fails the
# PipeWire tests are skipped, not the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# libpulse-dev for its headers only: the program loads libpulse at run time.
run_packages=(build-essential cmake pkg-config libasound2-dev libasound2-plugins libncurses-dev libpulse-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
               pulseaudio-utils faketime sox groff-base
               ncurses-term kitty-terminfo locales librsvg2-bin libxml2-utils fonts-ipafont-gothic)
# FluidSynth and the smallest General MIDI SoundFont, for the gm: timbre's tests.
test_packages+=(libfluidsynth3 timgm6mb-soundfont)
# aplay, the benchmark's anchor for the sound through ALSA's pulse plugin.
test_packages+=(alsa-utils)
# clang with libFuzzer and the sanitizer runtimes, for scripts/fuzz.sh.
fuzz_packages=(clang-14 libclang-rt-14-dev)
# Building the Debian package and checking it (scripts/deb.sh); uidmap
# has newuidmap and newgidmap, which mmdebstrap needs as a normal user.
deb_packages=(debhelper lintian mmdebstrap uidmap)
# A throwaway Debian 13 root that builds and runs the suite (scripts/debian13.sh).
debian13_packages=(debootstrap)
# The source layout (scripts/format.sh).
format_packages=(clang-format-14)
private_pulseaudio=build-deps/pulseaudio
private_pipewire=build-deps/pipewire
# Unpacked, never installed: the programs and PipeWire's own libraries,
# modules and plugins. "a|b": a where the release has it (Debian 13's
# names), else b (Debian 12's).
pipewire_packages=(pipewire pipewire-bin pipewire-pulse wireplumber "libpipewire-0.3-0t64|libpipewire-0.3-0"
                   libpipewire-0.3-common libpipewire-0.3-modules libspa-0.2-modules
                   "libwireplumber-0.5-0|libwireplumber-0.4-0")

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  fuzz) wanted=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
  deb) wanted=("${run_packages[@]}" "${deb_packages[@]}") ;;
  format) wanted=("${format_packages[@]}") ;;
  debian13) wanted=("${debian13_packages[@]}") ;;
  *) echo "usage: $0 run|test|fuzz|deb|format|debian13" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

unpack_pulseaudio=false
if [ "${1:-run}" = test ] && ! command -v pulseaudio >/dev/null && [ ! -x "$private_pulseaudio/usr/bin/pulseaudio" ]; then
  unpack_pulseaudio=true
fi

unpack_pipewire=false
if [ "${1:-run}" = test ] && ! { command -v pipewire && command -v wireplumber && command -v pipewire-pulse; } >/dev/null &&
  [ ! -x "$private_pipewire/usr/bin/pipewire-pulse" ]; then
  unpack_pipewire=true
fi

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && ! $unpack_pulseaudio && ! $unpack_pipewire && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -q
if $unpack_pulseaudio; then
  # What pulseaudio depends on: libraries, its client tools and ALSA
  # plugins, none of which runs anything by itself.
  for p in $(apt-cache depends --important pulseaudio | awk '$1 == "Depends:" && $2 !~ /^</ {print $2}'); do
    installed "$p" || missing+=("$p")
  done
fi
if $unpack_pipewire; then
  # Only these versions' configuration is known to the tests (WirePlumber
  # 0.4, Debian 12's, and 0.5, Debian 13's); elsewhere no part of it is
  # fetched. (A name that is only provided by another package shows
  # nothing, so the first choice is the one that is a package of its own.)
  chosen=()
  for choices in "${pipewire_packages[@]}"; do
    found=""
    IFS='|' read -r -a names <<<"$choices"
    for p in "${names[@]}"; do
      if [ -n "$(apt-cache show --no-all-versions "$p" 2>/dev/null)" ]; then
        found=$p
        break
      fi
    done
    if [ -z "$found" ]; then
      echo "install-deps.sh: no package $choices here; the PipeWire runs of the tests will be skipped" >&2
      unpack_pipewire=false
      break
    fi
    chosen+=("$found")
  done
  pipewire_packages=("${chosen[@]}")
fi
if $unpack_pipewire; then
  # The other libraries the unpacked packages link with (liblua, lilv and
  # the like): libraries only, which run nothing by themselves.
  for p in $(apt-cache depends --important "${pipewire_packages[@]}" | awk '$1 == "Depends:" && $2 ~ /^lib/ {print $2}' | sort -u); do
    case " ${pipewire_packages[*]} " in *" $p "*) continue ;; esac
    installed "$p" || missing+=("$p")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
download=""
trap 'rm -rf "$download"' EXIT
if $unpack_pulseaudio; then
  echo "Unpacking pulseaudio into $private_pulseaudio/ for the tests (not installed)"
  download="$(mktemp -d)"
  (cd "$download" && apt-get download -q pulseaudio 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  rm -rf "$private_pulseaudio"
  mkdir -p "$private_pulseaudio"
  dpkg-deb -x "$download"/pulseaudio_*.deb "$private_pulseaudio"
fi
if $unpack_pipewire; then
  echo "Unpacking PipeWire into $private_pipewire/ for the tests (not installed)"
  [ -z "$download" ] || rm -rf "$download"
  download="$(mktemp -d)"
  rm -rf "$private_pipewire"
  if (cd "$download" && apt-get download -q "${pipewire_packages[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed'; exit "${PIPESTATUS[0]}"); then
    mkdir -p "$private_pipewire.part"
    for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$private_pipewire.part"; done
    # Whole or not at all: the tests take a copy with pipewire-pulse as whole.
    mv "$private_pipewire.part" "$private_pipewire"
  else
    echo "install-deps.sh: PipeWire could not be downloaded; its tests will be skipped" >&2
  fi
  rm -rf "$private_pipewire.part"
fi
