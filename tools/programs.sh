# The program list for the shell scripts: programs.txt at the top of the
# sources, one program a line, its columns separated by "|" (the file's head
# says what each holds). Source this file, then:
#   program_names [KIND]          the names, one a line, in the list's order;
#                                 with KIND (drill or viewer) only those
#   read_programs ARRAY [KIND]    the same into the array ARRAY; fails on none
#   program_column NAME COLUMN    one column of one program: kind, icon, place,
#                                 colour, title or menu
#   check_programs KIND NAME...   fails, saying which, on a name that is not a
#                                 program of that kind ("" for any kind)
programs_list=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/programs.txt

# Every program's line as "name|kind|icon|place|colour|title|menu", the spaces
# around the columns taken away (ASCII ones only: a Japanese full-width space
# belongs to the text).
program_lines() {
  [[ -r $programs_list ]] || { echo "programs.sh: cannot read $programs_list" >&2; return 1; }
  LC_ALL=C sed -E -e '/^[[:space:]]*(#|$)/d' -e 's/[[:space:]]*\|[[:space:]]*/|/g' \
           -e 's/^[[:space:]]+//' -e 's/[[:space:]]+$//' "$programs_list"
}

program_names() {
  local kind=${1:-} name what rest
  while IFS='|' read -r name what rest; do
    if [[ -z $kind || $what == "$kind" ]]; then
      echo "$name"
    fi
  done < <(program_lines)
}

read_programs() {
  local -n programs_into=$1
  mapfile -t programs_into < <(program_names "${2:-}")
  [[ ${#programs_into[@]} -gt 0 ]] || { echo "programs.sh: no ${2:-program} in $programs_list" >&2; return 1; }
}

program_column() {
  local columns=(name kind icon place colour title menu) fields i
  while IFS='|' read -r -a fields; do
    [[ ${fields[0]} == "$1" ]] || continue
    for i in "${!columns[@]}"; do
      [[ ${columns[i]} == "$2" ]] && { echo "${fields[i]:-}"; return 0; }
    done
    echo "programs.sh: no column $2" >&2
    return 1
  done < <(program_lines)
  echo "programs.sh: no program $1 in $programs_list" >&2
  return 1
}

check_programs() {
  local kind=$1 name known status=0
  shift
  known=" $(program_names "$kind" | tr '\n' ' ') "
  for name in "$@"; do
    [[ $known == *" $name "* ]] ||
      { echo "$name: not a ${kind:-program} of $programs_list" >&2; status=1; }
  done
  return $status
}
