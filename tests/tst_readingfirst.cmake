# The watch's reading before its clients' commands: the driver's lane and
# hold, the first memory turns, TReadingFirst over a modem session.
vorsend_add_test(tst_readingfirst SOURCES tst_readingfirst.cpp LIBS vorsmssession LABELS codec)
