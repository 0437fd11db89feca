# vorsend_check_registered(dir names...): every tst_<name>.cpp in dir is one of
# names and every name has its tst_<name>.cmake, so a test source nobody
# registered fails the configure instead of never being built.
#
# Also a script: cmake -DTESTS_DIR=<dir> -DREGISTERED=<a,b,...> -P registration.cmake
# runs the same check (tests/registration_test.cmake drives it that way).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.19)
endif()

function(vorsend_check_registered dir)
  set(names ${ARGN})
  file(GLOB sources RELATIVE ${dir} ${dir}/tst_*.cpp)
  set(unregistered)
  foreach(source ${sources})
    string(REGEX REPLACE "^tst_(.*)\\.cpp$" "\\1" name ${source})
    if(NOT name IN_LIST names)
      list(APPEND unregistered ${source})
    endif()
  endforeach()
  if(unregistered)
    list(JOIN unregistered ", " shown)
    message(FATAL_ERROR "not registered in tests/CMakeLists.txt: ${shown}; "
                        "add each name to vorsend_tests and give it a tst_<name>.cmake")
  endif()
  foreach(name ${names})
    if(NOT EXISTS ${dir}/tst_${name}.cmake)
      message(FATAL_ERROR "test ${name} is listed but ${dir}/tst_${name}.cmake is missing")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED TESTS_DIR)
  string(REPLACE "," ";" registered "${REGISTERED}")
  vorsend_check_registered(${TESTS_DIR} ${registered})
endif()
