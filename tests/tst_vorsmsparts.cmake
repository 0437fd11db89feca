# vorsms send of whole texts: each part it writes read back and joined by python3-gammu.
include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_vorsmsparts SOURCES tst_vorsmsparts.cpp LIBS ptypair gammupeer LABELS serial)
target_compile_definitions(tst_vorsmsparts PRIVATE
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  GAMMU_PARTS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/gammu_parts.py")
add_dependencies(tst_vorsmsparts vorsms)
