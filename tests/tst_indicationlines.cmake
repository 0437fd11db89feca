# The AT+CNMI lines chosen from the phone's AT+CNMI=? answer, or today's without one.
vorsend_add_test(tst_indicationlines SOURCES tst_indicationlines.cpp LIBS vorsmssession LABELS codec)
