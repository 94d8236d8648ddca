#!/usr/bin/env bash
# Installs the drills from the build folder, moves the installed tree to
# another place, and starts every program through its launcher (directly and
# through a symbolic link): each drill must run as the real executable with the
# data folder as its working directory, the teacher's view as the real
# executable in the folder it was started in. A drill in a tree without its
# data folder must refuse to start with a message.
# Arguments: the cmake command, the build folder.
set -uo pipefail
cmake=$1 build=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/first" --component drills >/dev/null || fail "install"
mv "$work/first" "$work/moved"
prefix=$work/moved
data=$prefix/share/permo-drills
mkdir "$work/links"

# Waits until the launcher has replaced itself by the program, then checks
# where it runs.
check_started() { # pid program how folder
  local pid=$1 program=$2 how=$3 folder=$4 exe=
  for _ in $(seq 100); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || fail "$program ($how) ended early"
    [[ $exe == "$prefix/lib/permo-drills/$program" ]] && break
    sleep 0.05
  done
  [[ $exe == "$prefix/lib/permo-drills/$program" ]] || fail "$program ($how) runs $exe"
  [[ $(readlink "/proc/$pid/cwd") == "$folder" ]] ||
    fail "$program ($how) runs in $(readlink "/proc/$pid/cwd"), not $folder"
}

# Starts a launcher directly and through a symbolic link, from a given folder,
# and checks that the program runs in the expected folder.
check_launcher() { # program start-folder expected-folder [arguments...]
  local program=$1 start=$2 folder=$3 how launcher
  shift 3
  [[ -x $prefix/bin/$program ]] || fail "no launcher bin/$program"
  ln -s "$prefix/bin/$program" "$work/links/$program"
  for how in direct link; do
    launcher=$prefix/bin/$program
    [[ $how == link ]] && launcher=$work/links/$program
    (cd "$start" && exec "$launcher" "$@") >"$work/$program-$how.log" 2>&1 &
    pids+=($!)
    check_started "$!" "$program" "$how" "$folder"
    kill "$!"; wait "$!" 2>/dev/null
  done
}

source "$(dirname "$0")/../../tools/programs.sh"
for program in $(program_names drill); do
  check_launcher "$program" / "$data"
done
# The viewer stays in the teacher's folder, where relative file names on its
# command line point. The store named (there is none) keeps it from reading
# this machine's record configuration; it waits with the error box.
mkdir "$work/teacher"
check_launcher permo-kiroku "$work/teacher" "$work/teacher" --store kiroku.sqlite

# Without its data folder a launcher says so and starts nothing.
mv "$data" "$data.away"
message=$("$prefix/bin/permo8" 2>&1) && fail "permo8 started without its data folder"
[[ $message == *"data folder"*"share/permo-drills"*"missing"* ]] || fail "message: $message"
echo "launchers: all drills start in $data, permo-kiroku where it is started"
