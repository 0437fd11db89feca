# vorsms ussd's work in this process over a scripted phone and a clock moved on by hand.
vorsend_add_test(tst_ussdwork SOURCES tst_ussdwork.cpp scriptedmodem.h LIBS vorsmscommands LABELS codec)
