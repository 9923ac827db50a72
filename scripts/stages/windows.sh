#!/usr/bin/env bash
# Windows stage: cross-builds the Windows programs and their tests with mingw-w64 for both
# architectures and runs each build's tests under Wine, in a Wine prefix of its build tree and on
# a virtual display (Xvfb) of its own:
#
#   x64   build-windows        cmake/toolchain-mingw64.cmake   wine64, a 64-bit prefix
#   i686  build-windows-i686   cmake/toolchain-mingw32.cmake   wine (wine32), a 32-bit prefix
#
#   bash scripts/stages/windows.sh [--build-only | --tests-only] [x64] [i686]  (default: both)
#
# --build-only builds and stops; --tests-only runs the tests of trees built before (the test
# command builds in the foreground and leaves the tests, which mostly wait, to the background).
#
# The two test runs go at the same time: most of their time is spent waiting on Wine and on
# line time-outs, not on the processor. Each run's output is shown when it ends.
#
# The end-to-end updates run the Linux simulated PLC (norvane-plcsim) of the native build tree
# (NORVANE_NATIVE_BUILD, default: build) on pseudo-terminals that the prefix maps to COM ports;
# it is built when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=true
tests=true
case ${1:-} in
  --build-only) tests=false; shift ;;
  --tests-only) build=false; shift ;;
esac
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(x64 i686)

build_dir() { case $1 in x64) echo "$root/build-windows" ;; i686) echo "$root/build-windows-i686" ;; esac; }
toolchain() { case $1 in x64) echo "$root/cmake/toolchain-mingw64.cmake" ;; i686) echo "$root/cmake/toolchain-mingw32.cmake" ;; esac; }
for arch in "${archs[@]}"; do
  case $arch in
    x64|i686) ;;
    *) echo "usage: windows.sh [--build-only | --tests-only] [x64] [i686]  ('$arch' is" \
            "neither)" >&2; exit 2 ;;
  esac
done

# The simulated PLC, from the native tree.
native=${NORVANE_NATIVE_BUILD:-$root/build}
plcsim=$native/sim/norvane-plcsim
if [ ! -x "$plcsim" ]; then
  if [ ! -f "$native/build.ninja" ]; then
    source "$root/scripts/ccache-launcher.sh"
    cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ccache_options[@]+"${ccache_options[@]}"} -DNORVANE_WERROR=ON >/dev/null
  fi
  cmake --build "$native" --target norvane-plcsim --parallel "${NORVANE_JOBS:-$(nproc)}"
fi

if $build; then
  for arch in "${archs[@]}"; do
    echo "Building the $arch Windows programs in $(build_dir "$arch")"
    bash scripts/build.sh "$(build_dir "$arch")" -DCMAKE_TOOLCHAIN_FILE="$(toolchain "$arch")" \
      -DNORVANE_HOST_PLCSIM="$plcsim"
  done
fi
$tests || exit 0

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or browser engine installers in the prefix

# Runs one architecture's tests: its prefix (made once, kept in the build tree), its display, CTest.
run_tests() {
  local arch=$1 build wine wineserver
  build=$(build_dir "$arch")
  wine=$(sed -n 's/^NORVANE_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
  [ -x "$wine" ] || { echo "no Wine loader for the $arch build (is wine64/wine32 installed?)" >&2; return 1; }
  wineserver=/usr/lib/wine/wineserver
  export WINEPREFIX=$build/wineprefix
  if [ "$arch" = i686 ]; then export WINEARCH=win32; else export WINEARCH=win64; fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the $WINEARCH Wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    "$wineserver" -w
  fi

  local display_file xvfb_pid status=0
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start" >&2
    status=1
  else
    export DISPLAY=":$(head -n1 "$display_file")"
    # One program alone first: several first starts at once in a fresh prefix can hang one of
    # them. A test that still times out is run once more.
    "$wine" cmd /c exit >/dev/null 2>&1 || true
    ctest --test-dir "$build" --output-on-failure --parallel 4 --timeout 600 \
      --repeat after-timeout:2 || status=$?
  fi
  "$wineserver" -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
  return "$status"
}

logs=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$logs"' EXIT
for arch in "${archs[@]}"; do
  ( run_tests "$arch" ) >"$logs/$arch.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!archs[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "==> Windows tests, ${archs[$i]} build ($(build_dir "${archs[$i]}"))"
  cat "$logs/${archs[$i]}.log"
  [ "$status" -eq 0 ] || failed+=("${archs[$i]}")
done
pids=()
if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows tests failed for: ${failed[*]}" >&2
  exit 1
fi
