#!/usr/bin/env bash
# Builds and runs the audio benchmark: CPU time per second of sound for
# several notes and for sox making the same square, the worst alias line
# per note, and the latency from playTones to the output.
# Usage: scripts/bench-audio.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target audio_bench >/dev/null
exec "$build/bench/audio_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
