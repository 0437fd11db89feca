# The +CUSD reader and the USSD command, packing included.
vorsend_add_test(tst_ussdanswers SOURCES tst_ussdanswers.cpp LIBS sessioncore LABELS codec)
