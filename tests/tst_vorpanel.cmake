if(TARGET vorpanelwindow)
  vorsend_add_test(tst_vorpanel SOURCES tst_vorpanel.cpp LIBS vorpanelwindow)
endif()
