#!/usr/bin/env bash
# Runs each of the six programs on a virtual X screen with an empty home
# folder and a read-only working folder holding the feedback files, uses it
# with real keys and clicks (answers, and in permo1 a problem file chosen in the
# real file dialog, and sheets printed into the PDF file its print dialog
# proposes), ends it with its end button, and lists every file written under
# the home and the working folder: there must be none but that PDF. A private
# sound server (a null sink, with a home of its own) is running, and each
# program's sounds must reach it: the sound system's client library, which
# would write a cookie to ~/.config/pulse, is used for real.
# Arguments: the folder of the programs and their feedback files.
# Exits 77 (a skip for CTest) where Xvfb, xdotool, pulseaudio or its tools are missing.
set -uo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/../../tools/virtual-screen.sh" nowrites xdotool pulseaudio pactl parec pdfinfo
fail() {
  echo "FAIL: $*" >&2
  # The screen as it was, for a look at what went wrong.
  command -v import >/dev/null && import -window root "${TMPDIR:-/tmp}/nowrites-failure.png" 2>/dev/null &&
    echo "screen: ${TMPDIR:-/tmp}/nowrites-failure.png" >&2
  exit 1
}

home=$work/home data=$work/data runtime=$work/runtime
mkdir -p "$home" "$data" "$runtime" "$work/pulse-home"
chmod 700 "$runtime"
for f in mascot.bmp maru1.bmp batu1.bmp maru1.wav batu1.wav p.wav; do
  cp "$bin/$f" "$data/" || fail "no $f in $bin"
done
printf 'たしざん\n2\n3＋4\n7\n5＋5\n10\n' >"$data/mondai.txt"
chmod -R a-w "$data"

start_screen

# Only what a desktop session gives a program: a display, a runtime folder
# (with the sound server in it) and a home; no XDG folders of their own.
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$runtime
HOME=$work/pulse-home pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
  >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do HOME=$work/pulse-home pactl info >/dev/null 2>&1 && break; sleep 0.1; done
HOME=$work/pulse-home pactl info >/dev/null 2>&1 || { cat "$work/pulse.log" >&2; fail "no sound server started"; }
export HOME=$home
touch "$work/start"

# The program's window, once it is shown.
window_of() { # pid
  local w=
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }
# A window of the program other than its main window (and than the dialog
# before), once it is shown.
dialog_of() { # pid main-window [previous-dialog]
  local d=
  for _ in $(seq 100); do
    d=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -vx -e "$2" -e "${3:-none}" | head -1)
    [[ -n $d ]] && { sleep 0.3; echo "$d"; return 0; }
    sleep 0.1
  done
  return 1
}
keys() { xdotool type --delay 50 "$1"; xdotool key Return; sleep 0.5; }

# program: start button (or the answer box), end button, then the answers
declare -A start=([permo8]="348 172" [permo7]="336 407" [permo3]="236 459" [permo5]="138 421"
                  [permo4]="140 387" [permo1]="103 408")
declare -A end=([permo8]="569 696" [permo7]="628 407" [permo3]="585 459" [permo5]="355 421"
                [permo4]="588 387" [permo1]="616 408")

source "$(dirname "$0")/../../tools/programs.sh"
for program in $(program_names drill); do
  [[ -n ${start[$program]:-} && -n ${end[$program]:-} ]] || fail "$program: no buttons to press here"
  # What the sound server plays while the program runs, from the null sink's
  # monitor: silence is all zero samples.
  HOME=$work/pulse-home parec -d nullsink.monitor --raw --format=s16le --rate=8000 --channels=1 \
    --latency-msec=50 >"$work/$program.raw" 2>"$work/$program.parec.log" &
  recorder=$!
  pids+=($recorder)
  (cd "$data" && exec "$bin/$program") >"$work/$program.log" 2>&1 &
  pid=$!
  pids+=($pid)
  w=$(window_of "$pid") || fail "$program shows no window"
  sleep 0.5
  click "$w" ${start[$program]}
  if [[ $program == permo1 ]]; then
    # The real open dialog: its file-name box holds *.txt; a name replaces it.
    for _ in $(seq 50); do
      dialog=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$w" | head -1)
      [[ -n $dialog ]] && break
      sleep 0.1
    done
    [[ -n $dialog ]] || fail "permo1 shows no open dialog"
    sleep 0.5
    xdotool key ctrl+a
    keys mondai.txt
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qvx "$w" &&
      fail "permo1's open dialog did not take the file"
  fi
  for answer in 7 8 10 12; do
    keys "$answer"
    [[ $program == permo3 ]] && { keys 1; keys 2; }
  done
  if [[ $program == permo1 ]]; then
    # Sheets for two children, into the PDF file the print dialog proposes
    # (no printer here): はい, 2 and Enter, then the dialog's 印刷.
    click "$w" 604 20
    box=$(dialog_of "$pid" "$w") || fail "permo1 asks nothing before printing"
    xdotool key Return
    box=$(dialog_of "$pid" "$w" "$box") || fail "permo1 does not ask for the number of children"
    keys 2
    box=$(dialog_of "$pid" "$w" "$box") || fail "permo1 shows no print dialog"
    # No window manager gives the dialog the keyboard: it is given here.
    xdotool windowfocus --sync "$box"
    sleep 1
    xdotool key Return
    for _ in $(seq 100); do [[ -s $home/permo1.pdf ]] && break; sleep 0.1; done
    sleep 1
    pdfinfo "$home/permo1.pdf" >/dev/null 2>&1 || fail "permo1 printed no whole PDF file"
  fi
  click "$w" ${end[$program]}
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$program did not end by its end button"
  wait "$pid" 2>/dev/null
  kill "$recorder" 2>/dev/null
  wait "$recorder" 2>/dev/null
  [[ -s $work/$program.raw ]] || { cat "$work/$program.parec.log" >&2; fail "nothing recorded from the sound server"; }
  [[ $(tr -d '\0' <"$work/$program.raw" | head -c 1 | wc -c) -gt 0 ]] ||
    { cat "$work/$program.log" >&2; fail "$program: no sound reached the sound server"; }
done

# Files, and folders left empty, that are new or changed since the start.
written=$(cd "$work" && find home data -newer start \( ! -type d -o -empty \) \
          ! -path home/permo1.pdf -print)
if [[ -n $written ]]; then
  echo "FAIL: written by the programs:" >&2
  echo "$written" >&2
  for f in $written; do [[ -f $work/$f ]] && { echo "--- $f" >&2; head -c 2000 "$work/$f" >&2; }; done
  exit 1
fi
echo "nowrites: the six programs played their sounds and wrote nothing under the home or the working folder but the PDF file chosen in permo1's print dialog"
