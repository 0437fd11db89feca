# vorsms watch reading what the phone announced before its clients' next
# command and before it ends, against the simulated phone that counts.
vorsend_add_test(tst_watchreadsfirst SOURCES tst_watchreadsfirst.cpp LABELS serial)
target_compile_definitions(tst_watchreadsfirst PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_watchreadsfirst simphone vorsms)
