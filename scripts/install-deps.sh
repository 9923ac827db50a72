#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it uses sudo when there is one, and else prints the exact
# commands and stops. Running it again when everything is there changes nothing.
#
# The 32-bit Windows build runs its tests under wine32, a package of the i386 architecture: the
# script adds that architecture to dpkg when it is missing (before apt-get update).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3
  libgtest-dev libgmock-dev
  libudev-dev umockdev libumockdev-dev
  nlohmann-json3-dev libssl-dev libcli11-dev python3-jsonschema
  qt6-base-dev xvfb xauth xdotool fonts-dejavu-core
  clang libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools wine64 wine wine32:i386
  dpkg-dev fakeroot file gzip lintian help2man desktop-file-utils appstream x11-utils
  nsis zip unzip
  libcli11-dev ccache
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

add_i386=false
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_i386=true
fi

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing; install them as root and run this again:" >&2
  if $add_i386; then echo "  dpkg --add-architecture i386" >&2; fi
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if $add_i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
