# Writes the panel's form from the main window's: the same widgets and
# layout, with the panel's own comment, size and title, and ComboBox2 left
# at Qt's insert policy. Each change must find its text exactly once, so an
# edit of the main form that this no longer fits stops the build.
#   cmake -DIN=<vorsend/ComMainForm.ui> -DOUT=<Unit1.ui> -P panelform.cmake
cmake_minimum_required(VERSION 3.19)

file(READ "${IN}" ui)

# swap(from to): from occurs once in ui and becomes to.
function(swap from to)
  string(FIND "${ui}" "${from}" first)
  string(FIND "${ui}" "${from}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${IN}: expected once, for the panel's form:\n${from}")
  endif()
  string(REPLACE "${from}" "${to}" ui "${ui}")
  set(ui "${ui}" PARENT_SCOPE)
endfunction()

swap("<comment>Main window: 757 x 482 page area,"
     "<comment>Companion window: 754 x 488 page area,")
swap("<rect><x>0</x><y>0</y><width>761</width><height>509</height></rect>"
     "<rect><x>0</x><y>0</y><width>758</width><height>515</height></rect>")
# The main window's title carries the version; the panel's is the form's name.
string(REGEX MATCH "<property name=\"windowTitle\">\n   <string>[^<]*</string>" title "${ui}")
if(title STREQUAL "")
  message(FATAL_ERROR "${IN}: no window title for the panel's form to replace")
endif()
swap("${title}" "<property name=\"windowTitle\">\n   <string>Form1</string>")
swap("        <string>ComboBox2</string>
       </property>
       <property name=\"insertPolicy\">
        <enum>QComboBox::NoInsert</enum>
       </property>
"
     "        <string>ComboBox2</string>
       </property>
")

file(WRITE "${OUT}" "${ui}")
