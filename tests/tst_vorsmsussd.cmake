# vorsms ussd as a process against the simulated phone, directly and through a watch.
vorsend_add_test(tst_vorsmsussd SOURCES tst_vorsmsussd.cpp LABELS serial)
target_compile_definitions(tst_vorsmsussd PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmsussd simphone vorsms)
