#!/usr/bin/env bash
# Measures vorna's performance figures and prints them as one table, each
# figure beside an anchor measured in the same run on the same machine:
#   1. CPU time per minute at the question-count prompt and during a long
#      counted wait, against a loop busy-polling a non-blocking pipe;
#   2. CPU time per second of synthesised sound, against sox making the
#      same square wave; per second of quiz-like notes in each other timbre,
#      against the square's same notes; and of the whole process playing quiz notes into
#      null, a WAV file, ALSA through a private PulseAudio and that server
#      through the PulseAudio output, against sox making the same notes;
#      the ALSA path against aplay playing the same notes through the same
#      pulse plugin at the same buffer and period; the drop-outs under load
#      per 1,000 notes through PulseAudio and through PipeWire (by ALSA and
#      by the PulseAudio output) at the program's buffer, and through
#      PulseAudio at 20 ms;
#   3. bytes written to the terminal for a whole 5-question, 3-note quiz,
#      against a full repaint after every screen operation;
#   4. start-up time to the first byte and to the first banner character,
#      against /bin/echo's first byte;
#   5. peak resident memory for a whole quiz, against `sleep 0` and a
#      trivial C++ program;
#   6. the whole test suite's wall time (ctest -j JOBS over BUILD_DIR),
#      against its sum of test times;
#   7. peak resident memory with standard input /dev/zero for 10 s and a
#      100 MB file of NUL bytes, against the whole quiz's peak;
#   8. the progress report as a whole process over a history of 1,000,000
#      questions, its time and peak memory, against awk tallying the same
#      file per note in the same run;
#   9. vorna --train started over a history of 1,000,000 training trials:
#      the time to its first note's first sample in the WAV it writes, and
#      its peak memory, against awk tallying the same file and the same
#      start without a history;
#  10. the screen against the sound heard: each prompt and blank of a
#      whole quiz through a private PulseAudio (and PipeWire, where it
#      runs), natively and through ALSA's pulse plugin, less the moment the
#      note it follows is heard (median and worst), against the time from
#      an Enter to its verdict, which follows no note.
# The program runs in a pseudo-terminal with VORNA_AUDIO=null. About three
# minutes in all, and the test suite's run.
# Usage: scripts/bench.sh [BUILD_DIR]
#   BENCH_SECONDS (default 20): length of each CPU window of figure 1
#   BENCH_RUNS (default 20): start-ups timed for figure 4
#   JOBS (default nproc): parallel tests for figure 6
#   BENCH_DROPOUT_NOTES (default 100): notes played for each drop-out
#      count at the program's buffer (about 0.55 s a note; 1000 for a
#      count of whole thousands)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
seconds="${BENCH_SECONDS:-20}"
runs="${BENCH_RUNS:-20}"
dropout_notes="${BENCH_DROPOUT_NOTES:-100}"

cmake -S "$root" -B "$build" -DVORNA_TESTS=ON -DVORNA_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vorna audio_bench busy_poll_anchor trivial_program \
  screen_operations pty_figures progress_bench training_start_bench sound_figures sync_figures >/dev/null

declare -A f
read_figures() {
  local key value
  while IFS='=' read -r key value; do
    [[ -n "$key" ]] && f["$key"]="$value"
  done
}

echo "Measuring (about $((3 * seconds + 50)) s)..." >&2
# The renderer's colours follow COLORTERM; the pseudo-terminal runs have
# none, so the in-process count goes without it too.
read_figures < <(env -u COLORTERM "$build/bench/screen_operations" 5 3 C)
read_figures < <("$build/bench/pty_figures" "$build/bench/busy_poll_anchor" "$build/bench/trivial_program" \
  "$seconds" "$runs")
while IFS=, read -r name _ real cpu _; do
  case "$name" in
    '"BM_RenderOneSecond/740"') f[render_ms]="$cpu" ;;
    '"BM_SoxSquareOneSecond/'*) f[sox_ms]="$real" ;;
    '"BM_TimbreQuizNotesOneSecond/'*) n=${name#*/}; f[timbre_ms_${n%\"}]="$cpu" ;;
    '"BM_GmQuizNotesOneSecond/1"') [[ "$cpu" =~ ^[0-9.e+-]+$ ]] && f[gm_ms]="$cpu" ;;
  esac
done < <("$build/bench/audio_bench" \
  --benchmark_filter='^BM_RenderOneSecond/740$|^BM_SoxSquareOneSecond|^BM_TimbreQuizNotesOneSecond/|^BM_GmQuizNotesOneSecond/' \
  --benchmark_format=csv 2>/dev/null)
# The tone path as the quiz drives it, into null, a WAV file, ALSA's pulse
# device reaching a private PulseAudio and the PulseAudio output reaching
# the same server, sox making the same notes;
# aplay through the same plugin; then drop-outs under load, at the
# program's buffer through either server and at 20 ms.
read_figures < <("$build/bench/sound_figures" --dropout-notes="$dropout_notes")
read_figures < <("$build/bench/sound_figures" --buffer-ms=20 dropouts | sed 's/^/small_/')
# The screen against the sound heard.
read_figures < <("$build/bench/sync_figures")
# Where no private PipeWire can run, its rows say so.
read_figures < <("$build/bench/sound_figures" --server=pipewire --dropout-notes="$dropout_notes" dropouts 2>/dev/null |
  sed 's/^/pw_/' || true)

# The suite, once through; ctest's own summary gives the sum of its tests.
ctest_log=$(mktemp)
suite_start=$(date +%s.%N)
# A failing test does not stop the figures: the row says how many failed.
ctest --test-dir "$build" -j "${JOBS:-$(nproc)}" >"$ctest_log" 2>&1 || true
f[suite_wall_s]=$(awk -v a="$suite_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
f[suite_tests]=$(awk '/tests passed/ { print $NF }' "$ctest_log")
f[suite_failed]=$(awk '/tests passed/ { print $4 }' "$ctest_log")
f[suite_sum_s]=$(awk '/Test +#/ { for (i = 1; i < NF; ++i) if ($(i + 1) == "sec") s += $i } END { printf "%.1f", s }' "$ctest_log")
rm -f "$ctest_log"

while IFS=, read -r name _ real _ _ _ _ label _; do
  case "$name" in
    '"BM_ProgressReport/100000"') f[progress_ms]="$real" ;;
    '"BM_ProgressProcess/1000000/real_time"') f[progress_process_ms]="$real"; f[progress_peak_kib]="${label#*=}" ;;
    '"BM_AwkTallyPerNote/1000000/real_time"') f[awk_tally_ms]="$real"; f[awk_peak_kib]="${label#*=}" ;;
  esac
done < <("$build/bench/progress_bench" --benchmark_filter='^BM_(ProgressReport|ProgressProcess|AwkTallyPerNote)/' \
  --benchmark_format=csv 2>/dev/null | tr -d '"' | sed 's/^/"/; s/,/",/')
while IFS=, read -r name _ real _ _ _ _ label _; do
  case "$name" in
    '"BM_TrainingFirstNote/1000000/iterations:5/manual_time"') f[train_first_note_ms]="$real"; f[train_peak_kib]="${label#*=}" ;;
    '"BM_TrainingFirstNote/0/iterations:5/manual_time"') f[train_first_note_fresh_ms]="$real"; f[train_fresh_peak_kib]="${label#*=}" ;;
    '"BM_AwkTallyOfTrials/1000000/real_time"') f[awk_trials_ms]="$real" ;;
    '"BM_TrainingCarryOverOfTrials/1000000"') f[train_reading_ms]="$real" ;;
  esac
done < <("$build/bench/training_start_bench" --benchmark_format=csv 2>/dev/null | tr -d '"' | sed 's/^/"/; s/,/",/')

for key in idle_cpu_ms_per_min wait_cpu_ms_per_min poll_cpu_ms_per_min render_ms sox_ms quiz_bytes \
  operations full_repaint_bytes start_first_byte_ms start_banner_ms start_default_unit_first_byte_ms \
  start_default_unit_banner_ms start_echo_ms quiz_peak_rss_kib rss_trivial_kib \
  suite_wall_s suite_sum_s flood_zero_peak_rss_kib flood_file_peak_rss_kib \
  progress_ms progress_process_ms progress_peak_kib awk_tally_ms awk_peak_kib \
  train_first_note_ms train_peak_kib train_first_note_fresh_ms train_fresh_peak_kib awk_trials_ms sound_cpu_ms_per_s_null sound_cpu_ms_per_s_wav sound_cpu_ms_per_s_alsa \
  sound_cpu_ms_per_s_pulse sox_cpu_ms_per_s_notes aplay_cpu_ms_per_s dropouts_under_load small_dropouts_under_load \
  dropouts_under_load_pulse small_dropouts_under_load_pulse timbre_ms_0 timbre_ms_1 timbre_ms_2 timbre_ms_3 \
  timbre_ms_4 timbre_ms_5 sync_median_ms_pulse sync_worst_ms_pulse sync_median_ms_alsa sync_worst_ms_alsa \
  sync_verdict_ms; do
  [[ -n "${f[$key]:-}" ]] || { echo "bench.sh: figure $key was not measured" >&2; exit 1; }
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3g", a / b; else print "-" }'; }
num() { awk -v v="$1" -v d="${2:-1}" 'BEGIN { printf "%.*f", d, v }'; }
row() { printf '| %-44s | %-22s | %-34s | %-8s |\n' "$@"; }
rule() { printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..24})" \
  "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..10})"; }

tick_ms_per_min=$(awk -v t="$(getconf CLK_TCK)" -v s="${f[idle_window_s]}" 'BEGIN { printf "%.0f", 1000 / t * 60 / s }')
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)

echo
echo "Machine: $(nproc) CPUs, ${cpu_model:-unknown CPU}, $(uname -sr)"
echo
row "Figure" "vorna" "anchor (same run)" "ratio"
rule
row "CPU per minute at the question-count prompt" "$(num "${f[idle_cpu_ms_per_min]}" 0) ms" \
  "busy poll: $(num "${f[poll_cpu_ms_per_min]}" 0) ms" \
  "$(ratio "${f[idle_cpu_ms_per_min]}" "${f[poll_cpu_ms_per_min]}")"
row "CPU per minute during a counted wait" "$(num "${f[wait_cpu_ms_per_min]}" 0) ms" \
  "busy poll: $(num "${f[poll_cpu_ms_per_min]}" 0) ms" \
  "$(ratio "${f[wait_cpu_ms_per_min]}" "${f[poll_cpu_ms_per_min]}")"
row "CPU per second of sound (740 Hz square)" "$(num "${f[render_ms]}" 3) ms" \
  "sox synth square: $(num "${f[sox_ms]}" 3) ms" "$(ratio "${f[render_ms]}" "${f[sox_ms]}")"
timbres=(square sine triangle sawtooth pluck piano)
for n in 1 2 3 4 5; do
  row "CPU per second of quiz notes, ${timbres[$n]}" "$(num "${f[timbre_ms_$n]}" 3) ms" \
    "the square, same notes: $(num "${f[timbre_ms_0]}" 3) ms" "$(ratio "${f[timbre_ms_$n]}" "${f[timbre_ms_0]}")"
done
# FluidSynth only where its library and a SoundFont are installed.
if [[ -n "${f[gm_ms]:-}" ]]; then
  row "CPU per second of quiz notes, gm:1 (FluidSynth)" "$(num "${f[gm_ms]}" 3) ms" \
    "the square, same notes: $(num "${f[timbre_ms_0]}" 3) ms" "$(ratio "${f[gm_ms]}" "${f[timbre_ms_0]}")"
else
  row "CPU per second of quiz notes, gm:1 (FluidSynth)" "not measured" "no libfluidsynth3 or SoundFont" "-"
fi
for out in null wav alsa pulse; do
  label="VORNA_AUDIO=$out"
  [[ $out == alsa ]] && label="alsa via PulseAudio"
  [[ $out == pulse ]] && label="pulse (PulseAudio itself)"
  row "CPU per second of sound, $label" "$(num "${f[sound_cpu_ms_per_s_$out]}" 2) ms" \
    "sox, same notes: $(num "${f[sox_cpu_ms_per_s_notes]}" 2) ms" \
    "$(ratio "${f[sound_cpu_ms_per_s_$out]}" "${f[sox_cpu_ms_per_s_notes]}")"
done
row "CPU per second of sound, alsa via PulseAudio" "$(num "${f[sound_cpu_ms_per_s_alsa]}" 2) ms" \
  "aplay -D pulse, same buffer: $(num "${f[aplay_cpu_ms_per_s]}" 2) ms" \
  "$(ratio "${f[sound_cpu_ms_per_s_alsa]}" "${f[aplay_cpu_ms_per_s]}")"
row "Drop-outs under load per 1,000 notes, alsa via PulseAudio" \
  "$(num "${f[dropouts_per_1000]}" 0) (${f[dropouts_under_load]} in ${f[dropout_notes]})" \
  "20 ms buffer: ${f[small_dropouts_under_load]} in ${f[small_dropout_notes]}" "-"
row "Drop-outs under load per 1,000 notes, pulse" \
  "$(num "${f[dropouts_per_1000_pulse]}" 0) (${f[dropouts_under_load_pulse]} in ${f[dropout_notes]})" \
  "20 ms buffer: ${f[small_dropouts_under_load_pulse]} in ${f[small_dropout_notes]}" "-"
for out in pulse alsa; do
  label="native"
  [[ $out == alsa ]] && label="ALSA's plugin"
  row "Screen minus sound heard, PulseAudio, $label" \
    "med $(num "${f[sync_median_ms_$out]}" 1), worst $(num "${f[sync_worst_ms_$out]}" 1) ms" \
    "Enter to verdict: $(num "${f[sync_verdict_ms]}" 1) ms" "-"
  if [[ -n "${f[sync_median_ms_${out}_pw]:-}" ]]; then
    row "Screen minus sound heard, PipeWire, $label" \
      "med $(num "${f[sync_median_ms_${out}_pw]}" 1), worst $(num "${f[sync_worst_ms_${out}_pw]}" 1) ms" \
      "Enter to verdict: $(num "${f[sync_verdict_ms]}" 1) ms" "-"
  fi
done
if [[ -n "${f[pw_dropouts_per_1000]:-}" && -n "${f[pw_dropouts_per_1000_pulse]:-}" ]]; then
  row "Drop-outs under load per 1,000 notes, alsa via PipeWire" \
    "$(num "${f[pw_dropouts_per_1000]}" 0) (${f[pw_dropouts_under_load]} in ${f[pw_dropout_notes]})" "-" "-"
  row "Drop-outs under load per 1,000 notes, pulse via PipeWire" \
    "$(num "${f[pw_dropouts_per_1000_pulse]}" 0) (${f[pw_dropouts_under_load_pulse]} in ${f[pw_dropout_notes]})" "-" "-"
else
  row "Drop-outs under load, PipeWire" "not measured" "no private PipeWire here" "-"
fi
row "Terminal bytes, whole quiz (5 q., 3 notes)" "${f[quiz_bytes]} B" \
  "full repaint x ${f[operations]} ops: ${f[full_repaint_bytes]} B" \
  "$(ratio "${f[quiz_bytes]}" "${f[full_repaint_bytes]}")"
for unit in "" default_unit_; do
  label="VORNA_UNIT_US=0"
  [[ -n "$unit" ]] && label="default unit"
  row "Start-up to first byte, $label (median/${f[start_runs]})" "$(num "${f[start_${unit}first_byte_ms]}" 1) ms" \
    "/bin/echo's first byte: $(num "${f[start_echo_ms]}" 1) ms" \
    "$(ratio "${f[start_${unit}first_byte_ms]}" "${f[start_echo_ms]}")"
  row "Start-up to first banner char, $label" "$(num "${f[start_${unit}banner_ms]}" 1) ms" \
    "/bin/echo's first byte: $(num "${f[start_echo_ms]}" 1) ms" \
    "$(ratio "${f[start_${unit}banner_ms]}" "${f[start_echo_ms]}")"
done
row "Peak resident memory, whole quiz" "${f[quiz_peak_rss_kib]} KiB" \
  "trivial C++: ${f[rss_trivial_kib]} KiB" "$(ratio "${f[quiz_peak_rss_kib]}" "${f[rss_trivial_kib]}")"
row "Whole test suite, wall time (${f[suite_tests]} tests, ${f[suite_failed]} failed)" "${f[suite_wall_s]} s" \
  "sum of its test times: ${f[suite_sum_s]} s" "$(ratio "${f[suite_wall_s]}" "${f[suite_sum_s]}")"
row "Peak memory, stdin /dev/zero for 10 s" "${f[flood_zero_peak_rss_kib]} KiB" \
  "whole quiz: ${f[quiz_peak_rss_kib]} KiB" "$(ratio "${f[flood_zero_peak_rss_kib]}" "${f[quiz_peak_rss_kib]}")"
row "Peak memory, stdin a 100 MB NUL file" "${f[flood_file_peak_rss_kib]} KiB" \
  "whole quiz: ${f[quiz_peak_rss_kib]} KiB" "$(ratio "${f[flood_file_peak_rss_kib]}" "${f[quiz_peak_rss_kib]}")"
row "Progress report process, 1,000,000 questions" "$(num "${f[progress_process_ms]}" 0) ms" \
  "awk tally per note: $(num "${f[awk_tally_ms]}" 0) ms" "$(ratio "${f[progress_process_ms]}" "${f[awk_tally_ms]}")"
row "Progress report peak memory, same file" "$(num "${f[progress_peak_kib]}" 0) KiB" \
  "awk: $(num "${f[awk_peak_kib]}" 0) KiB" "$(ratio "${f[progress_peak_kib]}" "${f[awk_peak_kib]}")"
row "Training start, 1,000,000 trials: first note" "$(num "${f[train_first_note_ms]}" 0) ms" \
  "awk tally of the file: $(num "${f[awk_trials_ms]}" 0) ms" "$(ratio "${f[train_first_note_ms]}" "${f[awk_trials_ms]}")"
row "Training start peak memory, same file" "$(num "${f[train_peak_kib]}" 0) KiB" \
  "no history: $(num "${f[train_fresh_peak_kib]}" 0) KiB" "$(ratio "${f[train_peak_kib]}" "${f[train_fresh_peak_kib]}")"
echo
echo "Notes:"
echo "- CPU windows: $(num "${f[idle_window_s]}" 1) s each, utime+stime of all threads from /proc/PID/stat;"
echo "  one clock tick is $tick_ms_per_min ms per minute at this window. Counted wait: VORNA_UNIT_US=${f[wait_unit_us]}."
echo "- Wake-ups per second (voluntary context switches of all threads): at the prompt"
echo "  $(num "${f[idle_wakeups_per_s]}" 0), during the wait $(num "${f[wait_wakeups_per_s]}" 0)."
echo "- Start-up: from just before the fork, in a fresh 80 x 25 pseudo-terminal; /bin/echo is started"
echo "  the same way. Suite: ctest -j ${JOBS:-$(nproc)}, while nothing else of this script runs."
echo "- Full repaint: a fresh renderer's paint of the screen after each operation, summed"
echo "  (first screen ${f[full_paint_first]} B, mean ${f[full_paint_mean]} B); the in-process quiz sent"
echo "  ${f[incremental_bytes]} B through the same renderer. The quiz took $(num "${f[quiz_wall_s]}" 1) s at VORNA_UNIT_US=0."
echo "- Timbres: per second, two notes of the quiz's 262 ticks (740 and 1319 Hz) each with 38 ticks of"
echo "  silence, rendered through the driver in each timbre (VORNA_TIMBRE), beside the square's same notes."
echo "- Sound: synthesis alone (740 Hz) is the CPU-per-second row; the three output rows are the whole"
echo "  process (all threads) playing 16 quiz notes in the foreground with two 0.7 s pauses, per second"
echo "  of sound, with the program's buffer of $(num "${f[buffer_ms]}" 0) ms in $(num "${f[period_ms]}" 0) ms periods (ALSA's device took"
echo "  $(num "${f[alsa_buffer_ms]}" 0) ms in $(num "${f[alsa_period_ms]}" 0) ms); sox makes the same 16 notes with their gaps into a file."
echo "  Wake-ups per second of sound: null $(num "${f[sound_wakeups_per_s_null]}" 0), wav $(num "${f[sound_wakeups_per_s_wav]}" 0), alsa $(num "${f[sound_wakeups_per_s_alsa]}" 0),"
echo "  pulse $(num "${f[sound_wakeups_per_s_pulse]}" 0); one wake-up of a thread that only sleeps costs $(num "${f[wakeup_cpu_us]}" 0) us of CPU here."
echo "  alsa per thread (CPU per second of sound, wake-ups per second): ${f[sound_threads_alsa]}."
echo "  pulse per thread: ${f[sound_threads_pulse]}."
echo "  aplay -D pulse (--buffer-time=$(num "${f[buffer_ms]}" 0)000 --period-time=$(num "${f[period_ms]}" 0)000) plays the same notes, gaps and"
echo "  pauses from a WAV file: $(num "${f[aplay_wakeups_per_s]}" 0) wake-ups a second of sound; its figure holds its start-up, which"
echo "  alone (50 ms of silence played the same way) costs $(num "${f[aplay_start_cpu_ms]}" 1) ms."
echo "  The private server's own CPU per second of sound: alsa $(num "${f[server_cpu_ms_per_s_alsa]}" 1) ms, pulse $(num "${f[server_cpu_ms_per_s_pulse]}" 1) ms."
echo "  Drop-outs: silences inside eighth notes after pauses, one busy loop per core (longest"
echo "  $(num "${f[dropout_longest_ms]}" 1) ms; at 20 ms longest $(num "${f[small_dropout_longest_ms]}" 1) ms, $(num "${f[small_dropout_total_ms]}" 0) ms in all;"
echo "  pulse: longest $(num "${f[dropout_longest_ms_pulse]}" 1) ms; at 20 ms longest $(num "${f[small_dropout_longest_ms_pulse]}" 1) ms, $(num "${f[small_dropout_total_ms_pulse]}" 0) ms in all)."
echo "- Memory: \`sleep 0\` peaks at ${f[rss_sleep0_kib]} KiB."
echo "- Progress report: whole processes (vorna --progress, awk) started and waited for in this run, over one"
echo "  40 MB file; peak memory from wait4. In memory, 100,000 questions read and reported: $(num "${f[progress_ms]}" 1) ms."
echo "- Training start: vorna --train (VORNA_AUDIO=wav, standard input a pipe) from its fork to the first sample"
echo "  that is not silence in its WAV, mean of 5, over a 54 MB file; awk started and waited for over the same file;"
echo "  without a history the first note comes after $(num "${f[train_first_note_fresh_ms]}" 1) ms; the reading alone in"
echo "  one process, the file's text in memory fed to the reader and the carry-over:"
echo "  ${f[train_reading_ms]:+$(num "${f[train_reading_ms]}" 1) ms}${f[train_reading_ms]:-not measured}."
