#!/usr/bin/env bash
# A whole update through the Windows desktop program against the simulated PLC: norvane-plcsim
# (a Linux program) serves a pseudo-terminal that the Wine prefix maps to COM<n>, the program
# runs with --port COM<n>, and desktop_update_tests.exe presses Start, answers the prompts, reads
# the panel and the final message box. The PLC then must have received the image byte for byte
# without a protocol violation (--once: it ends after the update, with its verdict as status).
#
#   desktop_update.sh WINE PLCSIM DRIVER_EXE DESKTOP_EXE WORK_DIR COM_NUMBER MODEL IMAGE [CAPTURE.bmp]
#
# The test program also takes screenshots of the window at the start, during programming and with
# the final box; they are left as PNG files in WORK_DIR/screenshots (docs/screenshots has copies).
#
# MODEL and IMAGE are the build's model and embedded image. The PLC answers the erase steps and
# the blocks a little late (4 ms and 1 ms), so that each phase lasts long enough (some seconds)
# to be seen on the panel.
set -euo pipefail
wine=$1 plcsim=$2 driver=$3 desktop=$4 work=$5 com=$6 model=$7 image=$8 capture=${9:-}
: "${WINEPREFIX:?the Wine prefix comes from the environment}"
mkdir -p "$work"
cd "$work"
rm -f received.bin

# shellcheck source=desktop_sim.sh
source "$(dirname "$0")/desktop_sim.sh"

start_sim --save-image "$work/received.bin" --fault loader-erase:late=4@1+0 \
  --fault block:late=1@1+0 --once

# The program keeps its history in its %LOCALAPPDATA%, here a folder of this test's own (the test
# program starts it with that LOCALAPPDATA): each update through the window adds one record, the
# test program's first one over "USB" (which finds no device) as well.
rm -rf "$work/state"
mkdir -p "$work/state"
history_file() {
  local file=$work/state/Norvane/fwupdate/history.jsonl
  [ -f "$file" ] && echo "$file"
}
records_before=0
prefix_history=$(find "$WINEPREFIX/drive_c/users" \
  -path '*/AppData/Local/Norvane/fwupdate/history.jsonl' 2>/dev/null | head -n1)
prefix_before=$( [ -n "$prefix_history" ] && sha256sum "$prefix_history" || echo absent)

# The scroll-bar colour, which is the window's background, as the reference platform's default
# colour scheme has it (Wine's own default is white): the screenshots show the window as it is
# meant to look. The test reads the panel with the colour the prefix has, whatever it is.
"$wine" reg add 'HKCU\Control Panel\Colors' /v Scrollbar /t REG_SZ /d '200 200 200' /f >/dev/null 2>&1 ||
  fail "cannot set the prefix's scroll-bar colour"
shots=$work/screenshots
rm -rf "$shots"
mkdir -p "$shots"
set +e
NORVANE_DESKTOP_EXE=$desktop NORVANE_TEST_COM_PORT=COM$com NORVANE_CAPTURE_BMP=$capture \
  NORVANE_TEST_LOCALAPPDATA="Z:${work//\//\\}\\state" NORVANE_SCREENSHOT_DIR="Z:$shots" \
  timeout 400 "$wine" "$driver" --gtest_filter='DesktopUpdate.WholeUpdate*' >driver.out 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || fail "the test program failed (exit $status)"
cat driver.out | tr -d '\r' | grep -E "^panel looks|^\[  " || true
for bmp in "$shots"/*.bmp; do
  python3 "$(dirname "$0")/bmp_to_png.py" "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
for name in windows-start windows-programming windows-final-box; do
  [ -s "$shots/$name.png" ] || fail "no screenshot $name.png"
done

set +e
timeout 30 tail --pid="$sim_pid" -f /dev/null
wait "$sim_pid"
sim_status=$?
set -e
trap - EXIT
[ "$sim_status" -eq 0 ] || fail "norvane-plcsim reports violations or no complete update (exit $sim_status)"
# The port was opened by stty above, for the update and once more after each prompt, and never
# besides: the Escape the test program pressed first reached nothing.
prompts=$(tr -d '\r' <driver.out | grep -c '^prompt: ' || true)
opens=$(grep -o 'the host opened the port ([0-9]* so far)' sim.err | tail -n1 | tr -dc '0-9')
opens=${opens:-0}
[ "$opens" -eq $((prompts + 2)) ] ||
  fail "the PLC's port was opened $opens times (stty and an update with $prompts prompts)"
echo "PASS: the PLC's port was opened $opens times: by stty, for the update, after its $prompts prompts"
# The 4 KiB-sector models (the BT600 among them) keep their last sector: its 4,096 bytes of the
# image are never sent. The PLC's own verdict above says the transfer was complete for its model.
image_length=$(stat -c %s "$image")
received_length=$(stat -c %s received.bin)
if [ "$received_length" -ne "$image_length" ] && [ "$received_length" -ne $((image_length - 4096)) ]; then
  fail "the PLC received $received_length bytes of the $image_length-byte image"
fi
cmp -n "$received_length" "$image" received.bin || fail "the PLC did not receive the image byte for byte"
echo "PASS: the PLC holds the image byte for byte ($received_length of its $image_length bytes sent)"

history=$(history_file)
[ -n "$history" ] || fail "no history.jsonl in the test's own $work/state/Norvane/fwupdate"
prefix_after=$( [ -n "$prefix_history" ] && sha256sum "$prefix_history" || echo absent)
[ "$prefix_after" = "$prefix_before" ] || fail "the prefix's own history changed"
records_after=$(wc -l <"$history")
[ "$records_after" -eq $((records_before + 2)) ] ||
  fail "the history went from $records_before to $records_after records, not two more"
first=$(tail -n2 "$history" | head -n1)
for member in '"port":"USB"' '"message":"CANNOT open USB Port!!!"' '"success":false'; do
  case $first in
    *"$member"*) ;;
    *) fail "the record of the run over USB lacks $member: $first" ;;
  esac
done
record=$(tail -n1 "$history")
sha=$(sha256sum "$image" | cut -d' ' -f1)
for member in '"program":"norvane-fwupdate"' '"success":true' "\"port\":\"COM$com\"" \
  "\"model\":\"$model\"" "\"imageLength\":$image_length" "\"imageSha256\":\"$sha\"" \
  '"frontEnd":"Windows window"' \
  '"message":"Firmware update is SUCCESSFUL'; do
  case $record in
    *"$member"*) ;;
    *) fail "the record lacks $member: $record" ;;
  esac
done
echo "PASS: the update's record is in $history"
