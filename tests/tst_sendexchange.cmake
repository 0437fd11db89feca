vorsend_add_test(tst_sendexchange SOURCES tst_sendexchange.cpp scriptedphone.h LIBS sessioncore LABELS codec)
