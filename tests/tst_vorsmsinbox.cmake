# vorsms list, delete and watch as processes against the simulated phone's memory.
vorsend_add_test(tst_vorsmsinbox SOURCES tst_vorsmsinbox.cpp LIBS ptypair LABELS serial)
target_compile_definitions(tst_vorsmsinbox PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_vorsmsinbox simphone vorsms)
