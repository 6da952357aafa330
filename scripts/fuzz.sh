#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each of them
# for the given time, all at once, one core each. Prints per target the
# executions, the final coverage (cov and ft from libFuzzer's last status
# line) and the crashes found; exits non-zero when any target crashed.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]     (default 60 s, every target)
# Environment: FUZZ_BUILD (build directory, default build-fuzz),
#              CXX_FUZZ (clang++ to use, default clang++-14 or clang++).
#
# The seeds in tests/fuzz/corpus/TARGET/ are copied into the build
# directory's corpus/TARGET/, which grows from run to run; the seeds
# themselves are never changed. Crashing inputs are kept in
# artifacts/TARGET/, the full output in logs/TARGET.log.
set -euo pipefail

cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build="${FUZZ_BUILD:-build-fuzz}"
cxx="${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++ || true)}"
[ -n "$cxx" ] || { echo "fuzz.sh: no clang++ found (scripts/install-deps.sh fuzz)" >&2; exit 2; }

all_targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  all_targets+=("$(basename "$source" .cpp)")
done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

# A build directory configured with another compiler is configured afresh.
cache="$build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$cache"; then
  rm -rf "$cache" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORNA_FUZZ=ON -DVORNA_WERROR=ON -DVORNA_TESTS=OFF -DVORNA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

# The longest input worth trying: a line of 255 bytes needs a few hundred
# key bytes; several tone strings need a few lines of them.
max_len() {
  case "$1" in
    line_editor_fuzz) echo 1024 ;;
    tone_string_fuzz) echo 2048 ;;
    *) echo 512 ;;
  esac
}

pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  "$build/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-20s %14s %8s %8s %8s\n' target executions cov ft crashes
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  wait "${pids[$i]}" || true
  log="$build/logs/$target.log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  crashes=$(find "$build/artifacts/$target" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  # A run that died without writing an input still counts as a failure.
  if grep -qE '^SUMMARY: |ERROR: libFuzzer' "$log" && [ "$crashes" -eq 0 ]; then crashes=1; fi
  [ "$crashes" -eq 0 ] || failed=1
  printf '%-20s %14s %8s %8s %8s\n' "$target" "${executions:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: crashes found; inputs in $build/artifacts/, output in $build/logs/" >&2
  exit 1
fi
