vorsend_add_test(tst_commanddriver SOURCES tst_commanddriver.cpp LIBS sessioncore LABELS codec)
