# Cross build for 64-bit Windows with the mingw-w64 compilers of Debian (g++-mingw-w64-x86-64).
#
#   bash scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
#
# Its tests run under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NORVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(NORVANE_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
