#!/usr/bin/env bash
# Takes a screenshot of the desktop program's window under Wine, for the documentation.
#
#   bash tests/windows/make_screenshot.sh BUILD_DIR OUTPUT.png
#   bash tests/windows/make_screenshot.sh BUILD_DIR OUTPUT.png --updating PLCSIM
#
# Runs the program in a Wine virtual desktop (which draws the caption and the borders) on a
# virtual display. The prefix's scroll-bar colour is set to the grey of Windows' default colour
# scheme (200 200 200), the window background the program asks for.
#
# With --updating, the window is taken in the middle of an update: the simulated PLC (PLCSIM, a
# native norvane-plcsim) serves COM15, the program runs with --port COM15, and the whole-update
# test program (desktop_update_tests.exe) presses Start and answers the prompt; the picture is
# taken once that program has seen the panel past 40 % of the programming.
# Needs ImageMagick's import (Debian's imagemagick).
set -euo pipefail
build=$(cd "$1" && pwd)
output=$2
plcsim=
if [ "${3:-}" = --updating ]; then plcsim=${4:?--updating needs the path of norvane-plcsim}; fi
wine=$(sed -n 's/^NORVANE_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$build/wineprefix-screenshot WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $wine in */wine64) export WINEARCH=win64 ;; *) export WINEARCH=win32 ;; esac
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi
"$wine" reg add 'HKCU\Control Panel\Colors' /v Scrollbar /t REG_SZ /d '200 200 200' /f >/dev/null 2>&1
"$wineserver" -w

work=$(mktemp -d)
display_file=$work/display
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
sim_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"
desktop_exe=$build/app/win32/norvane-fwupdate.exe

if [ -z "$plcsim" ]; then
  "$wine" explorer /desktop=norvane,560x222 "$desktop_exe" >/dev/null 2>&1 &
  sleep 6
else
  model=$(sed -n 's/^NORVANE_IMAGE_BUILD_NAME:STRING=//p' "$build/CMakeCache.txt")
  model=${model%%_*}
  link=$WINEPREFIX/dosdevices/com15
  rm -f "$link"
  "$plcsim" --model "$model" --link "$link" --fault loader-erase:late=4@1+0 \
    --fault block:late=1@1+0 --once >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 1 100); do [ -L "$link" ] && break; sleep 0.1; done
  stty -F "$(readlink "$link")" raw -echo  # a plain line, as tests/windows/desktop_update.sh says
  NORVANE_DESKTOP_EXE=$desktop_exe NORVANE_TEST_COM_PORT=COM15 NORVANE_CAPTURE_BMP=$work/mid.bmp \
    "$wine" explorer /desktop=norvane,560x222 "$build/tests/windows/desktop_update_tests.exe" \
    --gtest_filter='DesktopUpdate.WholeUpdate*' \
    >"$work/driver.out" 2>&1 &
  for _ in $(seq 1 1200); do [ -s "$work/mid.bmp" ] && break; sleep 0.05; done
  [ -s "$work/mid.bmp" ] || { echo "the update did not reach 40 % of the programming" >&2; cat "$work/sim.err" >&2; exit 1; }
fi
import -window root -crop 544x205+0+0 +repage "$output"
echo "wrote $output"
