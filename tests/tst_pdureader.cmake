# The codec's reader of the three TPDUs, and vorsms's view of stored messages
# built on it (its two source files compiled in, no phone needed).
vorsend_add_test(tst_pdureader SOURCES tst_pdureader.cpp
                 ${PROJECT_SOURCE_DIR}/vorsms/inboxmessages.cpp ${PROJECT_SOURCE_DIR}/vorsms/inboxprint.cpp
                 LIBS sms sessioncore Qt6::Core LABELS codec)
target_include_directories(tst_pdureader PRIVATE ${PROJECT_SOURCE_DIR}/vorsms)
