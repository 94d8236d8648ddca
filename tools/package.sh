#!/usr/bin/env bash
# Builds the Debian package of the six drills and the teacher's view of the
# class records (permo-kiroku) with CPack and checks it:
#   - the control fields and the dependencies (dpkg-deb -I), the Qt SQL
#     drivers the record store is opened with among them, the record writer's
#     libsqlite3 and libpq, and adduser for the postinst;
#   - the maintainer scripts: postinst and postrm are there, executable, and
#     pass sh -n; the record writer is in the package as 0755 root:root (its
#     setgid bit and group come from the postinst, through dpkg-statoverride);
#   - unpacked with dpkg -x into a clean tree, every expected file is there,
#     the launchers and programs are executables, the feedback files are
#     bitmaps and WAV sounds;
#   - the menu entries pass desktop-file-validate and name a launcher and an
#     icon that the package holds;
#   - permo-kiroku from the unpacked tree, with no display, imports a class
#     list into a new SQLite store and exports the answers as a CSV file;
#   - apt-get install --simulate proves the dependencies resolve, here and
#     on a machine with nothing installed;
#   - with --screenshot FILE, permo8 is started from the unpacked tree on a
#     virtual screen, answered once, and the screen is saved to FILE.
# Usage: tools/package.sh [--screenshot FILE] [build folder, default build-pkg]
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

shot=
if [[ ${1:-} == --screenshot ]]; then
  shot=$(realpath -m "$2")
  shift 2
fi
build=$(realpath -m "${1:-build-pkg}")

# The programs of the package: those of programs.txt.
source tools/programs.sh
read_programs programs

tools/install-deps.sh package
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${programs[@]}" permo-record drill_assets
rm -f "$build"/permo-drills_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/permo-drills_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "package: no single .deb was made" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Control fields.
info=$(dpkg-deb -I "$deb")
echo "$info" | grep -E '^ (Package|Version|Architecture|Section|Maintainer|Depends|Recommends):'
field() { echo "$info" | sed -n "s/^ $1: //p"; }
[[ $(field Package) == permo-drills ]] || fail "package name $(field Package)"
[[ $(field Section) == education ]] || fail "section $(field Section)"
# The long description as CPack writes it: after the summary line, not
# repeating it, and no line indented twice (that would show verbatim).
description=$(dpkg-deb -f "$deb" Description)
summary=${description%%$'\n'*}
body=${description#*$'\n'}
[[ $body != " $summary"* ]] || fail "the long description repeats the summary"
! grep -q '^  ' <<<"$body" || fail "the long description has lines indented twice"
depends=$(field Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6sql6 libqt6charts6 \
              libqt6sql6-sqlite libqt6sql6-psql libpulse0 fonts-ipafont-gothic qt6-translations-l10n libc6 \
              libsqlite3-0 libpq5 libxlsxwriter4 adduser; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "Depends lacks $needed"
done

# Unpacked into a clean tree.
tree=$(mktemp -d)
control=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$tree" "$control"
}
trap cleanup EXIT
dpkg -x "$deb" "$tree"

# The maintainer scripts, and the writer as the package holds it: 0755 owned
# by root (the postinst makes it root:permo 2755 on the machine).
dpkg-deb -e "$deb" "$control"
for script in postinst postrm; do
  if [[ -f $control/$script && -x $control/$script ]]; then
    sh -n "$control/$script" || fail "$script does not parse"
  else
    fail "no executable $script in the package's control files"
  fi
done
grep -q 'addgroup --system permo' "$control/postinst" 2>/dev/null || fail "postinst does not make the group permo"
grep -q 'dpkg-statoverride --update --add root permo 2755' "$control/postinst" 2>/dev/null ||
  fail "postinst does not make the record writer setgid permo"
writer_entry=$(dpkg-deb -c "$deb" | awk '$6 == "./usr/lib/permo-drills/permo-record"')
[[ $writer_entry == '-rwxr-xr-x root/root '* ]] ||
  fail "the record writer in the package is not 0755 root/root: ${writer_entry:-missing}"
usr=$tree/usr
data=$usr/share/permo-drills
[[ -x $usr/lib/permo-drills/permo-record && $(head -c4 "$usr/lib/permo-drills/permo-record") == $'\x7fELF' ]] ||
  fail "the record writer usr/lib/permo-drills/permo-record"
[[ ! -e $usr/bin/permo-record ]] || fail "the record writer is on the PATH"
# The writer runs setgid: it must not need Qt.
if ldd "$usr/lib/permo-drills/permo-record" 2>/dev/null | grep -q 'libQt'; then
  fail "the record writer links Qt"
fi
for program in "${programs[@]}"; do
  [[ -x $usr/bin/$program && $(head -c2 "$usr/bin/$program") == '#!' ]] ||
    fail "launcher usr/bin/$program"
  [[ -x $usr/lib/permo-drills/$program && $(head -c4 "$usr/lib/permo-drills/$program") == $'\x7fELF' ]] ||
    fail "program usr/lib/permo-drills/$program"
  entry=$usr/share/applications/$program.desktop
  if [[ -f $entry ]]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate $program.desktop"
    grep -qx "Exec=$program" "$entry" || fail "$program.desktop does not start the launcher"
    grep -qx "Icon=$(program_column "$program" icon)" "$entry" || fail "$program.desktop names another icon"
    grep -q '^Name\[ja\]=' "$entry" && grep -q '^Comment\[ja\]=' "$entry" ||
      fail "$program.desktop has no Japanese name or comment"
    grep -q '^Categories=Education;' "$entry" || fail "$program.desktop is not in Education"
  else
    fail "no menu entry $program.desktop"
  fi
  icon=$(program_column "$program" icon)
  [[ -f $usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no $icon.svg"
  for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [[ -f $png && $(identify -format '%wx%h' "$png") == "${size}x${size}" ]] ||
      fail "icon ${size}x${size}/apps/$icon.png"
  done
done
for picture in mascot.bmp maru1.bmp batu1.bmp; do
  [[ -f $data/$picture && $(head -c2 "$data/$picture") == BM &&
     $(identify -format '%wx%h' "$data/$picture") == 81x81 ]] ||
    fail "picture $picture"
done
for sound in maru1.wav batu1.wav p.wav; do
  [[ -f $data/$sound && $(head -c4 "$data/$sound") == RIFF &&
     $(tail -c+9 "$data/$sound" | head -c4) == WAVE ]] || fail "sound $sound"
done
for file in permo1.html permo3.html tashizan-utf8.txt kakezan-sjis.txt; do
  [[ -s $data/$file ]] || fail "data file $file"
done
[[ -f $usr/share/doc/permo-drills/README.md ]] || fail "README.md"
[[ -f $usr/share/doc/permo-drills/records-postgresql.sql ]] || fail "records-postgresql.sql"
extra=$(cd "$tree" && find . -type f | grep -v -E '^\./usr/(bin|lib/permo-drills|share/(permo-drills|applications|icons/hicolor|doc/permo-drills))/' || true)
[[ -z $extra ]] || fail "unexpected files: $extra"
echo "package: $(cd "$tree" && find . -type f | wc -l) files unpacked and checked"

# The viewer's commands without a window, from the unpacked tree and with no
# display at all: a class list imported into a new SQLite store, then the
# answers exported as a CSV file for a spreadsheet (UTF-8 with its BOM). The
# names are relative: the viewer's launcher must leave them to the folder it
# was started in.
kiroku=$tree/kiroku
mkdir "$kiroku"
printf '1 あおき はると\n2 いとう さくら\n' >"$kiroku/3-1.txt"
viewer() { (cd "$kiroku" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$usr/bin/permo-kiroku" "$@"); }
if viewer --store k.sqlite --import-class 3-1.txt >"$kiroku/import.log" 2>&1 && [[ -s $kiroku/k.sqlite ]]; then
  echo "package: permo-kiroku --import-class: $(head -n1 "$kiroku/import.log")"
  if viewer --store k.sqlite --export-csv answers.csv >"$kiroku/export.log" 2>&1 &&
     [[ $(head -c3 "$kiroku/answers.csv" 2>/dev/null) == $'\xef\xbb\xbf' ]]; then
    echo "package: permo-kiroku --export-csv: $(head -n1 "$kiroku/export.log")"
  else
    cat "$kiroku/export.log" >&2
    fail "permo-kiroku --export-csv did not write a UTF-8 CSV file with its BOM"
  fi
else
  cat "$kiroku/import.log" >&2
  fail "permo-kiroku --import-class did not make the store k.sqlite"
fi

# The dependencies resolve from the package lists of this machine's release,
# both here and as on a machine with nothing installed yet (an empty package
# status). Nothing is installed.
for status in /var/lib/dpkg/status /dev/null; do
  if apt-get install --simulate -o Dir::State::status="$status" "$deb" >"$tree/apt.log" 2>&1; then
    echo "package: apt-get install --simulate over $status: $(grep -c '^Inst ' "$tree/apt.log") packages to install"
  else
    cat "$tree/apt.log" >&2
    fail "apt-get install --simulate over $status"
  fi
done

# permo8 from the unpacked tree, on a virtual screen: the launcher must find
# the data folder, or the feedback picture does not show.
if [[ -n $shot ]]; then
  mkfifo "$tree/display"
  Xvfb -displayfd 3 -screen 0 1024x800x24 -nolisten tcp 3>"$tree/display" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 10 number <"$tree/display" || { fail "Xvfb did not start"; exit 1; }
  export DISPLAY=:$number
  "$usr/bin/permo8" >"$tree/permo8.log" 2>&1 &
  program=$!
  sleep 3
  xdotool key 3 Return
  sleep 1.5
  import -window root "$shot"
  kill "$program"; wait "$program" 2>/dev/null || true
  echo "package: screenshot of permo8 from the package in $shot"
fi

if [[ $failures -gt 0 ]]; then
  echo "package: $failures check(s) failed" >&2
  exit 1
fi
echo "package: all checks passed"
