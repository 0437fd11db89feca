vorsend_add_test(tst_portholders SOURCES tst_portholders.cpp LIBS seriallink ptypair fewerrights LABELS serial)
