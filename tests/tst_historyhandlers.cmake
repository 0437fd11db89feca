# The history's record of the program watch --exec runs: handed on once, taken up at the next start.
find_package(SQLite3 REQUIRED)
vorsend_add_test(tst_historyhandlers SOURCES tst_historyhandlers.cpp LIBS smshistory SQLite::SQLite3 LABELS codec)
