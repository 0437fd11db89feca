# vorsms's matching of status reports to the messages a send awaits (no phone).
vorsend_add_test(tst_deliverywait SOURCES tst_deliverywait.cpp LIBS deliverywait Qt6::Core LABELS codec)
