#!/usr/bin/env bash
# Builds the Windows installer and the portable zip from this tree:
#
#   package-windows.sh [DIR] [cmake options...]
#
#   norvane-fwupdate-VERSION-x86-setup.exe     the installer (NSIS): both programs under Program
#                                              Files, a Start-menu entry, an uninstaller in Apps &
#                                              Features; /S for a silent installation
#   norvane-fwupdate-VERSION-x86-portable.zip  a folder with the two programs and a README.txt
#
# Both hold the i686 build (32-bit), the one that is shipped: it runs on 32-bit and 64-bit
# Windows alike. DIR is its build tree (default: build-windows-package), cross-built with
# cmake/toolchain-mingw32.cmake, without the tests, at the optimisation the Windows tests run
# (RelWithDebInfo); the programs are stripped of their debug data before they are packed. The
# packages go to DIR/packages, and the script prints their paths, one a line, on stdout (the
# build's output goes to stderr). Options such as -DNORVANE_IMAGE_FILE=... go to CMake.
# NORVANE_JOBS sets the number of parallel build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-windows-package
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  dir=$1
  shift
fi
jobs=${NORVANE_JOBS:-$(nproc)}
triplet=i686-w64-mingw32

missing=()
for tool in cmake:cmake ninja:ninja-build makensis:nsis zip:zip \
            $triplet-g++-posix:g++-mingw-w64-i686 $triplet-strip:binutils-mingw-w64-i686; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool%%:*} (package ${tool#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package-windows.sh: missing ${missing[*]}; scripts/install-deps.sh installs them." >&2
  exit 1
fi

source "$root/scripts/ccache-launcher.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" \
  ${ccache_options[@]+"${ccache_options[@]}"} \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_BUILD_TESTS=OFF -DNORVANE_WERROR=ON "$@" >/dev/null
cmake --build "$dir" --parallel "$jobs" --target norvane-fwupdate norvane-fwupdate-cli >&2

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$dir/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
image_name=$(cache_value NORVANE_IMAGE_BUILD_NAME)
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package-windows.sh: the project's version is '$version', not MAJOR.MINOR.PATCH." >&2
  exit 1
fi

out=$dir/packages
rm -rf "$out"
mkdir -p "$out/bin"
for program in app/win32/norvane-fwupdate.exe cli/norvane-fwupdate-cli.exe; do
  $triplet-strip --strip-debug -o "$out/bin/$(basename "$program")" "$dir/$program"
done

# ---- The installer ------------------------------------------------------------------------
# Every makensis warning fails the build (-WX).
setup=$out/norvane-fwupdate-$version-x86-setup.exe
makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DNORVANE_VERSION="$version" -DNORVANE_BIN_DIR="$out/bin" \
  -DNORVANE_ICON="$root/resources/icon.ico" -DNORVANE_IMAGE_NAME="$image_name" \
  -DNORVANE_OUTFILE="$setup" "$root/packaging/windows/norvane-fwupdate.nsi" >&2

# ---- The portable zip ---------------------------------------------------------------------
# One folder, named as the zip, so that unpacking puts nothing loose beside other files. The
# README has Windows line ends, for Notepad.
portable=norvane-fwupdate-$version-x86-portable
mkdir "$out/$portable"
cp "$out/bin/norvane-fwupdate.exe" "$out/bin/norvane-fwupdate-cli.exe" "$out/$portable/"
sed -e "s|@VERSION@|$version|g" -e "s|@IMAGE@|$image_name|g" -e 's/$/\r/' \
  "$root/packaging/windows/portable-readme.txt.in" >"$out/$portable/README.txt"
if grep -q '@[A-Z]*@' "$out/$portable/README.txt"; then
  echo "package-windows.sh: packaging/windows/portable-readme.txt.in has a placeholder that" \
       "this script does not fill in." >&2
  exit 1
fi
(cd "$out" && zip -q -X -r "$portable.zip" "$portable")
rm -rf "${out:?}/$portable"

printf '%s\n' "$setup" "$out/$portable.zip"
