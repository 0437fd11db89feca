# The real vorsend window on a private X server, driven by clicks and keys
# from outside against the simulated phone (tests/e2e/drive_vorsend.py).
# Screenshots of every step are left in <build>/tests/e2e-shots.
add_test(NAME tst_e2e
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/drive_vorsend.py
          --vorsend $<TARGET_FILE:vorsend>
          --simphone $<TARGET_FILE:simphone>
          --grabwindow $<TARGET_FILE:grabwindow>
          --ui ${PROJECT_SOURCE_DIR}/vorsend/ComMainForm.ui
          --shots ${CMAKE_CURRENT_BINARY_DIR}/e2e-shots --reports)
vorsend_check_labels(tst_e2e e2e)
# The driver starts its own Xvfb and gives the programs QT_QPA_PLATFORM=xcb.
set_tests_properties(tst_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS e2e)
