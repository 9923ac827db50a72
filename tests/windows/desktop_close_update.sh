#!/usr/bin/env bash
# An update through the Windows desktop program that the operator closes the window on during
# its programming and confirms: norvane-plcsim serves a pseudo-terminal that the Wine prefix maps
# to COM<n>, the program runs with --port COM<n>, and desktop_update_tests.exe presses Start,
# answers the prompts, closes the window at 20 % of the programming, answers Yes, and checks that
# the program ends and that its history keeps the update as interrupted.
#
#   desktop_close_update.sh WINE PLCSIM DRIVER_EXE DESKTOP_EXE WORK_DIR COM_NUMBER MODEL IMAGE
set -euo pipefail
wine=$1 plcsim=$2 driver=$3 desktop=$4 work=$5 com=$6 model=$7 image=$8
: "${WINEPREFIX:?the Wine prefix comes from the environment}"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  echo "--- the test program:" >&2; tail -n 40 driver.out >&2 || true
  echo "--- stderr of the simulated PLC:" >&2; tail -n 20 sim.err >&2 || true
  exit 1
}

link=$WINEPREFIX/dosdevices/com$com
rm -f "$link"
# No --once: the PLC stays after the update is stopped; the blocks answered 1 ms late, so that
# the programming lasts long enough to be closed on.
"$plcsim" --model "$model" --link "$link" --expect-image "$image" \
  --fault loader-erase:late=4@1+0 --fault block:late=1@1+0 >sim.out 2>sim.err &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -L "$link" ] && break
  kill -0 "$sim_pid" 2>/dev/null || fail "norvane-plcsim ended at once"
  sleep 0.1
done
[ -L "$link" ] || fail "norvane-plcsim made no $link"
stty -F "$(readlink "$link")" raw -echo  # a plain line, as desktop_update.sh says

set +e
NORVANE_DESKTOP_EXE=$desktop NORVANE_TEST_COM_PORT=COM$com timeout 300 "$wine" "$driver" \
  --gtest_filter='DesktopUpdate.YesToTheCloseQuestion*' >driver.out 2>&1
status=$?
set -e
tr -d '\r' <driver.out | grep -E "^\[  " || true
[ "$status" -eq 0 ] || fail "the test program failed (exit $status)"
echo "PASS: the update closed on during its programming was stopped and recorded as interrupted"
