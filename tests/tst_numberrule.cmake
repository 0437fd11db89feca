# The codec's number rule, and a send's wait for reports and the history
# agreeing by it (deliverywait's source compiled in, the history's library).
vorsend_add_test(tst_numberrule SOURCES tst_numberrule.cpp ${PROJECT_SOURCE_DIR}/vorsms/deliverywait.cpp
                 LIBS smshistory sms Qt6::Core LABELS codec)
target_include_directories(tst_numberrule PRIVATE ${PROJECT_SOURCE_DIR}/vorsms)
