# The simulated phone's status reports: +CDS, +CDSI and SR, AT+CSMS and AT+CNMA.
vorsend_add_test(tst_simphonereports SOURCES tst_simphonereports.cpp LIBS simphoneline ptypair sessioncore LABELS serial)
target_compile_definitions(tst_simphonereports PRIVATE SIMPHONE_BINARY="$<TARGET_FILE:simphone>")
add_dependencies(tst_simphonereports simphone)
