# Build helpers shared by every folder.
#
# Orbisk is two programs from one set of sources: the desktop variant and the Pocket PC
# variant. Every library is built once per variant; the variant is the compile definition
# ORBISK_POCKETPC (0 or 1), turned into a constexpr bool in base/variant.h.

set(ORBISK_VARIANTS desktop pocket)

if(MSVC)
  set(ORBISK_WARNINGS /W4)
else()
  set(ORBISK_WARNINGS -Wall -Wextra)
endif()

add_library(orbisk-variant-desktop INTERFACE)
target_compile_definitions(orbisk-variant-desktop INTERFACE ORBISK_POCKETPC=0)
add_library(orbisk-variant-pocket INTERFACE)
target_compile_definitions(orbisk-variant-pocket INTERFACE ORBISK_POCKETPC=1)
if(WIN32)
  # The Pocket PC program uses the UTF-16 calls, the desktop program the 8-bit ones.
  target_compile_definitions(orbisk-variant-pocket INTERFACE UNICODE _UNICODE)
  target_compile_definitions(orbisk-variant-desktop INTERFACE _WIN32_WINNT=0x0501)
  target_compile_definitions(orbisk-variant-pocket INTERFACE _WIN32_WINNT=0x0501)
endif()
foreach(variant IN LISTS ORBISK_VARIANTS)
  target_include_directories(orbisk-variant-${variant} INTERFACE ${CMAKE_SOURCE_DIR})
  target_compile_options(orbisk-variant-${variant} INTERFACE ${ORBISK_WARNINGS})
endforeach()

# orbisk_library(<name> SOURCES ... [LINK <orbisk libraries>...] [SYSTEM <other libraries>...])
# makes <name>-desktop and <name>-pocket; LINK names other Orbisk libraries without suffix.
function(orbisk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;SYSTEM" ${ARGN})
  foreach(variant IN LISTS ORBISK_VARIANTS)
    add_library(${name}-${variant} STATIC ${ARG_SOURCES})
    target_link_libraries(${name}-${variant} PUBLIC orbisk-variant-${variant} ${ARG_SYSTEM})
    foreach(dep IN LISTS ARG_LINK)
      target_link_libraries(${name}-${variant} PUBLIC ${dep}-${variant})
    endforeach()
  endforeach()
endfunction()

# orbisk_needs_bed(<test>...): in the Windows tree every test program runs under Wine on the
# tree's test bed (tools/testbed.sh). The test orbisk-bed-up (tests/CMakeLists.txt) makes the
# Wine prefixes, the displays and the simulators once, before any of them starts, so that no
# test spends its time waiting for a prefix's first start.
function(orbisk_needs_bed)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED orbisk-bed-up)
  endif()
endfunction()

# orbisk_bed_test(<test>...): tests that drive the bed's simulator and COM ports get a bed of
# their own while they run: one of ORBISK_TEST_BEDS beds, handed out by ctest's resource
# allocation (the resource file test-beds.json, named in the windows test preset), so that
# several such tests run at once, each with its own prefix, display and simulator.
set(ORBISK_TEST_BEDS 3 CACHE STRING "Test beds for the Windows tests that use the simulator")
function(orbisk_bed_test)
  orbisk_needs_bed(${ARGN})
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS beds:1)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ORBISK_BED_TEST=1)
endfunction()

# orbisk_test(<name> SOURCES ... [LINK ...] [SYSTEM ...] [LABELS ...])
# makes one GoogleTest program per variant and registers each as one CTest test;
# under a cross build CTest runs it through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
function(orbisk_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;SYSTEM;LABELS" ${ARGN})
  foreach(variant IN LISTS ORBISK_VARIANTS)
    set(target ${name}-${variant})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE orbisk-variant-${variant} orbisk-test-support
                          GTest::gtest GTest::gtest_main ${ARG_SYSTEM})
    foreach(dep IN LISTS ARG_LINK)
      target_link_libraries(${target} PRIVATE ${dep}-${variant})
    endforeach()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${variant};${ARG_LABELS}")
    orbisk_needs_bed(${target})
  endforeach()
endfunction()

# orbisk_wine_test(<name> SOURCES ... [LINK ...] [SYSTEM ...] [LABELS ...])
# like orbisk_test, for Windows tests that use the test bed's COM ports and its receiver
# simulator (tools/gpssim/README.md): links the simulator client (tests/support/win/sim_control.h)
# and gets a bed of its own (orbisk_bed_test), since tests sharing a bed would overlap.
function(orbisk_wine_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;SYSTEM;LABELS" ${ARGN})
  orbisk_test(${name} SOURCES ${ARG_SOURCES} LINK ${ARG_LINK}
              SYSTEM orbisk-sim-control ${ARG_SYSTEM} LABELS bed ${ARG_LABELS})
  foreach(variant IN LISTS ORBISK_VARIANTS)
    orbisk_bed_test(${name}-${variant})
  endforeach()
endfunction()
