include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_gammu_peer SOURCES tst_gammu_peer.cpp LIBS smscodec gammupeer LABELS codec)
