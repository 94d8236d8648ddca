# Sourced by the tests that run the programs on a virtual X screen
# (tools/hold-enter.sh, tests/packaging/nowrites.sh). Makes a work folder
# $work that goes at exit with every process listed in pids, and
# start_screen [Xvfb option...] starts Xvfb and exports its DISPLAY.
# Skips (exit 77, for CTest) where one of the given tools is missing:
#   source tools/virtual-screen.sh NAME TOOL...

screen_name=$1
shift
for tool in Xvfb "$@"; do
  command -v "$tool" >/dev/null || { echo "$screen_name: $tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Under the sanitizers, two reports about libraries on an X screen that are
# not our faults: libxkbcommon-x11 calls strndup on names that end at the
# given length, not at a NUL, which strict string checks take for a read past
# the buffer; and libdbus, which Qt uses there, keeps one buffer of 1 KiB to
# the end. Our own code keeps every other check.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}
  echo "leak:libdbus-1.so" >"$work/lsan-suppressions"
  export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan-suppressions:print_suppressions=0
fi

start_screen() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  if [[ ! -s $work/display ]]; then
    echo "$screen_name: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$(cat "$work/display")
}
