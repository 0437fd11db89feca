# vorsms watch and the phone's memory, as processes against the simulated
# phone: stored messages read at the start, deleted once recorded, a full
# memory, +CMT parts joined, a +CMTI of another memory; the history checked
# with SQLite itself.
find_package(SQLite3 REQUIRED)
vorsend_add_test(tst_watchinbox SOURCES tst_watchinbox.cpp LIBS SQLite::SQLite3 LABELS serial)
target_compile_definitions(tst_watchinbox PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>")
add_dependencies(tst_watchinbox simphone vorsms)
