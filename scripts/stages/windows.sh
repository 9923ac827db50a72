#!/usr/bin/env bash
# Windows stage: cross-builds the Windows programs and their tests with mingw-w64 and runs the
# tests under Wine (wine64), in a Wine prefix of the build tree and on a virtual display (Xvfb).
#
#   bash scripts/stages/windows.sh [BUILD_DIR]      (default: build-windows)
#
# The end-to-end update runs the Linux simulated PLC (norvane-plcsim) of the native build tree
# (NORVANE_NATIVE_BUILD, default: build) on a pseudo-terminal that the prefix maps to a COM port;
# it is built when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-windows}
cd "$root"

# The simulated PLC, from the native tree.
native=${NORVANE_NATIVE_BUILD:-$root/build}
plcsim=$native/sim/norvane-plcsim
if [ ! -x "$plcsim" ]; then
  if [ ! -f "$native/build.ninja" ]; then
    cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_WERROR=ON >/dev/null
  fi
  cmake --build "$native" --target norvane-plcsim
fi

bash scripts/build.sh "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DNORVANE_HOST_PLCSIM="$plcsim"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser engine installers in the prefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi

# A virtual display on a free number, ended with the stage.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"

ctest --test-dir "$build" --output-on-failure --parallel 4 --timeout 600
