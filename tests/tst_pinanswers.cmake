# The readers of the SIM state and the tries left, and the AT+CPIN command.
vorsend_add_test(tst_pinanswers SOURCES tst_pinanswers.cpp LIBS sessioncore LABELS codec)
