# The command driver's wait for a phone not yet ready, and its restarts, on a clock moved by hand.
vorsend_add_test(tst_readywait SOURCES tst_readywait.cpp LIBS sessioncore LABELS codec)
