# The window's refusal of characters a message cannot carry, in its words.
vorsend_add_test(tst_charrefusal SOURCES tst_charrefusal.cpp LIBS ansitext LABELS codec)
