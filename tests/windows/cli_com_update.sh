#!/usr/bin/env bash
# The Windows command line against the simulated PLC: norvane-plcsim (a Linux program) serves a
# pseudo-terminal that the Wine prefix maps to a COM port, and norvane-fwupdate-cli.exe updates
# it through the Win32 serial link.
#
#   cli_com_update.sh WINE PLCSIM CLI_EXE WORK_DIR CASE COM_NUMBER [CONSOLE_EVENT_EXE]
#
# WINE is the loader of the build's architecture (wine64 or wine), COM_NUMBER the port's number,
# CONSOLE_EVENT_EXE the program that delivers a console control event (console_event_main.cpp).
# CASE success:      a full update of a TN5 (COM port, 128-byte blocks) with an image of every
#                    byte value; the PLC must receive it byte for byte, without a protocol
#                    violation, and the command line must end with the success message.
# CASE run-mode:     the PLC answers the handshake as a PLC in run mode: "PLC in RUN MODE", exit 1.
# CASE missing-port: a COM port that the prefix does not have: the open failure and its reason,
#                    both naming the port as given.
# CASE ctrl-c:       Ctrl-C typed on the terminal the program runs on (a pseudo-terminal, which
#                    Wine's console reads) in the middle of the transfer, with --trace: exit 130,
#                    the update recorded as interrupted by Ctrl-C in its phase with the counters
#                    as they stood, the trace closed whole and saying why it ends.
# CASE ctrl-c-twice: Ctrl-C typed twice, 0.3 s apart, while the program waits for the ACK of a
#                    block the PLC lost (its read under way ends at the first): the second
#                    changes nothing; exit 130, one record, the trace whole and saying why.
# CASE prompt-ctrl-c: Ctrl-C on that terminal while the power-cycle prompt waits for Enter: the
#                    prompt stops waiting, exit 130, recorded as interrupted before the erase.
# CASE ctrl-break:   Ctrl-Break in the middle of the transfer, with --json: exit 149, the JSON
#                    result "interrupted", the record.
# CASE console-close: the console window closed in the middle of the transfer: the program's own
#                    last line and the record, within the seconds the system allows.
# CASE help:         --help names COM ports and %LOCALAPPDATA%, no Linux device.
# CASE station:      --station: refused as Linux-only for now (exit 2), and no record.
# CASE replay:       a trace written on Linux (tests/replays/success-tn5.trace) replayed by
#                    norvane-plcsim --replay answers the Windows command line: the host follows
#                    it to its end and ends with its final message.
# CASE trace-is-port: --trace naming the port (as \\.\COMn): a usage error before anything is
#                    opened, and no record.
# Ports from COM10 up are reachable on Windows only under the device namespace name (\\.\COM10);
# the cases run on one- and two-digit numbers alike.
set -euo pipefail
wine=$1
plcsim=$2
cli=$3
work=$4
case=$5
com=$6
console_event=${7:-}
: "${WINEPREFIX:?the Wine prefix comes from the environment}"
mkdir -p "$work"
cd "$work"
rm -f cli.out cli.err history.jsonl trace.txt go  # a run before this one left them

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

# Each run keeps its record in the test's own history file, not in the prefix's.
rm -f history.jsonl

# Runs the command line on a pseudo-terminal of its own, which Wine's console reads as its
# keyboard, with --trace and --history-file in the work folder, and types ^C once the trace
# holds MARKER. Sets cli_status (99: the marker never came).
run_cli_on_terminal() {
  local marker=$1; shift
  set +e
  timeout 300 python3 - "$marker" "$wine" "$cli" "$@" \
    --history-file "$(windows_path "$work/history.jsonl")" \
    --trace "$(windows_path "$work/trace.txt")" >cli.out 2>cli.err <<'PY'
import os, pty, select, sys, time
marker = sys.argv[1].encode()
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
typed = False
# CTRL_C_AFTER: seconds from the marker to the first Ctrl-C; CTRL_C_TWICE: a second 0.3 s later.
after = float(os.environ.get("CTRL_C_AFTER", "0"))
twice = os.environ.get("CTRL_C_TWICE", "") == "1"
deadline = time.monotonic() + 240
while time.monotonic() < deadline:
    if not typed:
        try:
            with open("trace.txt", "rb") as trace:
                if marker in trace.read():
                    time.sleep(after)
                    os.write(fd, b"\x03")
                    if twice:
                        time.sleep(0.3)
                        os.write(fd, b"\x03")
                    typed = True
        except FileNotFoundError:
            pass
    ready, _, _ = select.select([fd], [], [], 0.1)
    if ready:
        try:
            if not os.read(fd, 4096):
                break
        except OSError:
            break
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) if typed else 99)
PY
  cli_status=$?
  set -e
  [ "$cli_status" -ne 99 ] || fail "the trace never showed '$marker'"
}

run_cli() {
  set +e
  timeout 300 "$wine" "$cli" "$@" --history-file "$(windows_path "$work/history.jsonl")" \
    >cli.out 2>cli.err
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
    grep -q '"frontEnd":"command line".*"success":true' history.jsonl ||
      fail "no record of the success in history.jsonl: $(cat history.jsonl 2>/dev/null)"
    ;;
  replay)
    here=$(cd "$(dirname "$0")" && pwd)
    python3 -c "open('image-1000.bin','wb').write(bytes((i*7+i//256)%256 for i in range(1000)))"
    start_sim "$com" --replay "$here/../replays/success-tn5.trace" --time-scale 0.1
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image-1000.bin")" --yes
    [ "$cli_status" -eq 0 ] || fail "exit status $cli_status, expected 0"
    [ "$last_line" = "Firmware update is SUCCESSFUL" ] || fail "last line '$last_line'"
    set +e
    timeout 30 tail --pid="$sim_pid" -f /dev/null
    wait "$sim_pid"
    sim_status=$?
    set -e
    sim_pid=
    [ "$sim_status" -eq 0 ] || fail "the Windows host departed from the Linux trace (exit $sim_status)"
    ;;
  run-mode)
    start_sim "$com" --run-mode
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 1 ] || fail "exit status $cli_status, expected 1"
    [ "$last_line" = "PLC in RUN MODE" ] || fail "last line '$last_line'"
    ;;
  trace-is-port)
    rm -f "$WINEPREFIX/dosdevices/com$com"
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes \
      --trace "\\\\.\\COM$com"
    [ "$cli_status" -eq 2 ] || fail "exit status $cli_status, expected 2"
    grep -q "is the port COM$com: it would be written into the PLC's line" cli.err ||
      fail "no refusal that names the port"
    [ ! -e history.jsonl ] || fail "a record of a run that never began: $(cat history.jsonl)"
    ;;
  missing-port)
    rm -f "$WINEPREFIX/dosdevices/com$com"
    run_cli --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 1 ] || fail "exit status $cli_status, expected 1"
    [ "$last_line" = "CANNOT open COM$com Port!!!" ] || fail "last line '$last_line'"
    grep -q "^COM$com: " cli.err || fail "no reason on stderr that names COM$com as given"
    grep -q "\"reason\":\"COM$com: " history.jsonl ||
      fail "the record lacks the reason: $(cat history.jsonl 2>/dev/null)"
    ;;
  ctrl-c)
    start_sim "$com" --pace
    run_cli_on_terminal " block 20 (" --port "COM$com" --model TN5 \
      --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 130 ] || fail "exit status $cli_status, expected 130"
    [ "$(wc -l <history.jsonl)" -eq 1 ] || fail "not one record: $(cat history.jsonl)"
    grep -q '"retries":0,"exchangeFailures":0,"interrupted":"Ctrl-C","phase":"Programming",' \
      history.jsonl || fail "record: $(cat history.jsonl)"
    grep -q '"message":"Update INTERRUPTED by Ctrl-C while Programming (' history.jsonl ||
      fail "record's message: $(cat history.jsonl)"
    [ -s trace.txt ] && [ -z "$(tail -c 1 trace.txt | tr -d '\r\n')" ] ||
      fail "the trace was cut mid-line"
    tr -d '\r' <trace.txt | tail -n 1 | grep -q "trace ends" || fail "the trace has no end"
    grep -q "interrupted: Update INTERRUPTED by Ctrl-C" trace.txt || fail "the trace says no stop"
    ;;
  ctrl-c-twice)
    start_sim "$com" --pace --fault block:drop@20
    CTRL_C_AFTER=1 CTRL_C_TWICE=1 run_cli_on_terminal " block 20 (" --port "COM$com" \
      --model TN5 --image "$(windows_path "$work/image.bin")" --yes
    [ "$cli_status" -eq 130 ] || fail "exit status $cli_status, expected 130"
    grep -q '"message":"Update INTERRUPTED by Ctrl-C while Programming (' history.jsonl ||
      fail "record's message: $(cat history.jsonl)"
    grep -q "interrupted: Update INTERRUPTED by Ctrl-C" trace.txt || fail "the trace says no stop"
    [ "$(wc -l <history.jsonl)" -eq 1 ] || fail "not one record: $(cat history.jsonl)"
    grep -q '"retries":0,"exchangeFailures":0,"interrupted":"Ctrl-C","phase":"Programming",' \
      history.jsonl || fail "record: $(cat history.jsonl)"
    tr -d '\r' <trace.txt | tail -n 1 | grep -q "trace ends" || fail "the trace has no end"
    ;;
  prompt-ctrl-c)
    # An MR5-R-V2 closes its link for the power cycle and asks for Enter: ^C then.
    start_sim "$com" --model MR5-R-V2
    run_cli_on_terminal " close" --port "COM$com" --model MR5-R-V2 \
      --image "$(windows_path "$work/image.bin")"
    [ "$cli_status" -eq 130 ] || fail "exit status $cli_status, expected 130"
    grep -q '"message":"Update INTERRUPTED by Ctrl-C before the firmware was written' \
      history.jsonl || fail "record: $(cat history.jsonl)"
    grep -q '"interrupted":"Ctrl-C","phase":"Idle"' history.jsonl ||
      fail "record: $(cat history.jsonl)"
    ;;
  ctrl-break|console-close)
    [ -n "$console_event" ] || fail "no CONSOLE_EVENT_EXE given"
    start_sim "$com" --pace
    event=break; json=(--json)
    if [ "$case" = console-close ]; then event=close; json=(); fi
    set +e
    timeout 300 "$wine" "$console_event" "$event" "$(windows_path "$work/go")" \
      "$(windows_path "$work/cli.out")" "$(windows_path "$work/cli.err")" "$cli" \
      --port "COM$com" --model TN5 --image "$(windows_path "$work/image.bin")" --yes \
      --history-file "$(windows_path "$work/history.jsonl")" "${json[@]}" >event.out 2>event.err &
    event_pid=$!
    # Into the transfer: the program has reported 10 % or more of it (a status event on stdout
    # with --json, a progress line on stderr without).
    into=false
    for _ in $(seq 1 1200); do
      if grep -Eq 'Programming("?,"progress":| +)[1-9][0-9][, ]' cli.out cli.err 2>/dev/null; then
        into=true
        break
      fi
      kill -0 "$event_pid" 2>/dev/null || break
      sleep 0.1
    done
    touch go
    wait "$event_pid"
    cli_status=$?
    set -e
    $into || fail "the program never reported 10 % of the transfer (exit status $cli_status)"
    [ "$cli_status" -ne 90 ] || fail "console_event: $(cat event.err)"
    tr -d '\r' <cli.out >cli.lines
    last_line=$(tail -n 1 cli.lines)
    if [ "$case" = ctrl-break ]; then
      [ "$cli_status" -eq 149 ] || fail "exit status $cli_status, expected 149"
      case $last_line in
        '{"event":"result","result":"interrupted","exitStatus":149,"message":"Update '\
'INTERRUPTED by Ctrl-Break while Programming ('*'"signal":"Ctrl-Break"}') ;;
        *) fail "last line '$last_line'" ;;
      esac
      by=Ctrl-Break
    else
      case $last_line in
        'Update INTERRUPTED by the console closing while Programming ('*) ;;
        *) fail "last line '$last_line'" ;;
      esac
      by="the console closing"
    fi
    [ "$(wc -l <history.jsonl)" -eq 1 ] || fail "not one record: $(cat history.jsonl)"
    grep -q "\"interrupted\":\"$by\",\"phase\":\"Programming\"" history.jsonl ||
      fail "record: $(cat history.jsonl)"
    ;;
  station)
    run_cli --station
    [ "$cli_status" -eq 2 ] || fail "exit status $cli_status, expected 2"
    grep -q -- '--station runs on Linux only for now' cli.err || fail "no refusal: $(cat cli.err)"
    [ ! -e history.jsonl ] || fail "a record of a station that never began: $(cat history.jsonl)"
    ;;
  help)
    run_cli --help
    [ "$cli_status" -eq 0 ] || fail "exit status $cli_status"
    grep -q -- '--port COM3' cli.lines || fail "no example with a COM port"
    grep -q '%LOCALAPPDATA%' cli.lines || fail "no %LOCALAPPDATA%"
    grep -q 'Ctrl-C' cli.lines || fail "no word of Ctrl-C"
    ! grep -q -e '/dev/' -e 'SIGHUP' -e 'XDG_STATE_HOME' cli.lines || fail "Linux words in the help"
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
echo "PASS ($case)"
