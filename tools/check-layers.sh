#!/usr/bin/env bash
# Checks that each part of the kit includes only from itself and the parts
# below it (kit/CMakeLists.txt draws the order), so that the links between the
# kit's libraries run one way. Prints each include that goes up and fails.
set -euo pipefail
cd "$(dirname "$0")/../kit"
declare -A allowed=(
  [base]="base"
  [session]="session base"
  [records]="records session base"
  [dialogs]="dialogs base"
  [controls]="controls dialogs base"
  [media]="media session dialogs base"
  [print]="print controls dialogs base"
  [app]="app records print media controls dialogs session base"
)
status=0
for part in "${!allowed[@]}"; do
  [ -d "$part" ] || { echo "kit/$part: no such part" >&2; status=1; continue; }
  while IFS=: read -r file line used; do
    case " ${allowed[$part]} " in
      *" $used "*) ;;
      *) echo "kit/$part/$file:$line includes from kit/$used, which is not below kit/$part" >&2; status=1 ;;
    esac
  done < <(cd "$part" && grep -noE '#include "kit/[a-z]+/' -- *.h *.cpp 2>/dev/null |
             sed -E 's#^([^:]+):([0-9]+):\#include "kit/([a-z]+)/#\1:\2:\3#')
done
for folder in */; do
  part=${folder%/}
  [ -n "${allowed[$part]+x}" ] || { echo "kit/$part: a part with no place in the order" >&2; status=1; }
done
exit $status
