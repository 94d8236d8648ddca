#!/usr/bin/env bash
# Installs the Debian packages the drills need, if any is missing: to build and
# run them (with the class records' database drivers and Qt Charts for the
# teacher's view), with "test" also what the tests use (a private sound server, the
# PDF readers, a virtual screen with xdotool to use the real windows, a
# PostgreSQL server for a throw-away cluster of the class-record tests), and with "package" what tools/package.sh uses to make and check
# the Debian package (dpkg-shlibdeps, desktop-file-validate, and a virtual
# screen to start a program from the package).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsqlite3-dev libpq-dev qt6-base-dev libpulse-dev
          qt6-translations-l10n fonts-ipafont-gothic
          qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql libxlsxwriter-dev)
case ${1:-} in
  test) packages+=(pulseaudio pulseaudio-utils poppler-utils xvfb xauth xdotool postgresql-15 sqlite3 python3-openpyxl) ;;
  package) packages+=(dpkg-dev desktop-file-utils xvfb xauth imagemagick xdotool) ;;
  # clang and its libFuzzer and sanitizer runtimes (Debian 12's clang is 14).
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
