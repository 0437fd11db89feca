# vorsms interrupted by SIGINT and SIGTERM, run directly and through a watch, against the simulated phone.
vorsend_add_test(tst_vorsmssignals SOURCES tst_vorsmssignals.cpp LABELS serial)
target_compile_definitions(tst_vorsmssignals PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmssignals simphone vorsms)
