# vorsms's table of commands: foreign options refused, each command's help,
# --json for every printing command (against the simulated phone).
vorsend_add_test(tst_commandtable SOURCES tst_commandtable.cpp LIBS vorsmscli LABELS serial)
target_compile_definitions(tst_commandtable PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  VORSMS_VERSION="test")
add_dependencies(tst_commandtable simphone vorsms)
