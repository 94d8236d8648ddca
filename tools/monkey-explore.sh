#!/usr/bin/env bash
# Runs the random-use tests (tests/monkey/) on fresh random seeds, to find the
# paths that the fixed seeds of tests/monkey/seeds.txt, which ./test.sh and CI
# run, do not take:
#
#   tools/monkey-explore.sh [SECONDS] [PROGRAMS...]
#
# For SECONDS (300 by default, counted after the build) it runs the programs'
# tests in turn (PROGRAMS among permo8 permo7 permo1 permo3 permo5 permo4; all
# six by default), each run with a new seed and the program's usual number of
# events (MONKEY_EVENTS sets another). A run that takes over 10 minutes counts
# as failed. The first failure of each kind (program and message) is printed
# with its seed, the test's message and the command that replays it, and the
# run's whole output is kept in <build>/monkey-explore/; repeats are counted.
# At the end: the failures by kind and the runs per program. The exit status
# is 1 when any run failed.
#
# It builds the tests it needs in build/ (BUILD_DIR names another folder) with
# cmake --build, and runs them headless with a sound output, as ./test.sh does.
# A seed worth keeping goes into tests/monkey/seeds.txt once its fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: tools/monkey-explore.sh [SECONDS] [PROGRAMS...]  (programs: permo8 permo7 permo1 permo3 permo5 permo4)" >&2
  exit 2
}

seconds=300
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
((seconds >= 1)) || usage
programs=()
for p in "$@"; do
  p=${p#tst_monkey_}
  case $p in
    permo8 | permo7 | permo1 | permo3 | permo5 | permo4) programs+=("$p") ;;
    *) usage ;;
  esac
done
[[ ${#programs[@]} -gt 0 ]] || programs=(permo8 permo7 permo1 permo3 permo5 permo4)

build=${BUILD_DIR:-build}
[[ $build = /* ]] || build=$root/$build

# First the build, then the runs again under a sound server.
if [[ -z ${MONKEY_EXPLORE_BUILT:-} ]]; then
  tools/install-deps.sh test
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target "${programs[@]/#/tst_monkey_}"
  MONKEY_EXPLORE_BUILT=1 BUILD_DIR=$build exec tools/with-sound.sh "$0" "$seconds" "${programs[@]}"
fi

logs=$build/monkey-explore
mkdir -p "$logs"
replay_env="QT_QPA_PLATFORM=offscreen"
[[ -n ${MONKEY_EVENTS:-} ]] && replay_env+=" MONKEY_EVENTS=$MONKEY_EVENTS"
shown_most=20 # failures printed in full; the rest are only counted

declare -A runs=() failed_runs=() kinds=() first_seed=()
total=0
failed=0
start=$(date +%s)
deadline=$((start + seconds))
echo "monkey-explore: ${programs[*]} for $seconds s, in $build"
while (($(date +%s) < deadline)); do
  program=${programs[total % ${#programs[@]}]}
  seed=$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')
  log=$logs/$program-$seed.log
  total=$((total + 1))
  runs[$program]=$((${runs[$program]:-0} + 1))
  status=0
  (cd "$build" && MONKEY_SEED=$seed QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    timeout --kill-after=10 600 "./tests/tst_monkey_$program") >"$log" 2>&1 || status=$?
  if ((status == 0)); then
    rm -f "$log"
    continue
  fi
  failed=$((failed + 1))
  failed_runs[$program]=$((${failed_runs[$program]:-0} + 1))
  # The kind of failure, without the seed and the event number: the test's
  # message (which begins with the program), or how the run ended.
  if grep -q '^FAIL!' "$log"; then
    what=$(grep -m1 '^FAIL!' "$log" | sed 's/^FAIL! *: [^ ]*([0-9]*) //')
    key=$what
  else
    if ((status == 124 || status == 137)); then
      what="still running after 600 s"
    else
      what="ended with exit status $status: $(grep -m1 -E '^monkey .*(frozen|terminated)|Received signal|QFATAL' "$log" | cut -c1-160)"
    fi
    key="$program: $what"
  fi
  kinds[$key]=$((${kinds[$key]:-0} + 1))
  if ((${kinds[$key]} > 1 || ${#first_seed[@]} >= shown_most)); then
    rm -f "$log"
    continue
  fi
  first_seed[$key]=$seed
  echo
  echo "FAILED: $program, seed $seed (exit status $status)"
  if grep -q '^FAIL!' "$log"; then
    # The test's message, up to the seed and the event number.
    grep -m1 -A1 '^FAIL!' "$log" | sed 's/^/  /'
  else
    echo "  $what"
    tail -n 5 "$log" | sed 's/^/  /'
  fi
  echo "  replay: (cd $build && $replay_env MONKEY_SEED=$seed ./tests/tst_monkey_$program)"
  echo "  output: $log"
done

echo
if ((failed > 0)); then
  echo "failures by kind (runs, then the first seed):"
  for key in "${!kinds[@]}"; do
    printf '  %5d  %s  (seed %s)\n' "${kinds[$key]}" "$key" "${first_seed[$key]:-not kept}"
  done | sort -rn
fi
summary=""
for p in "${programs[@]}"; do
  [[ -n ${runs[$p]:-} ]] && summary+=" $p ${runs[$p]}/${failed_runs[$p]:-0}"
done
echo "monkey-explore: $total runs in $(($(date +%s) - start)) s (runs/failed:$summary)"
echo "$((total - failed)) passed, $failed failed"
((failed == 0))
