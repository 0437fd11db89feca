# vorsms run as a process against the simulated phone and real pseudo-terminals.
include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_vorsms SOURCES tst_vorsms.cpp LIBS ptypair gammupeer windowencoder ansitext LABELS serial)
target_compile_definitions(tst_vorsms PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsms simphone vorsms)
