vorsend_add_test(tst_vorpanel SOURCES tst_vorpanel.cpp formlayout.h LIBS vorpanelwindow LABELS window)
