include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
if(TARGET vorsendwindow AND TARGET simphoneline)
  vorsend_add_test(tst_sendmanners SOURCES tst_sendmanners.cpp formfixture.h
                   LIBS vorsendwindow simphoneline gammupeer LABELS window)
endif()
