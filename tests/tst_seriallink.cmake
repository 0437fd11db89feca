vorsend_add_test(tst_seriallink SOURCES tst_seriallink.cpp LIBS seriallink ptypair fewerrights LABELS serial)
