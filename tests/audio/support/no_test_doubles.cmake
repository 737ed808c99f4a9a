# Run by ctest: fails when the shipped audio library carries a test double.
#   cmake -DLIBRARY=<archive> -DNM=<nm> -P no_test_doubles.cmake
execute_process(COMMAND "${NM}" -C "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not list the symbols of ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*Fake[A-Za-z]*Output[^\n]*" doubles "${symbols}")
if(doubles)
  list(GET doubles 0 first)
  message(FATAL_ERROR "the shipped audio library holds a test double:\n  ${first}")
endif()
message(STATUS "no test doubles in ${LIBRARY}")
