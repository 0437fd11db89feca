# The reader of AT+CNMI=? lists and the chooser of the line to write.
vorsend_add_test(tst_cnmimodes SOURCES tst_cnmimodes.cpp LIBS sessioncore LABELS codec)
