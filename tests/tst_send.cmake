include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_send SOURCES tst_send.cpp formfixture.h LIBS vorsendwindow ptypair gammupeer LABELS window)
