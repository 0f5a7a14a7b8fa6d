# The serial link's portable files (no windows.h): part of orbisk-serial on Windows and
# compiled on their own into the native tests.
set(ORBISK_SERIAL_PORTABLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/baud_rate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_framing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_assembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_composer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_rules.cpp
)
