# vorsms work in this process over a scripted phone and a clock moved on by
# hand: the send run, the report routing, the watcher and the watch job.
vorsend_add_test(tst_workinprocess SOURCES tst_workinprocess.cpp scriptedmodem.h LIBS vorsmscommands LABELS codec)
