include(${CMAKE_CURRENT_LIST_DIR}/gammupeer.cmake)
vorsend_add_test(tst_simphone SOURCES tst_simphone.cpp LIBS simphoneline ptypair gammupeer LABELS serial)
target_compile_definitions(tst_simphone PRIVATE SIMPHONE_BINARY="$<TARGET_FILE:simphone>")
add_dependencies(tst_simphone simphone)
