# The part of the two Windows cross toolchains that does not depend on the architecture; the
# including file sets NORVANE_MINGW_PREFIX (the compilers' target triplet), CMAKE_SYSTEM_PROCESSOR
# and NORVANE_WINE_LOADER (the Wine loader that runs this architecture's programs).
#
# The -posix compiler variants give std::thread and std::mutex. The runtime is linked statically,
# so that every .exe runs on its own, with no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)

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

# Test programs run under Wine, with the loader of this architecture. The prefix comes from the
# environment (WINEPREFIX).
find_program(NORVANE_WINE NAMES ${NORVANE_WINE_LOADER} PATHS /usr/lib/wine NO_DEFAULT_PATH
             NO_CMAKE_FIND_ROOT_PATH)
if(NORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NORVANE_WINE})
endif()
