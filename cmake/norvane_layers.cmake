# The order of the layers, written once: the folders below, lowest first, a line a rank.
#
# A target may link the targets of its own layer and of layers of lower rank; folders on one
# line share a rank and may not use each other. Every include names its header from the root of
# the tree ("core/shared_state.h"), and the root is on every target's include path, so that the
# compiler and an editor reading compile_commands.json find the real headers; a file may include
# the headers of its own folder and of the layers below whose targets its target links. The
# configure refuses an upward link and a cycle in the target graph; every build (the target
# norvane_layers) and a test refuse an upward include, each as "layer X may not use Y"
# (cmake/layer_check.py). A folder with targets that no line names is refused too: adding a
# folder is giving it its rank here.
set(NORVANE_LAYERS
  "text resources"                     # the leaf every layer may use; the image generator
  "link"                               # the link interface, time-out profiles, the clock
  "link/posix link/win32 link/trace"   # the platforms' links and USB search; the trace
  "core"                               # catalogue, selection, shared state, image
  "protocol sim"                       # the wire protocols; the simulated PLC, which judges them
  "engine"                             # the update worker
  "records"                            # the history and the recorder
  "frontend"                           # what every front end builds an update from
  "app/common"                         # what the two windows share
  "app/qt app/win32 cli"               # the front ends
  "demo tests"                         # the window against the simulated PLC; the tests
  "soak bench fuzz"                    # tools on the tests' update harness
)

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

# The ranks, a line each ("rank|N|folders"), then one line per target: name, folder, what it
# links, what it passes on, its sources; the lists separated by commas.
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
  set(ranks "")
  set(rank 0)
  foreach(line IN LISTS NORVANE_LAYERS)
    string(APPEND ranks "rank|${rank}|${line}\n")
    math(EXPR rank "${rank} + 1")
  endforeach()
  file(WRITE ${NORVANE_LAYER_GRAPH} "${ranks}${text}")

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(check ${PROJECT_SOURCE_DIR}/cmake/layer_check.py)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${check} --quiet --links-only
                          ${PROJECT_SOURCE_DIR} ${NORVANE_LAYER_GRAPH}
                  OUTPUT_VARIABLE refused RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The targets' links go against the order of the layers:\n${refused}")
  endif()
  add_custom_target(norvane_layers ALL
    COMMAND Python3::Interpreter ${check} --quiet
            ${PROJECT_SOURCE_DIR} ${NORVANE_LAYER_GRAPH}
    COMMENT "Checking the links and includes against the order of the layers"
    VERBATIM)
endfunction()
