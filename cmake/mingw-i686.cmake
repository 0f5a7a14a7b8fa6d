# Cross build for 32-bit Windows with mingw-w64 (i686-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ORBISK_MINGW i686-w64-mingw32)
# The posix thread model gives the full C++ thread library; it is linked statically.
find_program(CMAKE_C_COMPILER NAMES ${ORBISK_MINGW}-gcc-posix ${ORBISK_MINGW}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ORBISK_MINGW}-g++-posix ${ORBISK_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ORBISK_MINGW}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ORBISK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles are computed in SSE2 registers, as on the native build: the x87 unit's 80-bit
# intermediates would give the decoder and the projection different last digits.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Executables need nothing beyond the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

