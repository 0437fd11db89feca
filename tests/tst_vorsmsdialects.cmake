# vorsms as a process against the simulated phone's real-phone dialects.
vorsend_add_test(tst_vorsmsdialects SOURCES tst_vorsmsdialects.cpp LIBS ptypair LABELS serial)
target_compile_definitions(tst_vorsmsdialects PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_vorsmsdialects simphone vorsms)
