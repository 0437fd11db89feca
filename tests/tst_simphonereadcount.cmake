# The simulated phone's count of the commands between a notice and its read (--count-reads).
vorsend_add_test(tst_simphonereadcount SOURCES tst_simphonereadcount.cpp LIBS simphoneline LABELS codec)
