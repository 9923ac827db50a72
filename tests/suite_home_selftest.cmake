# The suite's home check (suite_home.cmake) on a home of its own, SCRATCH: a clean run passes; the
# command line started as a test that escaped its own state folder would be (with the suite's
# home and no state folder, or with CTest's state folder) writes its record there and is caught,
# with the file named; a history outside the home changes nothing. Run as
#   cmake -DCLI=norvane-fwupdate-cli -DSCRATCH=FOLDER -DCHECK=suite_home.cmake -P this file
function(suite_step step expect_failure says)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTEP=${step} -DSUITE_HOME=${SCRATCH} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "The check passed over a history in the suite's home: ${out}${err}")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "The check failed over a clean home: ${out}${err}")
  endif()
  string(REPLACE "\n" " " said "${out}${err}")
  string(REGEX REPLACE " +" " " said "${said}")
  string(FIND "${said}" "${says}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not say \"${says}\": ${said}")
  endif()
endfunction()

# An update that writes its record at once: the port is not there.
function(escaped_update)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${CLI} --model TN5 --port
                          ${SCRATCH}/no-such-port --yes
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    message(FATAL_ERROR "The update over a missing port succeeded")
  endif()
endfunction()

suite_step(make FALSE "The suite's home")
suite_step(check FALSE "No test wrote into the usual history")

escaped_update(--unset=XDG_STATE_HOME HOME=${SCRATCH}/home)
suite_step(check TRUE
           "A test wrote into the usual update history ${SCRATCH}/home/.local/state/norvane-fwupdate/history.jsonl")

suite_step(make FALSE "The suite's home")
escaped_update(HOME=${SCRATCH}/home XDG_STATE_HOME=${SCRATCH}/state)
suite_step(check TRUE
           "A test wrote into the usual update history ${SCRATCH}/state/norvane-fwupdate/history.jsonl")

# Another program's history outside the home (the user's own, a station beside the tests).
suite_step(make FALSE "The suite's home")
escaped_update(HOME=${SCRATCH}/elsewhere XDG_STATE_HOME=${SCRATCH}/elsewhere-state)
suite_step(check FALSE "No test wrote into the usual history")
file(REMOVE_RECURSE ${SCRATCH})
