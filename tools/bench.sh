#!/usr/bin/env bash
# Builds the programs and the benchmarks in Release and runs them:
#  - making a set in every generator, judging one answer in every window, and
#    printing a class set to PDF (headless);
#  - every program's start-up under Xvfb: the time to its first window and its
#    peak memory, median of RUNS runs, beside a bare Qt window of the same size
#    with as many child widgets, started in turn with it (the floor).
#
# Settings (environment): BUILD_DIR (default build-bench), RUNS (9),
# BENCH_DISPLAY (the Xvfb display number, 93), PROGRAMS (the drills of
# programs.txt, all six),
# SKIP_MICRO=1 to measure the start-up only.
# Every figure is also written to $BUILD_DIR/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${BUILD_DIR:-build-bench}
runs=${RUNS:-9}
display=${BENCH_DISPLAY:-93}
source tools/programs.sh
if [[ -n ${PROGRAMS:-} ]]; then
  programs=($PROGRAMS)
  check_programs drill "${programs[@]}"
else
  read_programs programs drill
fi

# What the benchmarks need beyond the build: an X server, Xlib's headers for
# the start-up timer, pdfinfo for the page count of the printed sets.
tools/install-deps.sh
needed=(xvfb xauth libx11-dev poppler-utils)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(drill_assets permo-kiroku bench_generators bare_window firstwindow)
for p in "${programs[@]}"; do targets+=("$p" "bench_judge_$p"); done
for p in permo7 permo3; do targets+=("bench_print_$p"); done
cmake --build "$build" -j2 --target "${targets[@]}"

bin=$root/$build/bin
benches=$root/$build/bench
results=$root/$build/bench-results
mkdir -p "$results"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- Generators, judging, printing (headless) ---------------------------------
if [[ ${SKIP_MICRO:-0} != 1 ]]; then
  export QT_QPA_PLATFORM=offscreen
  run() {
    local name=$1
    shift
    echo "== $name"
    # The benchmark results and the figures are shown; the full log is kept.
    "$benches/$name" "$@" >"$results/$name.txt" 2>&1 || { cat "$results/$name.txt"; return 1; }
    grep -E '^(RESULT|FIGURE)|msecs per iteration' "$results/$name.txt" | sed 's/^/  /' || true
  }
  run bench_generators
  for p in "${programs[@]}"; do run "bench_judge_$p"; done
  for p in permo7 permo3; do run "bench_print_$p"; done
  unset QT_QPA_PLATFORM
fi

# --- Start-up under Xvfb ---------------------------------------------------------
# Every program is measured beside the floor: a bare Qt window of the same size
# with 31 labels of Japanese text in the fonts the program's window draws in
# (bench/bare_window --japanese). The rounds are interleaved (floor, program, floor, program, ...
# for every program, RUNS times over) so that whatever else the machine does
# falls on all of them alike; the figures are medians and ratios to the floor.
declare -A size fonts
for p in "${programs[@]}"; do
  out=$(QT_QPA_PLATFORM=offscreen "$benches/bench_judge_$p" --shape 2>/dev/null)
  read -r _ w h _ <<<"$(grep '^shape ' <<<"$out")"
  size[$p]="$w $h"
  fonts[$p]=$(grep '^fonts ' <<<"$out" | cut -d' ' -f2-)
done
# The teacher's view opens on a small class store (made by its own import),
# at the size it takes on this screen (1260 x 984 on 1280 x 1024), beside a
# floor in the faces it draws in (its text, its bold headings and title).
kiroku_store=$results/kiroku-bench.sqlite
rm -f "$kiroku_store"
printf '1,あおき　はると\n2,いのうえ　さくら\n3,うえだ　ゆい\n' >"$results/kiroku-class.txt"
"$bin/permo-kiroku" --store "$kiroku_store" --import-class "$results/kiroku-class.txt" --class 3-1 >/dev/null
measured=("${programs[@]}" permo-kiroku)
size[permo-kiroku]="1260 984"
fonts[permo-kiroku]="IPAPGothic:16:0 IPAPGothic:16:1 IPAPGothic:18:1 IPAGothic:20:0"
declare -A args
for p in "${programs[@]}"; do args[$p]=""; done
args[permo-kiroku]="--store $kiroku_store"

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$results/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -S /tmp/.X11-unix/X$display ]] && break
  sleep 0.05
done
export DISPLAY=:$display
export QT_QPA_PLATFORM=xcb

startup="$results/startup.txt"
: >"$startup"
# One start of a command: "<ms> <KiB> <CPU ms>" appended with its label (one
# more try if the start failed, as when the X server refused a connection).
measure() {
  local label=$1
  shift
  local out
  for _ in 1 2; do
    if out=$("$benches/firstwindow" --dir "$bin" -- "$@" 2>>"$results/startup-stderr.txt"); then
      echo "$label $out" >>"$startup"
      return
    fi
  done
  echo "firstwindow failed twice for $label" >&2
}
# A start of each first, not counted: the file cache is warm for every run.
for p in "${measured[@]}"; do
  # shellcheck disable=SC2086
  "$benches/firstwindow" --dir "$bin" --settle 0 -- "$bin/$p" ${args[$p]} >/dev/null 2>&1 || true
  # shellcheck disable=SC2086
  "$benches/firstwindow" --dir "$bin" --settle 0 -- "$benches/bare_window" ${size[$p]} --japanese 31 \
    ${fonts[$p]} >/dev/null 2>&1 || true
done
for run in $(seq "$runs"); do
  for p in "${measured[@]}"; do
    # shellcheck disable=SC2086
    measure "floor-$p" "$benches/bare_window" ${size[$p]} --japanese 31 ${fonts[$p]}
    # shellcheck disable=SC2086
    measure "$p" "$bin/$p" ${args[$p]}
  done
done

echo "== start-up under Xvfb, median of $runs interleaved rounds"
printf '%-12s %9s %9s %6s   %9s %9s %6s   %8s %8s %6s\n' program "first ms" "floor ms" ratio \
  "peak MB" "floor MB" ratio "CPU ms" "floor" ratio
for p in "${measured[@]}"; do
  col() { awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$startup" | median; }
  awk -v p="$p" -v ms="$(col "$p" 2)" -v fms="$(col "floor-$p" 2)" -v kb="$(col "$p" 3)" \
      -v fkb="$(col "floor-$p" 3)" -v cpu="$(col "$p" 4)" -v fcpu="$(col "floor-$p" 4)" 'BEGIN {
    printf "%-12s %9.1f %9.1f %6.2f   %9.1f %9.1f %6.2f   %8.1f %8.1f %6.2f\n", p, ms, fms, ms / fms,
           kb / 1024, fkb / 1024, kb / fkb, cpu, fcpu, cpu / fcpu }'
done | tee "$results/startup-summary.txt"
echo "(first ms: start to the first window mapped; peak MB: max RSS; CPU ms: user+system"
echo " time up to the kill, the first paint included; floor: a bare window of the same size"
echo " with 31 Japanese labels in the program's fonts; sizes: $(for p in "${measured[@]}"; do printf '%s %s; ' "$p" "${size[$p]}"; done))"
