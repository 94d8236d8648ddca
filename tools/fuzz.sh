#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each for a bounded
# time: tools/fuzz.sh [seconds-per-target] (25 by default).
#
# Each target runs on a copy of its seed corpus in the build folder, so new
# inputs never land in the repository; a copy left by an earlier run is kept
# and grows, so repeated or longer runs start where the last one ended. Any
# crash, broken property, leak, timeout or memory blow-up fails the script,
# which prints the saved input and the command that replays it.
#
# FUZZ_BUILD_DIR names the build folder (build-fuzz by default); extra
# libFuzzer flags can be given in FUZZ_FLAGS (e.g. "-jobs=2 -workers=2").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-25}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: tools/fuzz.sh [seconds-per-target]" >&2
  exit 2
fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
[[ $build = /* ]] || build=$root/$build

bash tools/install-deps.sh fuzz
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2

# A smaller quarantine and shorter allocation stacks roughly double the speed;
# replay a saved input with the default ASAN_OPTIONS for the full report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=3}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# target name, then its own libFuzzer flags. The loader gets files well past
# one 64 KiB read and the 202 lines of the table, under a memory limit.
targets=(
  "numbers|-max_len=512 -dict=$root/fuzz/numbers.dict -rss_limit_mb=2048"
  "yomikomi|-max_len=300000 -dict=$root/fuzz/yomikomi.dict -rss_limit_mb=1024 -malloc_limit_mb=256"
  "classlist|-max_len=4096 -rss_limit_mb=1024"
  "recordline|-max_len=8192 -rss_limit_mb=1024"
)

failed=()
for entry in "${targets[@]}"; do
  name=${entry%%|*}
  flags=${entry#*|}
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  log=$build/fuzz-$name.log
  mkdir -p "$corpus" "$artifacts"
  cp -n "$root/fuzz/corpus/$name/"* "$corpus/"

  echo "== fuzz_$name for ${seconds}s (log: $log)"
  before=$(find "$artifacts" -type f | wc -l)
  status=0
  # From inside the build folder, so whatever libFuzzer writes on its own
  # (the fuzz-N.log files of -jobs) stays there too.
  # shellcheck disable=SC2086 # flags are split on purpose
  (cd "$build" && "./fuzz_$name" $flags -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} "$corpus") >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true

  after=$(find "$artifacts" -type f | wc -l)
  if ((status != 0 || after > before)); then
    failed+=("$name")
    echo "!! fuzz_$name failed (exit $status). Its report:"
    grep -E -A12 'broken property|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" |
      head -40 || tail -40 "$log"
    grep -E 'Test unit written to' "$log" | sed 's/^.*Test unit written to /   saved input: /' || true
    echo "   replay: $build/fuzz_$name <saved input>"
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no fault found"
