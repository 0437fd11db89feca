# The watch's readers that need no phone: parts joined by slot (stored or
# handed over), a history row with gaps matched to the parts, the phone's
# memory-full notices.
vorsend_add_test(tst_watchparts SOURCES tst_watchparts.cpp LIBS vorsmscommands LABELS codec)
