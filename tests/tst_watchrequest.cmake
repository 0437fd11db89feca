# The watcher's line protocol: requests and answers read, written and refused.
vorsend_add_test(tst_watchrequest SOURCES tst_watchrequest.cpp LIBS watchprotocol LABELS codec)
