# What each subsystem's library sees when it compiles, from the floors and the
# named upward includes of tests/boundaries/allowed_includes.txt: its own
# folder, the folders of its floor and the floors below, and for each header
# of a higher folder that it may reach, a forwarding header in a folder of
# its own in the build tree.  An include that the table refuses finds no
# header.  The boundary check (tests/boundaries/check_includes.py) reads the
# same table and derives these walls; it runs here at configure time.

set(CORVANE_WALLS_TABLE ${CMAKE_SOURCE_DIR}/tests/boundaries/allowed_includes.txt)
set(CORVANE_WALLS_CHECK ${CMAKE_SOURCE_DIR}/tests/boundaries/check_includes.py)
set(CORVANE_WALLS_SCRIPT ${CMAKE_BINARY_DIR}/include_walls/walls.cmake)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include_walls)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CORVANE_WALLS_CHECK} --walls
          ${CMAKE_SOURCE_DIR}/Source_Files ${CORVANE_WALLS_SCRIPT} ${CORVANE_WALLS_TABLE}
  RESULT_VARIABLE walls_result
  ERROR_VARIABLE walls_error)
if(NOT walls_result EQUAL 0)
  message(FATAL_ERROR "The include walls could not be derived from ${CORVANE_WALLS_TABLE}:\n${walls_error}")
endif()
include(${CORVANE_WALLS_SCRIPT})

# The walls change with the table, with the check that reads it, and with the
# includes of the higher folders' headers that the walls let through.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CORVANE_WALLS_TABLE} ${CORVANE_WALLS_CHECK} ${CORVANE_WALL_THROUGH})

# corvane_walls_of(FOLDER VAR): the include directories of FOLDER's library,
# its own folder first; the forwarding headers written afresh, stale ones removed.
function(corvane_walls_of folder var)
  if(NOT DEFINED CORVANE_WALL_VISIBLE_${folder})
    message(FATAL_ERROR "${folder} stands on no floor of ${CORVANE_WALLS_TABLE}")
  endif()
  set(dirs)
  foreach(visible IN LISTS CORVANE_WALL_VISIBLE_${folder})
    list(APPEND dirs ${CMAKE_SOURCE_DIR}/Source_Files/${visible})
  endforeach()
  set(forward_dir ${CMAKE_BINARY_DIR}/include_walls/${folder})
  file(GLOB stale ${forward_dir}/*)
  foreach(header IN LISTS CORVANE_WALL_FORWARDS_${folder})
    get_filename_component(name ${header} NAME)
    # An absolute include, so that the header's own quoted includes are still
    # looked for beside it first.  Rewritten only when it changes.
    file(CONFIGURE OUTPUT ${forward_dir}/${name} CONTENT
"// ${folder} may include ${header} (allowed_includes.txt).
#include \"${CMAKE_SOURCE_DIR}/Source_Files/${header}\"
")
    list(REMOVE_ITEM stale ${forward_dir}/${name})
  endforeach()
  if(stale)
    file(REMOVE ${stale})
  endif()
  if(CORVANE_WALL_FORWARDS_${folder})
    list(APPEND dirs ${forward_dir})
  endif()
  set(${var} ${dirs} PARENT_SCOPE)
endfunction()
