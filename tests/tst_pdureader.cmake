# The codec's reader of the three TPDUs, and vorsms's view of stored messages
# built on it (vorsms's output library, no phone needed).
vorsend_add_test(tst_pdureader SOURCES tst_pdureader.cpp LIBS vorsmsoutput sms sessioncore Qt6::Core LABELS codec)
