#!/usr/bin/env bash
# Builds and tests every way the project is built: GCC and clang, each with
# the Release, Debug, RelWithDebInfo and MinSizeRel build types and a
# packager's build (build type None with dpkg-buildflags' CFLAGS, CXXFLAGS,
# CPPFLAGS and LDFLAGS, as debhelper passes them), warnings as errors.
# Prints one line per build; exits non-zero when any failed.
#
# Usage: scripts/build-matrix.sh [COMPILER...]    (gcc clang by default)
# Environment: JOBS (default nproc), MATRIX_BUILD (default build-matrix),
#              MATRIX_TYPES (default: all five build types).
# Needs the test packages (scripts/install-deps.sh test) and clang-14
# (scripts/install-deps.sh fuzz) for clang.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
root="${MATRIX_BUILD:-build-matrix}"
compilers=("$@")
[ ${#compilers[@]} -gt 0 ] || compilers=(gcc clang)

failed=0
for compiler in "${compilers[@]}"; do
  case "$compiler" in
    gcc) cxx=g++ ;;
    clang) cxx="$(command -v clang++-14 || command -v clang++)" ;;
    *) echo "build-matrix.sh: unknown compiler $compiler" >&2; exit 2 ;;
  esac
  for type in ${MATRIX_TYPES:-Release Debug RelWithDebInfo MinSizeRel None}; do
    dir="$root/$compiler-$type"
    log="$dir.log"
    mkdir -p "$root"
    start=$(date +%s)
    (
      set -e
      if [ "$type" = None ]; then
        # debhelper's CMake build adds CPPFLAGS to the compile flags.
        export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
        export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
      fi
      rm -rf "$dir"
      cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type" \
        -DVORNA_WERROR=ON -DVORNA_TESTS=ON -DVORNA_BENCH=ON
      cmake --build "$dir" -j "$jobs"
      ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    ) >"$log" 2>&1
    status=$?
    result="passed"
    [ $status -eq 0 ] || { result="FAILED (see $log)"; failed=1; }
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
    printf '%-6s %-15s %4ss  %s  %s\n' "$compiler" "$type" "$(( $(date +%s) - start ))" "$result" "$summary"
  done
done
exit $failed
