# The simulated phone's manners of LTE-era modules: starting, restarts,
# memories, notification modes, the PIN, USSD and the status answers.
vorsend_add_test(tst_simphonelte SOURCES tst_simphonelte.cpp LIBS simphoneline ptypair LABELS serial)
target_compile_definitions(tst_simphonelte PRIVATE SIMPHONE_BINARY="$<TARGET_FILE:simphone>")
add_dependencies(tst_simphonelte simphone)
