# Cross build for 32-bit Windows (i686) with the mingw-w64 compilers of Debian
# (g++-mingw-w64-i686): the build for factory PCs that run 32-bit Windows, and the one that runs
# on 64-bit Windows as well.
#
#   bash scripts/build.sh build-windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
#
# Its tests run under Wine's 32-bit loader (Debian's wine32, of the i386 architecture).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NORVANE_MINGW_PREFIX i686-w64-mingw32)
set(NORVANE_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
