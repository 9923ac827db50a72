# Cross build for 64-bit Windows with the mingw-w64 compilers of Debian (g++-mingw-w64-x86-64).
#
#   bash scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
#
# The -posix compiler variants give std::thread and std::mutex. The runtime is linked statically,
# so that every .exe runs on its own, with no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NORVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NORVANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NORVANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NORVANE_MINGW_PREFIX}-windres)
set(CMAKE_ASM_COMPILER ${NORVANE_MINGW_PREFIX}-gcc-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${NORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (wine64). The prefix comes from the environment (WINEPREFIX).
find_program(NORVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NORVANE_WINE})
endif()
