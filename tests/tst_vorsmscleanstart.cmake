# vorsms started after one killed in the middle of a send (at the prompt, or
# with the result still to come), directly and as a restarted watch, against
# the simulated phone.
vorsend_add_test(tst_vorsmscleanstart SOURCES tst_vorsmscleanstart.cpp LABELS serial)
target_compile_definitions(tst_vorsmscleanstart PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_vorsmscleanstart simphone vorsms)
