vorsend_add_test(tst_mainform SOURCES tst_mainform.cpp formfixture.h LIBS vorsendwindow ptypair LABELS window)
