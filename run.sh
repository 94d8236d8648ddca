#!/usr/bin/env bash
# Installs what is missing, builds, and starts one drill program (default
# permo8) in the folder that holds its feedback pictures and sounds, or the
# teacher's view permo-kiroku. Further arguments go to the program
# (./run.sh permo8 --store /path/kiroku.sqlite).
set -euo pipefail
cd "$(dirname "$0")"
# The programs: those of programs.txt.
source tools/programs.sh
program=${1:-permo8}
[[ $# -gt 0 ]] && shift
if ! check_programs "" "$program" 2>/dev/null; then
  echo "usage: ./run.sh [$(program_names | paste -sd'|')] [--store URL]" >&2
  exit 2
fi
tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
# The record writer too: with a store named, the drills deliver through it.
cmake --build build --target "$program" permo-record
cd build/bin
exec "./$program" "$@"
