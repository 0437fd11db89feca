# vorsms pin as a process against the simulated phone with a locked SIM.
vorsend_add_test(tst_vorsmspin SOURCES tst_vorsmspin.cpp LABELS serial)
target_compile_definitions(tst_vorsmspin PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmspin simphone vorsms)
