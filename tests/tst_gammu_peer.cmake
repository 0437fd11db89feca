include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_gammu_peer SOURCES tst_gammu_peer.cpp gammu_reports.py LIBS windowencoder gammupeer LABELS codec)
target_compile_definitions(tst_gammu_peer PRIVATE
  GAMMU_REPORTS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/gammu_reports.py")
