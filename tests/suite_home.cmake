# The test suite's own home: every test runs with HOME and XDG_STATE_HOME in it (CTest sets them,
# tests/CMakeLists.txt), and each test program then gives itself state folders of its own
# (tests/support/own_state.cpp). The usual update history under this home is therefore written
# only by a test that escaped its own state folder, whatever else runs on the machine; the
# user's own history is never looked at. Run as
#   cmake -DSTEP=make|check -DSUITE_HOME=FOLDER -P suite_home.cmake
# "make" gives the suite an empty home at the start of the run; "check", after the last test,
# fails when a history is found in it, and names the file and its first record.
if(NOT SUITE_HOME)
  message(FATAL_ERROR "SUITE_HOME must name the suite's home")
endif()
set(histories "${SUITE_HOME}/state/norvane-fwupdate/history.jsonl"
              "${SUITE_HOME}/home/.local/state/norvane-fwupdate/history.jsonl")

if(STEP STREQUAL "make")
  file(REMOVE_RECURSE "${SUITE_HOME}")
  file(MAKE_DIRECTORY "${SUITE_HOME}/home" "${SUITE_HOME}/state")
  message(STATUS "The suite's home: ${SUITE_HOME}/home, its state folder ${SUITE_HOME}/state")
elseif(STEP STREQUAL "check")
  if(NOT IS_DIRECTORY "${SUITE_HOME}/home" OR NOT IS_DIRECTORY "${SUITE_HOME}/state")
    message(FATAL_ERROR "The suite's home ${SUITE_HOME} is gone: a test removed it, or the "
                        "run did not make it (run the whole suite, or its fixture SuiteHome).")
  endif()
  foreach(history ${histories})
    if(EXISTS "${history}")
      file(STRINGS "${history}" records LIMIT_COUNT 1)
      message(FATAL_ERROR "A test wrote into the usual update history ${history}, outside "
                          "its own state folder; its first record: ${records}")
    endif()
  endforeach()
  message(STATUS "No test wrote into the usual history of the suite's home ${SUITE_HOME}")
else()
  message(FATAL_ERROR "STEP must be make or check")
endif()
