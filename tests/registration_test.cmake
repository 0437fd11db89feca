# The registration check against copies of the tests folder:
#   cmake -DTESTS_DIR=<tests> -DREGISTERED=<a,b,...> -DWORK=<scratch> -P registration_test.cmake
# The folder as it is passes; a copy with one source more, or with a listed
# name whose .cmake is gone, fails and names the file.
cmake_minimum_required(VERSION 3.19)
set(check ${CMAKE_CURRENT_LIST_DIR}/registration.cmake)

# expect(label dir registered want_rc want_text)
function(expect label dir registered want_rc want_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTESTS_DIR=${dir} -DREGISTERED=${registered} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(failed FALSE)
  if(want_rc EQUAL 0 AND NOT rc EQUAL 0)
    set(failed TRUE)
  elseif(NOT want_rc EQUAL 0 AND rc EQUAL 0)
    set(failed TRUE)
  endif()
  if(NOT want_text STREQUAL "")
    # CMake wraps its messages to the width of the terminal.
    string(REGEX REPLACE "[ \n]+" " " flat "${err}")
    string(FIND "${flat}" "${want_text}" at)
    if(at EQUAL -1)
      set(failed TRUE)
    endif()
  endif()
  if(failed)
    message(FATAL_ERROR "${label}: exit ${rc}, wanted ${want_rc} with '${want_text}'; said:\n${err}")
  endif()
  message(STATUS "${label}: ok")
endfunction()

# A copy that has the test definitions and sources (empty: the check reads names only).
function(copy_folder to)
  file(REMOVE_RECURSE ${to})
  file(MAKE_DIRECTORY ${to})
  file(GLOB files RELATIVE ${TESTS_DIR} ${TESTS_DIR}/tst_*.cpp ${TESTS_DIR}/tst_*.cmake)
  foreach(f ${files})
    file(TOUCH ${to}/${f})
  endforeach()
endfunction()

expect("the tests folder as it is" ${TESTS_DIR} "${REGISTERED}" 0 "")

copy_folder(${WORK}/extra)
file(TOUCH ${WORK}/extra/tst_x.cpp)
expect("a tst_x.cpp nobody listed" ${WORK}/extra "${REGISTERED}" 1 "not registered in tests/CMakeLists.txt: tst_x.cpp")

copy_folder(${WORK}/extra3)
file(TOUCH ${WORK}/extra3/tst_x.cmake ${WORK}/extra3/tst_x.cpp)
expect("a definition without its name in the list" ${WORK}/extra3 "${REGISTERED}" 1 "tst_x.cpp")

copy_folder(${WORK}/listed)
file(TOUCH ${WORK}/listed/tst_x.cpp ${WORK}/listed/tst_x.cmake)
expect("a source listed and defined" ${WORK}/listed "${REGISTERED},x" 0 "")

copy_folder(${WORK}/nodef)
file(TOUCH ${WORK}/nodef/tst_x.cpp)
expect("a listed name without its .cmake" ${WORK}/nodef "${REGISTERED},x" 1 "tst_x.cmake is missing")
