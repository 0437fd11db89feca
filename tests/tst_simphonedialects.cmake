# The simulated phone's real-phone dialects: listings, chatter, call ends, bare prompt.
vorsend_add_test(tst_simphonedialects SOURCES tst_simphonedialects.cpp LIBS simphoneline ptypair sessioncore LABELS serial)
target_compile_definitions(tst_simphonedialects PRIVATE SIMPHONE_BINARY="$<TARGET_FILE:simphone>")
add_dependencies(tst_simphonedialects simphone)
