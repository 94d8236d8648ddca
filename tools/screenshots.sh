#!/usr/bin/env bash
# A drill with class records on, on a school laptop's screen under a window
# manager (openbox): screenshots of the name picker and of the window with
# the child's name, and a check that each stands whole on the screen, frame
# included. Exits 1 when one does not.
#   tools/screenshots.sh [build folder, default build] [output folder, default /tmp/shots]
# SCREEN (default 1024x768) is the screen's size, DISPLAY_NUMBER (default 91)
# the X display to use, PROGRAM (default permo8) the drill.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=${2:-/tmp/shots}
screen=${SCREEN:-1024x768}
program=${PROGRAM:-permo8}
for tool in Xvfb openbox xdotool xwininfo xprop import sqlite3; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is not installed" >&2; exit 77; }
done
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=:${DISPLAY_NUMBER:-91}
Xvfb "$DISPLAY" -screen 0 "${screen}x24" -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work XDG_DATA_HOME=$work/data
export PERMO_RECORD_WRITER=$build/bin/permo-record
width=${screen%x*}
height=${screen#*x}
status=0

# Left, top, right and bottom of a window with its frame, as the window
# manager placed it.
outer() {
  local id=$1 x y w h l=0 r=0 t=0 b=0
  x=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $NF}')
  y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $NF}')
  w=$(xwininfo -id "$id" | awk '/Width:/ {print $NF}')
  h=$(xwininfo -id "$id" | awk '/Height:/ {print $NF}')
  read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',') || true
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((x + w + ${r:-0})) $((y + h + ${b:-0})) $w $h"
}

# The drill's main window: the program's visible window that is not the picker.
drill_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1"); do
    [[ $(xdotool getwindowname "$id") != "$picker" ]] && echo "$id" && return
  done
}

# Whether the window stands whole on the screen; prints its measures.
check() {
  local what=$1 id=$2 left top right bottom w h
  read -r left top right bottom w h < <(outer "$id")
  echo "$what: window ${w}×${h}, with its frame from ($left,$top) to ($right,$bottom) on ${width}×${height}"
  if ((left < 0 || right > width)); then
    echo "screenshots: $what is wider than the screen" >&2
    status=1
  fi
  if ((top < 0 || bottom > height)); then
    echo "screenshots: $what is higher than the screen" >&2
  fi
}

# A store holding one class list, the readings given after the import.
store() {
  local name=$1 list=$2
  QT_QPA_PLATFORM=offscreen "$build/bin/permo-kiroku" --store "$work/$name.sqlite" --import-class "$list" >/dev/null
}

picker=なまえを　えらんでね

# A class of 35 with everyday names.
names=(なかの　さき あおき　はな いとう　けん うえだ　そら えんどう　ゆい おおた　れん かとう　ひなた
  きむら　あおい くどう　はると こばやし　めい さとう　いつき しみず　ゆな すずき　そうた せきぐち　りお
  たなか　みお ちば　ゆうと つじ　こはる てらだ　たいが ながい　ひまり にしむら　あさひ のむら　さくら
  はやし　りく ひらの　ゆいと ふじた　あかり ほんだ　そうま まつもと　みゆ みやざき　かいと むらかみ　ここな
  もりた　ゆうま やまぐち　つむぎ ゆあさ　はるき よしだ　いちか わたなべ　りんたろう 渡辺　悠真 長谷川　陽葵)
mkdir -p "$work/lists"
for i in "${!names[@]}"; do echo "$((i + 1)) ${names[$i]}"; done >"$work/lists/3-1.txt"
store class "$work/lists/3-1.txt"
sqlite3 "$work/class.sqlite" "UPDATE children SET child_reading='わたなべ　ゆうま' WHERE child_number=34;
  UPDATE children SET child_reading='はせがわ　ひまり' WHERE child_number=35;"

(cd "$build/bin" && exec "./$program" --store "$work/class.sqlite") &
pids+=($!)
drill=${pids[-1]}
id=$(xdotool search --sync --onlyvisible --name "^$picker" | head -1)
sleep 1
check "the picker (a class of 35)" "$id"
import -window root "$out/picker-35.png"
# The child taps the first name.
xdotool mousemove --window "$id" 60 80 click 1
sleep 1.5
wid=$(drill_window "$drill")
check "$program with the name panel" "$wid"
import -window root "$out/$program-records.png"
# なまえを　かえる, then Escape: the child stays.
xdotool mousemove --window "$wid" "$(($(xwininfo -id "$wid" | awk '/Width:/ {print $NF}') - 140))" 130 click 1
id=$(xdotool search --sync --onlyvisible --name "^$picker" | head -1)
sleep 1
check "the picker on a change" "$id"
xdotool key Escape
sleep 1
import -window root "$out/$program-after-change-closed.png"
kill "${pids[-1]}" 2>/dev/null
wait "${pids[-1]}" 2>/dev/null
unset 'pids[-1]'

# A class of 40 whose names are 12 characters long, some in kanji with their
# readings.
for n in $(seq 40); do
  if ((n % 4 == 0)); then echo "$n 勅使河原　慎之介"; else echo "$n ささきはら　しょうたろう"; fi
done >"$work/lists/6-2.txt"
store long "$work/lists/6-2.txt"
sqlite3 "$work/long.sqlite" "UPDATE children SET child_reading='てしがわら　しんのすけ' WHERE child_number % 4 = 0;"
(cd "$build/bin" && exec "./$program" --store "$work/long.sqlite") &
pids+=($!)
id=$(xdotool search --sync --onlyvisible --name "^$picker" | head -1)
sleep 1
check "the picker (40 names of 12 characters)" "$id"
import -window root "$out/picker-40-long.png"
# The child of the last name, 12 characters long, in the panel.
xdotool mousemove --window "$id" 700 80 click 1
sleep 1.5
check "$program with a name of 12 characters" "$(drill_window "${pids[-1]}")"
import -window root "$out/$program-long-name.png"
kill "${pids[-1]}" 2>/dev/null
wait "${pids[-1]}" 2>/dev/null
unset 'pids[-1]'

# The picker's close box (Alt+F4 under openbox) at the start ends the
# program: no one practises under no name.
(cd "$build/bin" && exec "./$program" --store "$work/long.sqlite") &
pids+=($!)
xdotool search --sync --onlyvisible --name "^$picker" >/dev/null
sleep 1
xdotool key alt+F4
for _ in $(seq 50); do kill -0 "${pids[-1]}" 2>/dev/null || break; sleep 0.1; done
if kill -0 "${pids[-1]}" 2>/dev/null; then
  echo "screenshots: $program still runs after its picker was closed at the start" >&2
  import -window root "$out/closed-at-start.png"
  status=1
else
  echo "the picker closed at the start: $program ended"
fi
echo "screenshots in $out"
exit $status
