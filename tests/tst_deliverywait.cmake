# vorsms's matching of status reports to the messages a send awaits (its source compiled in, no phone).
vorsend_add_test(tst_deliverywait SOURCES tst_deliverywait.cpp ${PROJECT_SOURCE_DIR}/vorsms/deliverywait.cpp
                 LIBS sms sessioncore Qt6::Core LABELS codec)
target_include_directories(tst_deliverywait PRIVATE ${PROJECT_SOURCE_DIR}/vorsms)
