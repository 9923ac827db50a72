#!/usr/bin/env bash
# The Windows command line against the simulated PLC: norvane-plcsim (a Linux program) serves a
# pseudo-terminal that the Wine prefix maps to a COM port, and norvane-fwupdate-cli.exe updates
# it through the Win32 serial link.
#
#   cli_com_update.sh WINE PLCSIM CLI_EXE WORK_DIR CASE COM_NUMBER
#
# WINE is the loader of the build's architecture (wine64 or wine), COM_NUMBER the port's number.
# CASE success:      a full update of a TN5 (COM port, 128-byte blocks) with an image of every
#                    byte value; the PLC must receive it byte for byte, without a protocol
#                    violation, and the command line must end with the success message.
# CASE run-mode:     the PLC answers the handshake as a PLC in run mode: "PLC in RUN MODE", exit 1.
# CASE missing-port: a COM port that the prefix does not have: the open failure and its reason,
#                    both naming the port as given.
# Ports from COM10 up are reachable on Windows only under the device namespace name (\\.\COM10);
# the cases run on one- and two-digit numbers alike.
set -euo pipefail
wine=$1
plcsim=$2
cli=$3
work=$4
case=$5
com=$6
: "${WINEPREFIX:?the Wine prefix comes from the environment}"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL ($case): $*" >&2
  echo "--- stdout of the command line:" >&2; cat cli.out >&2 || true
  echo "--- stderr of the command line:" >&2; tail -n 20 cli.err >&2 || true
  echo "--- stderr of the simulated PLC:" >&2; tail -n 20 sim.err >&2 || true
  exit 1
}

# Image: 65,600 bytes, every byte value many times over and a last block that needs filler.
python3 - <<'PY'
with open("image.bin", "wb") as f:
    f.write(bytes((i * 7 + i // 256) % 256 for i in range(65600)))
PY
windows_path() { echo "Z:${1//\//\\}"; }

sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap stop_sim EXIT

# Serves the simulated PLC on COMn of the prefix; waits (bounded) until the mapping exists.
start_sim() {
  local com=$1; shift
  local link=$WINEPREFIX/dosdevices/com$com
  rm -f "$link"
  "$plcsim" --model TN5 --link "$link" "$@" >sim.out 2>sim.err &
  sim_pid=$!
  for _ in $(seq 1 100); do
    [ -L "$link" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || fail "norvane-plcsim ended at once"
    sleep 0.1
  done
  fail "norvane-plcsim made no $link"
}

run_cli() {
  set +e
  timeout 300 "$wine" "$cli" "$@" >cli.out 2>cli.err
  cli_status=$?
  set -e
  tr -d '\r' <cli.out >cli.lines
  last_line=$(tail -n 1 cli.lines)
}

case $case in
  success)
    start_sim "$com" --expect-image "$work/image.bin" --save-image "$work/received.bin" --once
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 0 ] || fail "exit status $cli_status, expected 0"
    [ "$last_line" = "Firmware update is SUCCESSFUL" ] || fail "last line '$last_line'"
    set +e
    timeout 30 tail --pid="$sim_pid" -f /dev/null
    wait "$sim_pid"
    sim_status=$?
    set -e
    sim_pid=
    [ "$sim_status" -eq 0 ] || fail "norvane-plcsim reports violations (exit $sim_status)"
    cmp image.bin received.bin || fail "the PLC did not receive the image byte for byte"
    ;;
  run-mode)
    start_sim "$com" --run-mode
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 1 ] || fail "exit status $cli_status, expected 1"
    [ "$last_line" = "PLC in RUN MODE" ] || fail "last line '$last_line'"
    ;;
  missing-port)
    rm -f "$WINEPREFIX/dosdevices/com$com"
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 1 ] || fail "exit status $cli_status, expected 1"
    [ "$last_line" = "CANNOT open COM$com Port!!!" ] || fail "last line '$last_line'"
    grep -q "^COM$com: " cli.err || fail "no reason on stderr that names COM$com as given"
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
echo "PASS ($case)"
