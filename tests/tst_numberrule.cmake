# The codec's number rule, and a send's wait for reports and the history
# agreeing by it.
vorsend_add_test(tst_numberrule SOURCES tst_numberrule.cpp LIBS deliverywait smshistory sms Qt6::Core LABELS codec)
