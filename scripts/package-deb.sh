#!/usr/bin/env bash
# Builds the Debian packages of the Linux programs from this tree:
#
#   package-deb.sh [DIR] [cmake options...]
#
#   norvane-fwupdate_VERSION_ARCH.deb  the desktop program, the command line, device access
#                                      (udev rule), menu entry, icon, metainfo, man pages
#   norvane-plcsim_VERSION_ARCH.deb    the simulated PLC
#
# DIR is the build tree (default: build-deb), configured with Debian's build flags
# (dpkg-buildflags, all hardening on), without the tests. Only the three programs and the files
# the packages carry are built; CPack then writes the packages to DIR/packages, and the script
# prints their paths, one a line, on stdout (the build's output goes to stderr). Options such as
# -DNORVANE_IMAGE_FILE=... or -DNORVANE_USB_VENDOR_ID=... go to CMake. NORVANE_JOBS sets the
# number of parallel build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-deb
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  dir=$1
  shift
fi
jobs=${NORVANE_JOBS:-$(nproc)}

missing=()
for tool in cmake:cmake ninja:ninja-build dpkg-buildflags:dpkg-dev dpkg-shlibdeps:dpkg-dev \
            help2man:help2man python3:python3 gzip:gzip; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool%%:*} (package ${tool#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package-deb.sh: missing ${missing[*]}; scripts/install-deps.sh installs them." >&2
  exit 1
fi

# Debian's flags for a package build, with the source paths in debug data made relative.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

# CMAKE_BUILD_TYPE=None: the flags are exactly Debian's. CMAKE_SKIP_INSTALL_ALL_DEPENDENCY:
# CPack installs what was built below instead of building every target first. The programs are
# stripped as Debian's own tools strip them (packaging/strip.sh). The udev rule goes where
# Debian 12 keeps the rules of packages (its udev directory, which debhelper and lintian use).
source "$root/scripts/ccache-launcher.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None ${ccache_options[@]+"${ccache_options[@]}"} \
  -DCMAKE_C_FLAGS="$cppflags $cflags" -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_STRIP="$root/packaging/strip.sh" \
  -DNORVANE_UDEV_RULES_DIR=/lib/udev/rules.d \
  -DNORVANE_BUILD_TESTS=OFF -DNORVANE_BUILD_QT=ON -DNORVANE_WERROR=ON "$@" >/dev/null
if [ ! -f "$dir/CPackConfig.cmake" ]; then
  echo "package-deb.sh: $dir has no CPack configuration: the top-level CMakeLists.txt must end" \
       "with include(cmake/norvane_install.cmake)." >&2
  exit 1
fi
cmake --build "$dir" --parallel "$jobs" \
  --target norvane-fwupdate norvane-fwupdate-cli norvane-plcsim norvane_package_files >&2

rm -rf "$dir/packages"
(cd "$dir" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
shopt -s nullglob
debs=("$dir"/packages/*.deb)
if [ ${#debs[@]} -ne 2 ]; then
  echo "package-deb.sh: CPack made ${#debs[@]} packages in $dir/packages, not the two expected." >&2
  exit 1
fi
printf '%s\n' "${debs[@]}"
