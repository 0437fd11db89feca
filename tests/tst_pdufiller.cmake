# FF filler after a stored TPDU: cut at the header's length, a note without one.
vorsend_add_test(tst_pdufiller SOURCES tst_pdufiller.cpp LIBS sessioncore LABELS codec)
