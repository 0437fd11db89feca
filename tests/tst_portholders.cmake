# Who holds a busy port, named in the open's error, and the holder looked up
# before the open for root too (vorsms --force past it).
vorsend_add_test(tst_portholders SOURCES tst_portholders.cpp LIBS seriallink ptypair fewerrights LABELS serial)
target_compile_definitions(tst_portholders PRIVATE VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_portholders vorsms)
