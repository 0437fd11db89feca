# vorsms as a process against a simulated phone that starts silent and SIM-busy, and restarts.
vorsend_add_test(tst_vorsmsready SOURCES tst_vorsmsready.cpp LABELS serial)
target_compile_definitions(tst_vorsmsready PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmsready simphone vorsms)
