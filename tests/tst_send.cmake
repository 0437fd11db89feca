if(TARGET vorsendwindow AND TARGET gammupeer)
  vorsend_add_test(tst_send SOURCES tst_send.cpp formfixture.h LIBS vorsendwindow ptypair gammupeer LABELS window)
endif()
