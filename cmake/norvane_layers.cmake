# The direction of the layers, written once: in the targets' link graph.
#
# Every include names its header from the root of the tree ("core/shared_state.h"), and
# the root is on every target's include path, so that the compiler and an editor reading
# compile_commands.json find the real headers. Which headers a file may include follows from the
# link graph alone: a target's own folder, and the folders of the targets it links together with
# what those pass on publicly. norvane_write_layers() writes that graph into the build tree;
# tests/layers/include_direction.py checks every include of the shipped code against it, in every
# build (the target norvane_layers) and as a test, and names a violation as "layer X may not
# include Y". Adding a folder is adding its targets: nothing else to keep in step.

include_directories(${PROJECT_SOURCE_DIR})
set(NORVANE_LAYER_GRAPH ${CMAKE_BINARY_DIR}/layer_graph.txt)

function(norvane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    norvane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One line per target: name, folder, what it links, what it passes on, its sources; the lists
# separated by commas.
function(norvane_write_layers)
  norvane_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|INTERFACE_LIBRARY)$"
       AND NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    if(dir MATCHES "^\\.\\.")
      continue()  # built from sources outside the tree (GoogleTest in the Windows build)
    endif()
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
    get_target_property(sources ${target} SOURCES)
    foreach(list links passed sources)
      if("${${list}}" MATCHES "NOTFOUND$")
        set(${list} "")
      endif()
      string(REPLACE ";" "," ${list} "${${list}}")
    endforeach()
    string(APPEND text "${target}|${dir}|${links}|${passed}|${sources}\n")
  endforeach()
  file(WRITE ${NORVANE_LAYER_GRAPH} "${text}")

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_target(norvane_layers ALL
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/layers/include_direction.py --quiet
            ${PROJECT_SOURCE_DIR} ${NORVANE_LAYER_GRAPH}
    COMMENT "Checking the includes against the direction of the layers"
    VERBATIM)
endfunction()
