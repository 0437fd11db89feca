vorsend_add_test(tst_dialects SOURCES tst_dialects.cpp LIBS sessioncore LABELS codec)
