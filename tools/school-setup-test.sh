#!/usr/bin/env bash
# The README's set-up of class records, done on this machine as a newcomer
# would type it, with the Debian package that tools/package.sh made:
#   one machine with SQLite: the package installed with apt, a teacher added
#   to the group permo, /etc/permo/records.conf written, the class list loaded
#   by the teacher; a child answering in the installed permo8 on a virtual
#   screen, another delivering through the installed record writer; then,
#   each as their own account: a child can neither read, list, change nor
#   delete the store, nor read another child's spool, nor add to the class
#   list through the writer; the teacher exports both children's answers;
#   a school server: PostgreSQL as Debian installs it, the roles made with the
#   package's SQL file (passwords typed at its prompts), the drills' password
#   in /etc/permo/records-secret.conf, the teacher's in ~/.pgpass; a child
#   answering, the teacher exporting; neither password appears in any
#   process's arguments, in a file a child can read under /etc/permo,
#   /var/lib/permo, /home or /tmp, or in what the programs printed;
#   the package reinstalled (an administrator's files stay as they are) and
#   purged (the writer's rights go, the records stay).
# Every README command is checked to be in the installed README word for word
# (with the example server name server.school read as localhost) before it is
# run. The accounts teacher1, child1 and child2, the store, the settings and
# the database it made are removed at the end, and the package purged; it
# refuses to start where they exist and were not made by an earlier run of it.
# Runs as root (exit 77 otherwise), on a spare Debian 12 machine such as CI's.
# Usage: tools/school-setup-test.sh [package file, default build-pkg/permo-drills_1.0_amd64.deb]
set -uo pipefail
umask 022
unset DISPLAY WAYLAND_DISPLAY

if [[ $(id -u) -ne 0 ]]; then
  echo "school-setup-test: run as root: it installs the package, makes accounts and a database" >&2
  exit 77
fi
cd "$(dirname "$0")/.."
deb=$(realpath -m "${1:-build-pkg/permo-drills_1.0_amd64.deb}")
[[ -f $deb ]] || { echo "school-setup-test: no package $deb (make it with tools/package.sh)" >&2; exit 1; }

marker=/var/lib/permo-school-setup-test
accounts=(teacher1 child1 child2)
gecos="permo school-setup-test"
readme=/usr/share/doc/permo-drills/README.md
writer=/usr/lib/permo-drills/permo-record
store=/var/lib/permo/kiroku.sqlite

step() { echo; echo "=== $*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
ok() { echo "ok: $*"; }

# What is left of an earlier run (its marker says so), or a refusal.
leftovers() {
  local found=()
  for a in "${accounts[@]}"; do getent passwd "$a" >/dev/null && found+=("account $a"); done
  for f in /etc/permo/records.conf /etc/permo/records-secret.conf "$store"; do
    [[ -e $f ]] && found+=("$f")
  done
  if command -v psql >/dev/null && pg_lsclusters -h 2>/dev/null | grep -q ' online '; then
    [[ $(runuser -u postgres -- psql -XAtc "SELECT count(*) FROM pg_database WHERE datname = 'permo'" 2>/dev/null) == 1 ]] &&
      found+=("PostgreSQL database permo")
  fi
  [[ ${#found[@]} -eq 0 ]] || printf '%s\n' "${found[@]}"
}
remove_everything() {
  for a in "${accounts[@]}"; do
    if [[ $(getent passwd "$a" | cut -d: -f5) == "$gecos" ]]; then
      for p in $(pgrep -u "$a"); do kill -KILL "$p" 2>/dev/null; done # the processes of the accounts this test made
      userdel -r "$a" 2>/dev/null
    fi
  done
  rm -f /etc/permo/records.conf /etc/permo/records-secret.conf "$store" "$store"-journal "$store"-wal "$store"-shm
  rm -f /etc/postgresql/15/main/conf.d/permo.conf
  [[ -f /etc/postgresql/15/main/pg_hba.conf ]] &&
    sed -i '/^hostssl permo permo_drill,permo_teacher 192.168.1.0\/24 scram-sha-256$/d' /etc/postgresql/15/main/pg_hba.conf
  if pg_lsclusters -h 2>/dev/null | grep -q '^15 main .* online '; then
    runuser -u postgres -- psql -Xq -c 'DROP DATABASE IF EXISTS permo' -c 'DROP ROLE IF EXISTS permo_drill' \
      -c 'DROP ROLE IF EXISTS permo_teacher' >/dev/null 2>&1
  fi
  if dpkg-query -W -f='${Status}' permo-drills 2>/dev/null | grep -q installed; then
    apt-get purge -y -qq permo-drills >/dev/null 2>&1
  fi
  rm -rf /var/lib/permo
  [[ -d /etc/permo ]] && rmdir --ignore-fail-on-non-empty /etc/permo
}

step "before: a machine without what this test makes"
if [[ -e $marker ]]; then
  echo "an earlier run did not finish: removing what it made"
  remove_everything
  pg_lsclusters -h 2>/dev/null | grep -q '^15 main .* online ' && [[ -e $marker.started-pg ]] &&
    pg_ctlcluster 15 main stop
  rm -f "$marker" "$marker.started-pg"
fi
mapfile -t found < <(leftovers)
if [[ ${#found[@]} -gt 0 ]]; then
  printf 'school-setup-test: this machine already has: %s\n' "${found[*]}" >&2
  echo "school-setup-test: it makes and removes them itself; run it on a spare machine" >&2
  exit 1
fi
touch "$marker"

work=$(mktemp -d /tmp/school-setup.XXXXXX) # root only (0700): the passwords' files and the logs
runs=$(mktemp -d /tmp/school-setup-run.XXXXXX) # the children's runtime folders, each 0700 their own
chmod 755 "$runs"
pids=()
finish() {
  local rc=$?
  [[ $BASHPID == "$$" ]] || exit "$rc" # a subshell that failed: the main shell cleans up
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  echo
  echo "=== after: removing the accounts, the settings, the store, the database, and the package"
  remove_everything
  [[ -e $marker.started-pg ]] && pg_ctlcluster 15 main stop
  rm -f "$marker" "$marker.started-pg"
  rm -rf "$work" "$runs"
  if [[ $rc -eq 0 ]]; then echo "school-setup-test: all steps passed"; else echo "school-setup-test: FAILED" >&2; fi
  exit "$rc"
}
trap finish EXIT

# Every command the test types is one of the README's lines, as printed there
# (server.school, the README's example server, is this machine).
from_readme() {
  local line=$1
  grep -qxF -- "$line" "$readme" ||
    fail "the README no longer says, as a line of its own: $line"
  line=${line//server.school/localhost}
  printf '%s' "$line"
}
# A README line typed by the administrator (root, with sudo as the README has it).
admin() {
  local line
  line=$(from_readme "$1") || exit 1
  echo "# $line"
  bash -c "$line" >>"$work/out.log" 2>&1 </dev/null || { tail -n 20 "$work/out.log" >&2; fail "$line"; }
}
# A README line typed by a user in a fresh login (their own groups, their home).
as_user() {
  local who=$1 line
  line=$(from_readme "$2") || exit 1
  echo "$who\$ $line"
  runuser -l "$who" -c "$line" >>"$work/out.log" 2>&1 </dev/null || { tail -n 20 "$work/out.log" >&2; fail "$who: $line"; }
}
# A command of the test itself (not the README's) as a user, in a fresh login.
run_as() { local who=$1; shift; runuser -l "$who" -c "$*" </dev/null; }

mode_of() { stat -c '%U:%G %a' "$1"; }

# apt-get install, with the package lists fetched first where a fresh machine
# has none yet (or they are out of date).
apt_install() {
  apt-get install -y -qq "$@" >"$work/apt.log" 2>&1 && return 0
  apt-get update -qq >"$work/apt.log" 2>&1 && apt-get install -y -qq "$@" >"$work/apt.log" 2>&1 && return 0
  cat "$work/apt.log" >&2
  return 1
}

# ---------------------------------------------------------------------------
step "the package, installed with apt"
export DEBIAN_FRONTEND=noninteractive
# What the README's commands use (sudo) and what this test drives and looks
# with: a virtual screen, keys and clicks, a sound server for the drill, sqlite3,
# python3 (its zipfile reads the teacher's workbook).
missing=()
for p in sudo xvfb xdotool pulseaudio sqlite3 imagemagick python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing ${missing[*]}"
  apt_install --no-install-recommends "${missing[@]}" || fail "apt-get install ${missing[*]}"
fi
apt_install "$deb" || fail "apt-get install $deb"
group_id=$(getent group permo | cut -d: -f3)
[[ -n $group_id && $group_id -lt 1000 ]] || fail "the package made no system group permo (gid ${group_id:-none})"
[[ $(mode_of /var/lib/permo) == 'root:permo 2770' ]] || fail "/var/lib/permo is $(mode_of /var/lib/permo)"
[[ $(mode_of /etc/permo) == 'root:root 755' ]] || fail "/etc/permo is $(mode_of /etc/permo)"
[[ $(mode_of "$writer") == 'root:permo 2755' ]] || fail "the record writer is $(mode_of "$writer")"
dpkg-statoverride --list "$writer" >/dev/null || fail "no dpkg-statoverride for the writer"
ok "group permo ($group_id), /var/lib/permo root:permo 2770, /etc/permo 0755, $writer root:permo 2755"

step "the accounts of a school (made for this test)"
for a in "${accounts[@]}"; do
  useradd -m -s /bin/bash -c "$gecos" "$a" || fail "useradd $a"
done
# The teacher's class list, in the teacher's home: child1 is number 1, child2 number 2.
run_as teacher1 "printf '# 3年1組\n1 あおき　はると\n2 いとう　ゆい\n' >3-1.txt"
# The same class as a school's spreadsheet exports it: byte-order mark, CR LF, a heading row.
run_as teacher1 "printf '\357\273\277番号,氏名,ふりがな\r\n1,あおき　はると,\r\n2,\"いとう　ゆい\",\r\n' >3-1.csv"
name1='あおき　はると'
name2='いとう　ゆい'

# ---------------------------------------------------------------------------
step "(a) one machine with SQLite: the README's steps"
admin 'sudo adduser teacher1 permo'
admin "echo 'store=/var/lib/permo/kiroku.sqlite' | sudo tee /etc/permo/records.conf"
[[ $(mode_of /etc/permo/records.conf) == 'root:root 644' ]] || fail "records.conf is $(mode_of /etc/permo/records.conf)"
as_user teacher1 'permo-kiroku --store /var/lib/permo/kiroku.sqlite --import-class 3-1.txt'
[[ -f $store ]] || fail "the teacher's import made no store $store"
[[ $(stat -c '%G %a' "$store") == 'permo 660' ]] || fail "the store is $(mode_of "$store")"
[[ $(sqlite3 "$store" 'SELECT count(*) FROM children') == 2 ]] || fail "the class list is not in the store"
ok "the store $(mode_of "$store") holds the class list"

# A drill as a child, on a virtual screen with a sound server of the child's
# own: the name picker, two answers, and the answers delivered through the
# setgid writer into a store the child cannot open. count_answers NUMBER says
# how many answers of that child the store holds.
screen() {
  [[ -n ${screen_started:-} ]] && return
  screen_started=1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=:$(cat "$work/display")
}
drill_as() { # account, the child's number in the class list, answers the store must then hold
  local who=$1 number=$2 want=$3 home runtime pid windows picker main n=0
  screen
  home=$(getent passwd "$who" | cut -d: -f6)
  runtime=$runs/$who
  install -d -m 0700 -o "$who" -g "$who" "$runtime"
  local session=(env -i HOME="$home" USER="$who" LOGNAME="$who" XDG_RUNTIME_DIR="$runtime"
                 PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" LANG=C.UTF-8)
  runuser -u "$who" -- "${session[@]}" pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
    >"$work/pulse-$who.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [[ -S $runtime/pulse/native ]] && break; sleep 0.1; done
  runuser -u "$who" -- "${session[@]}" permo8 >"$work/permo8-$who.log" 2>&1 &
  pids+=($!)
  pid=
  for _ in $(seq 100); do pid=$(pgrep -u "$who" -x permo8 -n) && break; sleep 0.1; done
  [[ -n $pid ]] || { cat "$work/permo8-$who.log" >&2; fail "permo8 did not start as $who"; }
  # The main window and, over it, the name picker (one class: straight to its
  # children's buttons).
  named() { for x in $windows; do [[ $(xdotool getwindowname "$x" 2>/dev/null) == "$1"* ]] && echo "$x"; done | head -1; }
  for _ in $(seq 150); do
    windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)
    picker=$(named なまえを) main=$(named ペルモ)
    [[ -n $picker && -n $main ]] && break
    sleep 0.1
  done
  [[ -n $picker && -n $main ]] || {
    import -window root "$work/screen-$who.png" 2>/dev/null && cp "$work/screen-$who.png" /tmp/school-setup-failure.png
    cat "$work/permo8-$who.log" >&2
    fail "permo8 as $who shows no window and name picker (screen in /tmp/school-setup-failure.png)"
  }
  # The picker shows the class list once the writer has read it (kept beside
  # the spool); until then it says there is none yet.
  for _ in $(seq 100); do
    grep -qF "$name1" "$home/.local/share/permo/spool/classlist.json" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -qF "$name1" "$home/.local/share/permo/spool/classlist.json" 2>/dev/null; then
    cat "$work/permo8-$who.log" >&2
    echo "the writer's class list as $who:" >&2
    runuser -u "$who" -- env -i PATH=/usr/bin:/bin "$writer" class-list >&2
    echo "(exit $?)" >&2
    fail "permo8 as $who did not get the class list through the writer in 10 s"
  fi
  sleep 1
  # The child taps their name: two children make two columns of buttons under
  # the picker's title, number 1 on the left.
  local width
  width=$(xdotool getwindowgeometry "$picker" | sed -n 's/^ *Geometry: \([0-9]*\)x.*/\1/p')
  xdotool mousemove --window "$picker" $(( number == 1 ? width / 4 : width * 3 / 4 )) 110 click 1
  sleep 1
  if xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$picker"; then
    import -window root /tmp/school-setup-failure.png 2>/dev/null
    cat "$work/permo8-$who.log" >&2
    fail "the name picker did not take $who's name (screen in /tmp/school-setup-failure.png)"
  fi
  # permo8's start button, two answers, then (once the store holds them) its end button.
  xdotool mousemove --window "$main" 348 172 click 1
  sleep 0.5
  for answer in 7 8; do xdotool type --delay 50 "$answer"; xdotool key Return; sleep 0.6; done
  for _ in $(seq 60); do
    n=$(count_answers "$number" 2>/dev/null) || n=0
    [[ $n -ge $want ]] && break
    sleep 0.5
  done
  if [[ $n -lt $want ]]; then
    import -window root "$work/screen-$who.png" 2>/dev/null && cp "$work/screen-$who.png" /tmp/school-setup-failure.png
    cat "$work/permo8-$who.log" >&2
    fail "the answers of $who in permo8 did not reach the store ($n of $want; screen in /tmp/school-setup-failure.png)"
  fi
  xdotool mousemove --window "$main" 569 696 click 1
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "permo8 as $who did not end by its end button"
  ok "$who answered in permo8 (name picked, start, two answers): $n answers of number $number in the store"
}
# Records handed to the installed writer as a child, as a drill hands its spool.
deliver_as() { # account, then JSON lines
  local who=$1
  shift
  printf '%s\n' "$@" >"$work/records"
  runuser -u "$who" -- env -i HOME="$(getent passwd "$who" | cut -d: -f6)" PATH=/usr/bin:/bin \
    "$writer" deliver <"$work/records" 2>>"$work/out.log"
}
answer_json() { # id, number, name, typed
  printf '{"table":"answers","id":"%s","answered_at":"2026-12-13T10:00:0%d.000Z","machine":"pc-2","program":"permo8","class_name":"3-1","child_number":%d,"child_name":"%s","kind":"10","problem_number":1,"problem":"3 と 7","typed":"%s","judgement":"せいかい","first_try":1,"ms":1200}' \
    "$1" "$2" "$2" "$3" "$4"
}

count_answers() { sqlite3 -cmd '.timeout 3000' "$store" "SELECT count(*) FROM answers WHERE child_number = $1"; }
step "(a) child1 answers in the installed permo8; child2's drill delivers through the writer"
drill_as child1 1 2
[[ $(sqlite3 "$store" "SELECT count(*) FROM deliveries WHERE account = 'child1'") -ge 1 ]] ||
  fail "no delivery of child1's records is noted in the store"
spool=/home/child1/.local/share/permo/spool
[[ -d $spool ]] || fail "child1 has no spool $spool"
[[ $(stat -c '%a' "$spool") == 700 ]] || fail "child1's spool is $(mode_of "$spool")"
result=$(deliver_as child2 \
  "$(answer_json a-c2-1 2 "$name2" 10)" "$(answer_json a-c2-2 2 "$name2" "x'); DROP TABLE answers;--")") ||
  fail "the writer as child2 failed: $result"
[[ $result == *'done stored=2 refused=0'* ]] || fail "the writer as child2 said: $result"
[[ $(count_answers 2) == 2 ]] || fail "child2's answers are not in the store"
[[ $(sqlite3 "$store" "SELECT typed FROM answers WHERE id = 'a-c2-2'") == "x'); DROP TABLE answers;--" ]] ||
  fail "a typed text with SQL in it was not kept as it was"
ok "child2 delivered 2 answers through $writer (one with SQL in its text, kept as text)"
result=$(runuser -u child2 -- env -i PATH=/usr/bin:/bin PERMO_RECORD_STORE=/tmp/child2-own.sqlite "$writer" deliver \
  <<<"$(answer_json a-c2-3 2 "$name2" 11)" 2>&1)
[[ ! -e /tmp/child2-own.sqlite && $(count_answers 2) == 3 ]] ||
  fail "the setgid writer took its store from child2's environment: $result"
rm -f /tmp/child2-own.sqlite
# The environment names no store for a program running setgid: that went to
# the system's store, not to a file of child2's choosing.
ok "PERMO_RECORD_STORE in child2's environment is ignored by the setgid writer"

step "(a) what child2 cannot do, as child2"
cannot() { # what, command
  if run_as child2 "$2" >"$work/cannot.log" 2>&1; then
    cat "$work/cannot.log" >&2
    fail "child2 can $1: $2"
  fi
  ok "child2 cannot $1"
}
cannot "read the store" "sqlite3 $store 'SELECT count(*) FROM answers'"
cannot "list /var/lib/permo" "ls /var/lib/permo"
cannot "change the store" "echo junk >>$store"
cannot "delete the store" "rm -f $store && ! test -e $store"
cannot "replace the store's folder's files" "mv $store /tmp/taken.sqlite"
cannot "read child1's spool" "ls /home/child1/.local/share/permo/spool | grep -q . || cat /home/child1/.local/share/permo/spool/*"
children_before=$(sqlite3 "$store" 'SELECT count(*) FROM children')
result=$(deliver_as child2 '{"table":"children","class_name":"3-1","child_number":9,"child_name":"にせもの"}' \
  '{"table":"schema_version","version":99}')
[[ $result == *'refused 1 not-a-record'*'refused 2 not-a-record'*'done stored=0 refused=2'* ]] ||
  fail "the writer did not refuse child2's lines for children and schema_version: $result"
[[ $(sqlite3 "$store" 'SELECT count(*) FROM children') == "$children_before" &&
   $(sqlite3 "$store" 'SELECT max(version) FROM schema_version') -lt 99 ]] ||
  fail "child2 changed the class list or the version through the writer"
ok "child2 cannot add to the class list or the version through the writer (${result//$'\n'/; })"
[[ $(stat -c %s "$store") -gt 0 && $(count_answers 1) -ge 2 ]] || fail "the store was harmed"
leaks=$(find /var/lib/permo -perm /o=rwx | head -5)
[[ -z $leaks ]] || fail "files in /var/lib/permo open to others: $leaks"

step "(a) the teacher sees both children's answers"
as_user teacher1 'permo-kiroku --store /var/lib/permo/kiroku.sqlite --export-csv answers.csv'
csv=/home/teacher1/answers.csv
grep -q "$name1" "$csv" && grep -q "$name2" "$csv" || { cat "$csv" >&2; fail "the teacher's CSV lacks a child's answers"; }
ok "answers.csv holds $(grep -c "$name1" "$csv") lines of child1 and $(grep -c "$name2" "$csv") of child2"

step "the package reinstalled: the administrator's settings and the rights stay"
conf_before=$(cat /etc/permo/records.conf)
chmod 0640 /etc/permo/records.conf # an administrator's own choice of rights
apt-get install -y -qq --reinstall "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install --reinstall"; }
[[ $(cat /etc/permo/records.conf) == "$conf_before" && $(stat -c %a /etc/permo/records.conf) == 640 ]] ||
  fail "reinstalling changed /etc/permo/records.conf"
chmod 0644 /etc/permo/records.conf
[[ $(mode_of "$writer") == 'root:permo 2755' && $(mode_of /var/lib/permo) == 'root:permo 2770' ]] ||
  fail "after reinstalling: the writer is $(mode_of "$writer"), /var/lib/permo $(mode_of /var/lib/permo)"
[[ $(count_answers 1) -ge 2 ]] || fail "reinstalling lost records"
ok "records.conf, the writer's rights, /var/lib/permo and the records as they were"

# ---------------------------------------------------------------------------
step "(b) a PostgreSQL server as Debian installs it, on this machine (server.school in the README)"
apt_install postgresql || fail "apt-get install postgresql"
pg_lsclusters -h | grep -q '^15 main ' || fail "Debian made no cluster 15/main"
if ! pg_lsclusters -h | grep -q '^15 main .* online '; then
  # CI machines run no init system, so nothing started the cluster: started
  # here by hand, and stopped again at the end.
  echo "# (the cluster 15/main is not running: pg_ctlcluster 15 main start)"
  pg_ctlcluster 15 main start || fail "pg_ctlcluster 15 main start"
  touch "$marker.started-pg"
fi
rand() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16; }
pw_teacher="T-$(rand)%@&"
pw_drill="D-$(rand)'@%;&"
printf '%s\n%s\n' "$pw_teacher" "$pw_drill" >"$work/passwords"
# Every process's arguments, ten times a second, while the passwords are in use.
(while :; do ps -eo args; sleep 0.1; done) >"$work/ps.log" 2>/dev/null &
sampler=$!
pids+=($sampler)

step "(b) the school's network: the server listens and lets the two roles in"
admin "echo \"listen_addresses = '*'\" | sudo tee /etc/postgresql/15/main/conf.d/permo.conf"
admin "echo 'hostssl permo permo_drill,permo_teacher 192.168.1.0/24 scram-sha-256' | sudo tee -a /etc/postgresql/15/main/pg_hba.conf"
from_readme 'sudo systemctl restart postgresql' >/dev/null || exit 1
echo "# sudo systemctl restart postgresql   (no init system here: pg_ctlcluster 15 main restart)"
pg_ctlcluster 15 main restart || fail "pg_ctlcluster 15 main restart"
pgq() { runuser -u postgres -- psql -XAtq "$@"; }
[[ $(pgq -c 'SHOW listen_addresses') == '*' ]] || fail "the server does not listen on every address"
# Where no certificate was made when PostgreSQL was installed, ssl is off and
# the hostssl line would let nobody in: the README's three lines for that.
if [[ $(pgq -c 'SHOW ssl') == off ]]; then
  line=$(from_readme "sudo -u postgres psql -c 'SHOW ssl'") || exit 1
  echo "# $line   (off)"
  admin 'sudo make-ssl-cert generate-default-snakeoil'
  admin "echo 'ssl = on' | sudo tee -a /etc/postgresql/15/main/conf.d/permo.conf"
  echo "# sudo systemctl restart postgresql   (pg_ctlcluster 15 main restart)"
  pg_ctlcluster 15 main restart || fail "pg_ctlcluster 15 main restart"
fi
ssl=$(pgq -c 'SHOW ssl')
[[ $ssl == on && $(pgq -c "SELECT count(*) FROM pg_hba_file_rules WHERE error IS NOT NULL") == 0 &&
   $(pgq -c "SELECT count(*) FROM pg_hba_file_rules WHERE type = 'hostssl' AND address = '192.168.1.0' AND netmask = '255.255.255.0' AND user_name = '{permo_drill,permo_teacher}' AND database = '{permo}'") == 1 ]] ||
  { pgq -c 'SELECT * FROM pg_hba_file_rules' >&2; fail "pg_hba.conf does not take the README's line"; }
ok "listen_addresses = '*'; pg_hba.conf lets permo_drill and permo_teacher in from 192.168.1.0/24 (ssl is $ssl here)"

step "(b) the roles and the database, the passwords typed at the SQL file's prompts"
line=$(from_readme 'sudo -u postgres psql -f /usr/share/doc/permo-drills/records-postgresql.sql') || exit 1
echo "# $line   (typing the teacher's password, then the drills')"
(cd / && bash -c "$line") <"$work/passwords" >>"$work/out.log" 2>&1 || { tail -n 20 "$work/out.log" >&2; fail "$line"; }
[[ $(pgq -c "SELECT count(*) FROM pg_roles WHERE rolname IN ('permo_drill', 'permo_teacher') AND rolcanlogin") == 2 &&
   $(pgq -c "SELECT datdba::regrole FROM pg_database WHERE datname = 'permo'") == permo_teacher ]] ||
  fail "the SQL file did not make the roles and the database"
limit=$(pgq -c "SELECT rolconnlimit FROM pg_roles WHERE rolname = 'permo_drill'")
[[ $limit -gt 0 ]] || fail "the drills' role has no connection limit"
ok "roles permo_teacher (owner of permo) and permo_drill (connection limit $limit)"

step "(b) the machine's settings: the store, the drills' password in the secret file"
admin "echo 'store=postgresql://permo_drill@server.school/permo' | sudo tee /etc/permo/records.conf"
admin 'sudo install -m 0640 -g permo /dev/null /etc/permo/records-secret.conf'
# sudoedit opens an editor; the "editor" here writes the README's line, the
# password read from a root-only file.
printf 'password=%s\n' "$pw_drill" >"$work/secret-line"
printf '#!/bin/sh\ncat %s >"$1"\n' "$work/secret-line" >"$work/editor"
chmod 700 "$work/editor"
SUDO_EDITOR=$work/editor admin 'sudoedit /etc/permo/records-secret.conf'
[[ $(mode_of /etc/permo/records-secret.conf) == 'root:permo 640' ]] ||
  fail "records-secret.conf is $(mode_of /etc/permo/records-secret.conf)"
grep -qxF -f "$work/secret-line" /etc/permo/records-secret.conf || fail "records-secret.conf does not hold the line"
ok "/etc/permo/records-secret.conf root:permo 0640"

step "(b) the teacher's password in ~/.pgpass, the class list loaded"
as_user teacher1 'install -m 0600 /dev/null ~/.pgpass'
# The line the teacher types into ~/.pgpass with an editor.
printf 'localhost:5432:permo:permo_teacher:%s\n' "$pw_teacher" | runuser -l teacher1 -c 'cat >>~/.pgpass'
# Without --store: the machine's records.conf names the drills' role; the
# teacher's view logs in as the teacher (permo_teacher) with ~/.pgpass.
as_user teacher1 'permo-kiroku --import-class 3-1.csv'
[[ $(pgq -d permo -c "SELECT string_agg(child_name, '|' ORDER BY child_number) FROM children") == "$name1|$name2" ]] ||
  fail "the class list is not in the database as exported"
ok "the teacher's first start, as the teacher from the machine's settings, made the tables and loaded the spreadsheet's 2 children"

count_answers() { pgq -d permo -c "SELECT count(*) FROM answers WHERE child_number = $1"; }
step "(b) child1 answers in permo8; child2's drill delivers through the writer"
drill_as child1 1 2
[[ $(pgq -d permo -c "SELECT count(*) FROM deliveries WHERE account = 'child1'") -ge 1 ]] ||
  fail "no delivery of child1's records is noted in the database"
result=$(deliver_as child2 "$(answer_json b-c2-1 2 "$name2" 10)" "$(answer_json b-c2-2 2 "$name2" "x'); DROP TABLE answers;--")") ||
  fail "the writer as child2 failed: $result"
[[ $result == *'done stored=2 refused=0'* && $(count_answers 2) == 2 ]] || fail "the writer as child2 said: $result"
result=$(deliver_as child2 '{"table":"children","class_name":"3-1","child_number":9,"child_name":"にせもの"}')
[[ $result == *'refused 1 not-a-record'* && $(pgq -d permo -c 'SELECT count(*) FROM children') == 2 ]] ||
  fail "child2 added to the class list through the writer: $result"
ok "child2 delivered 2 answers; a line for the class list was refused"
cannot "read the drills' password" "cat /etc/permo/records-secret.conf"
cannot "log in as the teacher" "psql -w -XAtc 'SELECT count(*) FROM answers' 'postgresql://permo_teacher@localhost/permo?connect_timeout=5'"

step "(b) the teacher sees both children's answers"
as_user teacher1 'permo-kiroku --export-xlsx answers.xlsx'
# The workbook's texts (a zip with the shared strings), read with Python's standard library.
strings=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml").decode())' \
  /home/teacher1/answers.xlsx) || fail "answers.xlsx is no workbook"
[[ $strings == *"$name1"* && $strings == *"$name2"* ]] || fail "the teacher's workbook lacks a child's answers"
ok "answers.xlsx holds the answers of child1 and child2"

step "(b) the passwords: not in any process's arguments, a file a child can read, or the programs' output"
kill "$sampler"
wait "$sampler" 2>/dev/null
[[ $(wc -l <"$work/ps.log") -gt 100 ]] || fail "the process list was not sampled"
grep -qF -f "$work/passwords" "$work/ps.log" &&
  fail "a password appeared in the arguments of: $(grep -F -f "$work/passwords" "$work/ps.log" | awk '{print $1}' | sort -u | tr '\n' ' ')"
ok "$(grep -c '^COMMAND' "$work/ps.log") samples of every process's arguments: no password"
readable=$(runuser -u child2 -- grep -rlsF -D skip -f - /etc/permo /var/lib/permo /home /tmp <"$work/passwords")
[[ -z $readable ]] || fail "a password is in files child2 can read: $readable"
ok "no file that child2 can read under /etc/permo, /var/lib/permo, /home or /tmp holds a password"
for log in "$work"/out.log "$work"/permo8-*.log; do
  grep -qF -f "$work/passwords" "$log" && fail "a password is in the programs' output ($(basename "$log"))"
done
ok "no password in what the programs and the commands printed"

# ---------------------------------------------------------------------------
step "the package purged: the writer's rights go, the records and the group stay"
apt-get purge -y -qq permo-drills >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge permo-drills"; }
dpkg-statoverride --list "$writer" >/dev/null && fail "the writer's statoverride outlived the purge"
[[ -f $store && $(sqlite3 "$store" 'SELECT count(*) FROM answers') -ge 4 ]] || fail "purging removed the SQLite records"
getent group permo >/dev/null || fail "purging removed the group permo"
grep -q 'records in /var/lib/permo are kept' "$work/apt.log" || fail "purging did not say the records are kept"
ok "statoverride gone; $store and the group permo kept, and said so"
