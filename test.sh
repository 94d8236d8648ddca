#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, headless.
#   ./test.sh             the normal build, in build/
#   ./test.sh --sanitize  everything built with AddressSanitizer and
#                         UndefinedBehaviorSanitizer, in build-asan/; any report
#                         fails the test it happened in
set -euo pipefail
cd "$(dirname "$0")"
build=build
options=()
case ${1:-} in
  "") ;;
  --sanitize)
    build=build-asan
    options=(-DDRILL_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  *) echo "usage: ./test.sh [--sanitize]" >&2; exit 2 ;;
esac
tools/install-deps.sh test
cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build"
tools/with-sound.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
