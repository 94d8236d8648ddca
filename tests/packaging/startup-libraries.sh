#!/usr/bin/env bash
# What a program loads before its first window: nothing that only a later step
# needs. Each program file must not name the sound server's client, the
# workbook writer, Qt Charts or Qt Multimedia among its libraries (they are opened when
# first needed), and each program, started without a record store, must not
# have loaded an SQL driver, the print system or those libraries once its
# window is up. The teacher's view, started on a store, has its SQL driver but
# not the workbook writer nor Qt Charts (its chart module comes with its tab).
# Arguments: the folder of the programs and their feedback files, then the
# program names.
set -uo pipefail
bin=$(cd "$1" && pwd)
shift
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

never='libpulse|libsndfile|libQt6Multimedia|libxlsxwriter|libQt6Charts'
for p in "$@" permo-kiroku; do
  needed=$(readelf -d "$bin/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [[ -n $needed ]] || fail "$p: no libraries read from $bin/$p"
  bad=$(grep -E "$never" <<<"$needed")
  [[ -z $bad ]] || fail "$p links $(tr '\n' ' ' <<<"$bad")"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A machine whose drills keep class records (/etc/permo/records.conf names a
# store) may load the SQL driver: only the rest is checked there.
late='libcups|printsupport/|libQt6Multimedia|libxlsxwriter'
if ! grep -qs '^ *store *=' /etc/permo/records.conf; then
  late="sqldrivers|libqsql|libsqlite3|libpq\\.|$late"
fi

# The libraries a running program has mapped, once it has been up a while.
mapped() {
  local pid=$1
  for _ in $(seq 40); do
    sleep 0.1
    kill -0 "$pid" 2>/dev/null || return 1
  done
  sed -n 's/.* \(\/.*\.so[.0-9]*\)$/\1/p' "/proc/$pid/maps" | sort -u
}

for p in "$@"; do
  (cd "$bin" && exec "$bin/$p") >"$work/$p.log" 2>&1 &
  pid=$!
  libs=$(mapped "$pid") || fail "$p ended early: $(cat "$work/$p.log")"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [[ -n $libs ]] || continue
  bad=$(grep -E "$late" <<<"$libs")
  [[ -z $bad ]] || fail "$p has loaded at start: $(tr '\n' ' ' <<<"$bad")"
done

store=$work/kiroku.sqlite
printf '1,あおき　はると\n2,いのうえ　さくら\n' >"$work/class.txt"
"$bin/permo-kiroku" --store "$store" --import-class "$work/class.txt" --class 3-1 >/dev/null ||
  fail "no store made for the teacher's view"
"$bin/permo-kiroku" --store "$store" >"$work/kiroku.log" 2>&1 &
pid=$!
libs=$(mapped "$pid") || fail "permo-kiroku ended early: $(cat "$work/kiroku.log")"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q 'libqsqlite' <<<"$libs" || fail "permo-kiroku has not opened its store (no SQLite driver mapped)"
bad=$(grep -E 'libxlsxwriter|libpulse|libcups|libQt6Charts' <<<"$libs")
[[ -z $bad ]] || fail "permo-kiroku has loaded at start: $(tr '\n' ' ' <<<"$bad")"

[[ $status == 0 ]] && echo "startup-libraries: every program starts without what it does not need yet"
exit $status
