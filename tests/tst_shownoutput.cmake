# What a message or the line says, shown by vorsms's text output without
# driving the terminal; a listing read from its entries only.
vorsend_add_test(tst_shownoutput SOURCES tst_shownoutput.cpp LIBS ptypair showntext LABELS serial)
target_compile_definitions(tst_shownoutput PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_shownoutput simphone vorsms)
