# Runs one fuzzer over its seed corpus for a fixed number of inputs; any finding fails the test.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${FUZZER}" ${ARGS} "-artifact_prefix=${SCRATCH}/" "${SCRATCH}" "${CORPUS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the input is in ${SCRATCH}")
endif()
