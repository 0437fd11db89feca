vorsend_add_test(tst_unit3 SOURCES tst_unit3.cpp LIBS windowencoder LABELS codec)
