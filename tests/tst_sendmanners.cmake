include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_sendmanners SOURCES tst_sendmanners.cpp formfixture.h
                 LIBS vorsendwindow simphoneline gammupeer LABELS window)
