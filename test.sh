#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
tools/with-sound.sh ctest --test-dir build --output-on-failure
