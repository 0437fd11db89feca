include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_smsparts SOURCES tst_smsparts.cpp gammu_parts.py LIBS smsparts gammupeer LABELS codec)
target_compile_definitions(tst_smsparts PRIVATE
  GAMMU_PARTS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/gammu_parts.py")
