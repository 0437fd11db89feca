vorsend_add_test(tst_faults SOURCES tst_faults.cpp formfixture.h LIBS vorsendwindow ptypair fewerrights LABELS window)
