# vorsms send --wait-delivery and watch against the simulated phone's status reports.
vorsend_add_test(tst_vorsmsdelivery SOURCES tst_vorsmsdelivery.cpp LABELS serial)
target_compile_definitions(tst_vorsmsdelivery PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_vorsmsdelivery simphone vorsms)
