#!/usr/bin/env bash
# Holds Enter over right answers in permo7, permo3, permo5, permo4 and permo1
# on a real X server (Xvfb with the server's own auto-repeat) while every core
# is kept busy, and counts the extra judgements: the figure must be 0.
#   tools/hold-enter.sh [folder of the hold_* drivers, default build/tests]
# HOLD_COUNT (default 15) holds per program, HOLD_SECONDS (default 1.2) each;
# HOLD_PROGRAMS limits the run to the programs it names; HOLD_RECORD_PROGRAMS
# (default permo7) are run once more with class records on. Every name must be
# a drill of programs.txt (permo8 has no held-Enter driver).
# Exits 77 (a skip for CTest) where Xvfb or xdotool is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
drivers=$(cd "${1:-build/tests}" && pwd)
holds=${HOLD_COUNT:-15}
seconds=${HOLD_SECONDS:-1.2}
hold_programs=${HOLD_PROGRAMS:-permo7 permo3 permo5 permo4 permo1}
record_programs=${HOLD_RECORD_PROGRAMS:-permo7}
source tools/programs.sh
# shellcheck disable=SC2086
check_programs drill $hold_programs $record_programs || exit 2
source tools/virtual-screen.sh hold-enter xdotool
# The server repeats a held key after 500 ms, every 30 ms, as a desktop does.
start_screen -ardelay 500 -arinterval 30
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work

# A busy machine: one endless loop per core, at the drills' own priority.
for _ in $(seq "$(nproc)"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

status=0
for program in $hold_programs; do
  if ! "$drivers/hold_$program" "$holds" "$seconds"; then
    echo "hold-enter: $program FAILED" >&2
    status=1
  fi
done
# Once more with class records on: the answers go to a SQLite store, one per hold.
for program in $record_programs; do
  if ! HOLD_STORE=$work/records-$program.sqlite "$drivers/hold_$program" "$holds" "$seconds"; then
    echo "hold-enter: $program with records FAILED" >&2
    status=1
  fi
done
exit $status
