# The readers of signal, registration, operator, own number, battery and clock.
vorsend_add_test(tst_statusanswers SOURCES tst_statusanswers.cpp LIBS sessioncore LABELS codec)
