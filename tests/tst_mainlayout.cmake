vorsend_add_test(tst_mainlayout SOURCES tst_mainlayout.cpp formlayout.h LIBS vorsendwindow LABELS window)
