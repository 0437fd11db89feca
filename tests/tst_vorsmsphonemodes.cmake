# vorsms against the simulated phone's AT+CNMI=? list, its three-memory AT+CPMS and its padded SR memory.
vorsend_add_test(tst_vorsmsphonemodes SOURCES tst_vorsmsphonemodes.cpp LABELS serial)
target_compile_definitions(tst_vorsmsphonemodes PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_vorsmsphonemodes simphone vorsms)
