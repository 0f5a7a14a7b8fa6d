# The setup panel's and the port scan's portable files (no windows.h): part of orbisk-setup on
# Windows and compiled on their own into the native tests.
set(ORBISK_SETUP_PORTABLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/setup_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receiver_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_sequence.cpp
)
