# The readers of AT+CPMS=? and AT+CPMS? and the memory select command.
vorsend_add_test(tst_memoryanswers SOURCES tst_memoryanswers.cpp LIBS sessioncore LABELS codec)
