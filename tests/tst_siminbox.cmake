# The simulated phone's message memory, checked against python3-gammu.
vorsend_add_test(tst_siminbox SOURCES tst_siminbox.cpp gammu_deliver.py LIBS simphoneline ptypair LABELS serial)
target_compile_definitions(tst_siminbox PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  GAMMU_DELIVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/gammu_deliver.py"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt")
add_dependencies(tst_siminbox simphone)
