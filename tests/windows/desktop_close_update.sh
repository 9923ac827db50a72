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

# shellcheck source=desktop_sim.sh
source "$(dirname "$0")/desktop_sim.sh"

# No --once: the PLC stays after the update is stopped; the blocks answered 1 ms late, so that
# the programming lasts long enough to be closed on.
start_sim --fault loader-erase:late=4@1+0 --fault block:late=1@1+0

set +e
NORVANE_DESKTOP_EXE=$desktop NORVANE_TEST_COM_PORT=COM$com timeout 300 "$wine" "$driver" \
  --gtest_filter='DesktopUpdate.YesToTheCloseQuestion*' >driver.out 2>&1
status=$?
set -e
tr -d '\r' <driver.out | grep -E "^\[  " || true
[ "$status" -eq 0 ] || fail "the test program failed (exit $status)"
echo "PASS: the update closed on during its programming was stopped and recorded as interrupted"
