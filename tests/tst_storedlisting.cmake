# The reader of AT+CMGL / AT+CMGR answers, over the dialects real phones send.
vorsend_add_test(tst_storedlisting SOURCES tst_storedlisting.cpp LIBS sessioncore LABELS codec)
