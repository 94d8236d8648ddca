#!/usr/bin/env bash
# Holds Enter over right answers in permo7, permo3, permo5, permo4 and permo1
# on a real X server (Xvfb with the server's own auto-repeat) while every core
# is kept busy, and counts the extra judgements: the figure must be 0.
#   tools/hold-enter.sh [folder of the hold_* drivers, default build/tests]
# HOLD_COUNT (default 15) holds per program, HOLD_SECONDS (default 1.2) each.
# Exits 77 (a skip for CTest) where Xvfb or xdotool is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
drivers=$(cd "${1:-build/tests}" && pwd)
holds=${HOLD_COUNT:-15}
seconds=${HOLD_SECONDS:-1.2}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "hold-enter: $tool is not installed" >&2; exit 77; }
done

# Under the sanitizers: libxkbcommon-x11 calls strndup on names that end at
# the given length, not at a NUL, which strict string checks take for a
# read past the buffer. Our own code keeps every other check.
[[ -n ${ASAN_OPTIONS:-} ]] && export ASAN_OPTIONS=${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Under the sanitizers: on an X screen Qt talks to the session bus, and
# libdbus keeps one buffer of 1 KiB to the end that LeakSanitizer reports.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  echo "leak:libdbus-1.so" >"$work/lsan-suppressions"
  export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan-suppressions:print_suppressions=0
fi

# The server repeats a held key after 500 ms, every 30 ms, as a desktop does.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ardelay 500 -arinterval 30 \
  3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "hold-enter: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work

# A busy machine: one endless loop per core, at the drills' own priority.
for _ in $(seq "$(nproc)"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

status=0
for program in permo7 permo3 permo5 permo4 permo1; do
  if ! "$drivers/hold_$program" "$holds" "$seconds"; then
    echo "hold-enter: $program FAILED" >&2
    status=1
  fi
done
exit $status
