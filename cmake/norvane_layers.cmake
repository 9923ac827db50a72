# Include paths per target, so that an include against the direction of the layers does not
# compile.
#
# Every include names its header from the root of the tree ("engine/core/shared_state.h"). The
# root itself is on no shipped target's include path; instead each target exposes a view of its
# own: a directory that holds, under the same relative paths, links to just the folders (or
# header files) of that target. A target sees the views of what it links, so protocol/ finds
# "engine/core/..." but not "engine/worker/...".

# norvane_expose(TARGET PATH...): PATH is a folder or a header, relative to the root.
function(norvane_expose target)
  set(view ${CMAKE_BINARY_DIR}/views/${target})
  foreach(path ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "norvane_expose(${target}): ${path} does not exist")
    endif()
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${view})
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
endfunction()
