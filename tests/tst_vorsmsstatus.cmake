# vorsms status as a process against the simulated phone, directly and through a watch.
vorsend_add_test(tst_vorsmsstatus SOURCES tst_vorsmsstatus.cpp LABELS serial)
target_compile_definitions(tst_vorsmsstatus PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmsstatus simphone vorsms)
