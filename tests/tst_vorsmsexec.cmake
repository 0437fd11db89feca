# vorsms watch --exec: the program run for each message, against the simulated phone.
vorsend_add_test(tst_vorsmsexec SOURCES tst_vorsmsexec.cpp LABELS serial)
target_compile_definitions(tst_vorsmsexec PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmsexec simphone vorsms)
