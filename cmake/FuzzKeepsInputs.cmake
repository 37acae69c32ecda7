# Runs a fuzz target briefly on an empty corpus folder and fails unless the new
# inputs it found are kept in that folder.
# cmake -DFUZZER=<executable> -DFOLDER=<corpus folder> -P FuzzKeepsInputs.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${FUZZER} -runs=2000 -seed=1 -max_len=4096 ${FOLDER}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}):\n${output}")
endif()
file(GLOB kept LIST_DIRECTORIES false ${FOLDER}/*)
list(LENGTH kept count)
if(count EQUAL 0)
  message(FATAL_ERROR "${FUZZER} kept no input in ${FOLDER}:\n${output}")
endif()
message(STATUS "${count} inputs kept in ${FOLDER}")
