# The user's own update history, before and after a test run: no test may write into it (each
# test's programs get a state folder of their own, tests/cli/cli_process.h). Run as
#   cmake -DSTEP=before|after -DSNAPSHOT=FILE -P real_history_check.cmake
# "before" notes what the history is (absent, or its size and SHA-256) in FILE; "after" fails
# when it is no longer that.
if(DEFINED ENV{XDG_STATE_HOME} AND "$ENV{XDG_STATE_HOME}" MATCHES "^/")
  set(history "$ENV{XDG_STATE_HOME}/norvane-fwupdate/history.jsonl")
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
  set(history "$ENV{HOME}/.local/state/norvane-fwupdate/history.jsonl")
else()
  message(STATUS "No user history: neither XDG_STATE_HOME nor HOME is set")
  return()
endif()

if(EXISTS "${history}")
  file(SIZE "${history}" size)
  file(SHA256 "${history}" digest)
  set(now "${size} bytes, SHA-256 ${digest}")
else()
  set(now "absent")
endif()

if(STEP STREQUAL "before")
  file(WRITE "${SNAPSHOT}" "${now}")
  message(STATUS "The user's history ${history} before the tests: ${now}")
elseif(STEP STREQUAL "after")
  file(READ "${SNAPSHOT}" before)
  if(NOT before STREQUAL now)
    message(FATAL_ERROR "A test wrote into the user's own history ${history}: it was "
                        "${before} before the tests, it is ${now} now.")
  endif()
  message(STATUS "The user's history ${history} is as it was: ${now}")
else()
  message(FATAL_ERROR "STEP must be before or after")
endif()
