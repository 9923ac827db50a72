#!/usr/bin/env bash
# Takes a screenshot of the desktop program's window under Wine, for the documentation.
#
#   bash tests/windows/make_screenshot.sh BUILD_DIR OUTPUT.png
#
# Runs the program in a Wine virtual desktop (which draws the caption and the borders) on a
# virtual display. The prefix's scroll-bar colour is set to the grey of Windows' default colour
# scheme (200 200 200), the window background the program asks for.
set -euo pipefail
build=$(cd "$1" && pwd)
output=$2
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$build/wineprefix-screenshot WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
fi
"$wine" reg add 'HKCU\Control Panel\Colors' /v Scrollbar /t REG_SZ /d '200 200 200' /f >/dev/null 2>&1
"$wineserver" -w

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap '"$wineserver" -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 1 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"

"$wine" explorer /desktop=norvane,560x222 "$build/app/win32/norvane-fwupdate.exe" >/dev/null 2>&1 &
sleep 6
import -window root -crop 544x205+0+0 +repage "$output"
echo "wrote $output"
