# Reads programs.txt at the top of the sources, the one list of the programs
# (its head says what each column holds), into
#   DRILL_PROGRAMS, DRILL_VIEWER    the drills' names and the teacher's view's
#   PROGRAM_<name>_<COLUMN>         ICON, PLACE, COLOUR, TITLE, MENU of one program
# and into programlist.h in the build folder for the C++ sources (the target
# program_list gives its folder).
set(DRILL_PROGRAM_LIST ${CMAKE_SOURCE_DIR}/programs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DRILL_PROGRAM_LIST})
file(STRINGS ${DRILL_PROGRAM_LIST} program_lines ENCODING UTF-8 REGEX "^[^#]")
set(DRILL_PROGRAMS)
set(DRILL_VIEWER)
set(program_entries)
set(program_names)
foreach(line IN LISTS program_lines)
  if(line MATCHES "^[ \t]*$")
    continue()
  endif()
  string(REPLACE "|" ";" cells "${line}")
  list(LENGTH cells count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "programs.txt: not seven columns: ${line}")
  endif()
  set(column 0)
  foreach(field NAME KIND ICON PLACE COLOUR TITLE MENU)
    list(GET cells ${column} value)
    string(STRIP "${value}" value)
    if(value MATCHES "[\"\\\\]")
      message(FATAL_ERROR "programs.txt: no quotes or backslashes in a column: ${line}")
    endif()
    set(cell_${field} "${value}")
    math(EXPR column "${column} + 1")
  endforeach()
  if(NOT cell_NAME MATCHES "^[a-z][a-z0-9-]*$")
    message(FATAL_ERROR "programs.txt: not a program name: ${line}")
  endif()
  if(cell_KIND STREQUAL "drill")
    list(APPEND DRILL_PROGRAMS ${cell_NAME})
    set(hex "[0-9a-fA-F][0-9a-fA-F]")
    if(NOT cell_PLACE MATCHES "^[1-9][0-9]*$" OR NOT cell_COLOUR MATCHES "^#${hex}${hex}${hex}$")
      message(FATAL_ERROR "programs.txt: a drill needs its place (1, 2, ...) and its colour (#rrggbb): ${line}")
    endif()
    string(SUBSTRING ${cell_COLOUR} 1 2 red)
    string(SUBSTRING ${cell_COLOUR} 3 2 green)
    string(SUBSTRING ${cell_COLOUR} 5 2 blue)
    set(drill true)
    set(place ${cell_PLACE})
    set(rgb "0x${red}, 0x${green}, 0x${blue}")
  elseif(cell_KIND STREQUAL "viewer")
    list(APPEND DRILL_VIEWER ${cell_NAME})
    set(drill false)
    set(place 0)
    set(rgb "0, 0, 0")
  else()
    message(FATAL_ERROR "programs.txt: the kind is drill or viewer: ${line}")
  endif()
  foreach(field ICON PLACE COLOUR TITLE MENU)
    set(PROGRAM_${cell_NAME}_${field} "${cell_${field}}")
  endforeach()
  string(MAKE_C_IDENTIFIER ${cell_NAME} identifier)
  list(APPEND program_names ${identifier})
  string(APPEND program_entries
    "inline constexpr Program ${identifier}{u\"${cell_NAME}\", ${drill}, u\"${cell_TITLE}\", u\"${cell_MENU}\", ${place}, ${rgb}};\n")
endforeach()
list(JOIN program_names ", " program_names)
# Written only when it changes, so that a new configuration rebuilds nothing.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/programlist.h @ONLY CONTENT
"// Made by CMake from programs.txt at the top of the sources: edit that list,
// not this file.
#pragma once

namespace programlist {

struct Program {
    const char16_t *name;  // the program, as the class records name it
    bool drill;            // false: the teacher's view
    const char16_t *title; // the application title; empty: none
    const char16_t *menu;  // the menu entry's name, as きろく names the drill
    int place;             // where きろく lists the drill (1 first); 0: not a drill
    int red, green, blue;  // the drill's line in きろく's chart
};

${program_entries}
// Every program, in the list's order.
inline constexpr Program all[] = {${program_names}};

} // namespace programlist
")
add_library(program_list INTERFACE)
target_include_directories(program_list INTERFACE ${CMAKE_BINARY_DIR}/generated)
