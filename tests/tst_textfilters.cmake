vorsend_add_test(tst_textfilters SOURCES tst_textfilters.cpp LIBS windowencoder LABELS codec)
