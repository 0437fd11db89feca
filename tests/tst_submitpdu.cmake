# The codec's one SMS-SUBMIT writer, its fields read back by the codec's reader.
vorsend_add_test(tst_submitpdu SOURCES tst_submitpdu.cpp LIBS sms Qt6::Core LABELS codec)
