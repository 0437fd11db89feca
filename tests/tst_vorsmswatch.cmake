# vorsms watch taking the work of other vorsms commands over its socket, against the simulated phone.
vorsend_add_test(tst_vorsmswatch SOURCES tst_vorsmswatch.cpp LIBS fewerrights LABELS serial)
target_compile_definitions(tst_vorsmswatch PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_vorsmswatch simphone vorsms)
