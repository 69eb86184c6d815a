# What each subsystem's library sees when it compiles, from the floors and the
# named upward includes of tests/boundaries/allowed_includes.txt: its own
# folder, the folders of its floor and the floors below, and for each header
# of a higher folder that it may reach, a forwarding header in the build
# tree: for the whole library the headers that its headers may reach, for
# one source file those that the table names for that file.  An include
# that the table refuses finds no header.  The boundary check
# (tests/boundaries/check_includes.py) reads the same table and derives
# these walls; it runs here at configure time.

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

# Writes one forwarding header in DIR for each header (below Source_Files)
# of the list; an absolute include, so that the header's own quoted includes
# are still looked for beside it first.  Rewritten only when it changes.
function(corvane_write_forwards dir who)
  foreach(header IN LISTS ARGN)
    get_filename_component(name ${header} NAME)
    file(CONFIGURE OUTPUT ${dir}/${name} CONTENT
"// ${who} may include ${header} (allowed_includes.txt).
#include \"${CMAKE_SOURCE_DIR}/Source_Files/${header}\"
" @ONLY)
  endforeach()
endfunction()

# corvane_walls_of(FOLDER VAR [SOURCE...]): the include directories of FOLDER's
# library in VAR, its own folder first.  The headers that only some of its
# source files may include go on those files alone; the forwarding headers of
# the folder are written afresh, stale ones removed.
function(corvane_walls_of folder var)
  if(NOT DEFINED CORVANE_WALL_VISIBLE_${folder})
    message(FATAL_ERROR "${folder} stands on no floor of ${CORVANE_WALLS_TABLE}")
  endif()
  set(dirs)
  foreach(visible IN LISTS CORVANE_WALL_VISIBLE_${folder})
    list(APPEND dirs ${CMAKE_SOURCE_DIR}/Source_Files/${visible})
  endforeach()
  set(walls_dir ${CMAKE_BINARY_DIR}/include_walls/${folder})
  file(GLOB_RECURSE stale ${walls_dir}/*)
  set(written)
  if(CORVANE_WALL_FORWARDS_${folder})
    corvane_write_forwards(${walls_dir}/library ${folder} ${CORVANE_WALL_FORWARDS_${folder}})
    list(APPEND dirs ${walls_dir}/library)
    foreach(header IN LISTS CORVANE_WALL_FORWARDS_${folder})
      get_filename_component(name ${header} NAME)
      list(APPEND written ${walls_dir}/library/${name})
    endforeach()
  endif()
  foreach(path IN LISTS CORVANE_WALL_FILES_${folder})
    get_filename_component(file ${path} NAME)
    set(file_dir ${walls_dir}/files/${file})
    corvane_write_forwards(${file_dir} ${path} ${CORVANE_WALL_FILE_FORWARDS_${path}})
    foreach(header IN LISTS CORVANE_WALL_FILE_FORWARDS_${path})
      get_filename_component(name ${header} NAME)
      list(APPEND written ${file_dir}/${name})
    endforeach()
    if(${CMAKE_SOURCE_DIR}/Source_Files/${path} IN_LIST ARGN)
      set_property(SOURCE ${CMAKE_SOURCE_DIR}/Source_Files/${path} PROPERTY INCLUDE_DIRECTORIES ${file_dir})
    endif()
  endforeach()
  if(written)
    list(REMOVE_ITEM stale ${written})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()
  set(${var} ${dirs} PARENT_SCOPE)
endfunction()
