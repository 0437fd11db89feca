vorsend_add_test(tst_soak SOURCES tst_soak.cpp formfixture.h LIBS vorsendwindow ptypair LABELS window)
