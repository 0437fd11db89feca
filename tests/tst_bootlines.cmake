# The start-up lines of each dialect: restart, ready or status, never in another answer.
vorsend_add_test(tst_bootlines SOURCES tst_bootlines.cpp LIBS sessioncore LABELS codec)
