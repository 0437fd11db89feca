# The message history: the SQLite file opened, migrated, written from two
# processes, refused when it cannot be a history; vorsms history and vorsms
# list recording, as processes against the simulated phone.
# The test writes the first version of the file and checks it with SQLite
# itself; a sent message's state in words is vorsms's (output/outcomeline).
find_package(SQLite3 REQUIRED)
vorsend_add_test(tst_history SOURCES tst_history.cpp
                 LIBS smshistory vorsmsoutput fewerrights SQLite::SQLite3 LABELS serial)
target_compile_definitions(tst_history PRIVATE
  SIMPHONE_BINARY="$<TARGET_FILE:simphone>"
  VORSMS_BINARY="$<TARGET_FILE:vorsms>"
  INBOX_SAMPLE="${CMAKE_CURRENT_SOURCE_DIR}/data/inbox-sample.txt"
  HISTORY_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
add_dependencies(tst_history simphone vorsms)
