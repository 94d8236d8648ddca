#!/usr/bin/env bash
# The teacher's view on stores of a school's size, in SQLite and PostgreSQL:
#  - makes the stores (bench/make_stores.cpp) when they are not there yet:
#    small (11 k answers), a (a class's term, 0.4 M), b (a school year, 4 M),
#    c (five years, 20 M), and says how long each took;
#  - times the view's queries as the window runs them beside hand-written SQL
#    (bench_kiroku_scale);
#  - times the CSV export of every answer (permo-kiroku --export-csv) beside
#    the database's own client exporting the same query (sqlite3 -csv, psql
#    \copy ... to stdout csv), with the peak memory of each, and checks that
#    the two files hold the same rows;
#  - adds a drill's records on another connection while an export runs;
#  - takes the window through a teacher's steps under Xvfb at 1024 x 768
#    (bench_kiroku_window): how long each takes and the longest the window
#    stood still.
#
# Settings (environment): BUILD_DIR (default build-bench), STORES ("small a b";
# add c for the five years: about 10 GB and half an hour to make), RUNS (3),
# STORE_DIR ($BUILD_DIR/stores), ENGINES ("sqlite pg"), BENCH_DISPLAY (the
# Xvfb display number, 94).
# PostgreSQL: PG_SOCKET and PG_PORT of a running server where the role
# postgres may log in over its socket (tools/records-postgresql.sql is run
# for each store's database); without PG_SOCKET a throw-away cluster is made
# with tools/pg-test-cluster.sh and removed at the end.
# Every figure is also written to $BUILD_DIR/bench-results/kiroku.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${BUILD_DIR:-build-bench}
runs=${RUNS:-3}
stores=(${STORES:-small a b})
engines=(${ENGINES:-sqlite pg})
storeDir=${STORE_DIR:-$root/$build/stores}
results=$root/$build/bench-results
mkdir -p "$storeDir" "$results"
report=$results/kiroku.txt
: >"$report"
say() { echo "$*" | tee -a "$report"; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target make_stores bench_kiroku_scale bench_kiroku_window permo-kiroku

bench=$root/$build/bench
kiroku=$root/$build/bin/permo-kiroku
export TZ=${TZ:-Asia/Tokyo} QT_QPA_PLATFORM=offscreen

# --- An X server for the window, and PostgreSQL -------------------------------
ownCluster=
xvfb=
cleanUp() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  [[ -n $ownCluster ]] && tools/pg-test-cluster.sh stop "$ownCluster"
  return 0
}
trap cleanUp EXIT
display=${BENCH_DISPLAY:-94}
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$results/xvfb-kiroku.log" 2>&1 &
xvfb=$!
if [[ " ${engines[*]} " == *" pg "* ]]; then
  if [[ -z ${PG_SOCKET:-} ]]; then
    ownCluster=/tmp/bench-kiroku-pg-$$
    tools/pg-test-cluster.sh start "$ownCluster" >/dev/null
    PG_SOCKET=$ownCluster
    PG_PORT=5432
  fi
  PG_PORT=${PG_PORT:-5432}
fi
pgUrl() { echo "postgresql:///permo_$1?host=$PG_SOCKET&port=$PG_PORT&user=permo_teacher"; }
psqlAs() { local user=$1 db=$2; shift 2; psql -X -q -h "$PG_SOCKET" -p "$PG_PORT" -U "$user" -d "$db" "$@"; }

url() { # engine size
  if [[ $1 == sqlite ]]; then echo "$storeDir/$2.sqlite"; else pgUrl "$2"; fi
}
exists() { # engine size
  if [[ $1 == sqlite ]]; then
    [[ -s $storeDir/$2.sqlite ]]
  else
    [[ $(psqlAs postgres postgres -tAc "SELECT 1 FROM pg_database WHERE datname = 'permo_$2'") == 1 ]] &&
      [[ $(psqlAs permo_teacher "permo_$2" -tAc "SELECT count(*) > 0 FROM answers" 2>/dev/null) == t ]]
  fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command RUNS times: "median-seconds median-CPU-seconds peak-KB" (the
# largest peak). The CPU time is the process's own (user + system), without a
# server's.
measure() {
  local times=() cpus=() peak=0 wall user sys kb timing=$results/time.txt
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$timing" -f '%e %U %S %M' "$@" >/dev/null 2>&1
    read -r wall user sys kb <"$timing"
    times+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
    ((kb > peak)) && peak=$kb
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median) $peak"
}

query="SELECT answered_at, class_name, child_number, child_name, program, kind, problem_number, problem, typed, judgement, first_try, ms FROM answers ORDER BY answered_at, id"

for size in "${stores[@]}"; do
  for engine in "${engines[@]}"; do
    u=$(url "$engine" "$size")
    if ! exists "$engine" "$size"; then
      if [[ $engine == pg ]]; then
        psqlAs postgres postgres -v ON_ERROR_STOP=1 -v teacher_password= -v drill_password= \
          -v database="permo_$size" -f tools/records-postgresql.sql
      fi
      say "making $size ($engine): $("$bench/make_stores" "$size" "$u" 2>&1 | tail -n 1)"
    fi
    say ""
    say "== store $size, $engine"
    klass=3-1 next=3-2
    [[ $size == small || $size == a ]] && next=3-1
    "$bench/bench_kiroku_scale" "$u" --class "$klass" --next "$next" --runs 5 | tee -a "$report"

    # The export beside the client's own.
    file=$storeDir/export-$size-$engine.csv
    ours=$(measure "$kiroku" --store "$u" --export-csv "$file")
    if [[ $engine == sqlite ]]; then
      theirs=$(measure sh -c 'sqlite3 -csv "$0" "$1" >"$2"' "$u" "$query" "$file.client")
    else
      theirs=$(measure sh -c 'psql -X -q -h "$0" -p "$1" -U permo_teacher -d "$2" -c "\\copy ($3) to stdout csv" >"$4"' \
        "$PG_SOCKET" "$PG_PORT" "permo_$size" "$query" "$file.client")
    fi
    # Same rows: as many lines (a field may hold a line break in both).
    rows=$(($(wc -l <"$file") - 1))
    clientRows=$(wc -l <"$file.client")
    read -r ourS ourCpu ourKB <<<"$ours"
    read -r theirS theirCpu theirKB <<<"$theirs"
    client=$([[ $engine == sqlite ]] && echo sqlite3 || echo psql)
    say "$(printf 'CSV export: permo-kiroku %ss (CPU %ss, %s MB peak), %s %ss (CPU %ss, %s MB peak), ratio %s; %s and %s lines' \
      "$ourS" "$ourCpu" "$((ourKB / 1024))" "$client" "$theirS" "$theirCpu" "$((theirKB / 1024))" \
      "$(awk -v a="$ourS" -v b="$theirS" 'BEGIN { printf "%.2f", a / b }')" "$rows" "$clientRows")"
    rm -f "$file" "$file.client"

    "$bench/bench_kiroku_scale" "$u" --deliver-during-export | tee -a "$report"

    say "the window (Xvfb, 1024 x 768):"
    DISPLAY=:$display QT_QPA_PLATFORM=xcb "$bench/bench_kiroku_window" "$u" --class "$klass" --next "$next" \
      2>/dev/null | tee -a "$report"
  done
done
say ""
say "figures in $report"
