#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs one full update of the embedded
# image into the simulated PLC, then shows what the simulated PLC says it received.
#
# On a desktop (a display), the update runs through the desktop program's window, with the
# simulated PLC presented as this build's USB device by umockdev; the window presses "Start
# Burn" and every OK by itself. Without a display, or in a build without that window (or without
# umockdev-wrapper), the same update runs through the command line, and the job says which case
# it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
# Only what the job runs: the simulated PLC, the command line, and on a desktop the window's
# demo (when this build has the Qt window).
display=${DISPLAY:-${WAYLAND_DISPLAY:-}}
targets="norvane-plcsim norvane-fwupdate-cli"
if [ -n "$display" ]; then
  targets+=" norvane-fwupdate-demo"
  echo "==> Building the simulated PLC, the command line and the desktop demo in build/"
else
  echo "==> Building the simulated PLC and the command line in build/"
fi
NORVANE_TARGETS=$targets bash scripts/build.sh build

demo=build/demo/norvane-fwupdate-demo
if [ -z "$display" ]; then
  echo "==> No display here: running the same update through the command-line front end"
elif [ ! -x "$demo" ]; then
  # The demo is built only with the Qt window (NORVANE_BUILD_QT, Qt 6 found) and the umockdev
  # test support.
  echo "==> A display is here ($display), but this build has no desktop demo ($demo: the Qt" \
       "window or the umockdev test support was not built): running the same update through" \
       "the command-line front end"
elif ! command -v umockdev-wrapper >/dev/null; then
  echo "==> A display is here ($display), but umockdev-wrapper is not installed, so the window" \
       "cannot reach the simulated PLC as its USB device: running the same update through the" \
       "command-line front end"
else
  echo "==> Updating the simulated PLC through the desktop window (display $display)"
  # Status 2: the window cannot run this build's update (a model reached over a COM port, or
  # no umockdev); it says why, and the command line below runs the update instead.
  demo_status=0
  umockdev-wrapper "$demo" --auto || demo_status=$?
  case $demo_status in
    0) echo "==> Passed: the window updated the simulated PLC, which received the image byte" \
            "for byte (its line above gives the length)"
       exit 0 ;;
    2) ;;
    *) echo "==> FAILED (the window's demo: exit $demo_status)" >&2
       exit "$demo_status" ;;
  esac
  echo "==> Running the same update through the command-line front end instead"
fi

cli=build/cli/norvane-fwupdate-cli
plcsim=build/sim/norvane-plcsim
model=$("$cli" --version | sed -n 's/^default model: //p')

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The simulated PLC starts in its firmware, expects this build's embedded image and compares
# what it receives byte for byte; --once ends it after one completed update.
"$plcsim" --model "$model" --once >"$work/plcsim.out" 2>"$work/plcsim.err" &
sim_pid=$!
# Its first line on stdout is the pseudo-terminal it serves.
for _ in $(seq 100); do
  [ -s "$work/plcsim.out" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
port=$(head -n 1 "$work/plcsim.out")
if [ -z "$port" ]; then
  echo "The simulated PLC did not start:" >&2
  cat "$work/plcsim.err" >&2
  exit 1
fi

echo "==> Updating the simulated $model on $port with the embedded image"
status=0
# The update goes into a history of its own: a simulated PLC is no entry for the user's record.
"$cli" --port "$port" --yes --history-file "$work/history.jsonl" || status=$?

# The simulated PLC ends by itself once the update is complete; give it a few seconds.
for _ in $(seq 50); do
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
sim_status=0
if kill -0 "$sim_pid" 2>/dev/null; then
  kill "$sim_pid" 2>/dev/null || true
  sim_status=1
fi
wait "$sim_pid" || sim_status=$?
sim_pid=

if [ "$status" -ne 0 ] || [ "$sim_status" -ne 0 ]; then
  echo "The update did not complete (command line: exit $status, simulated PLC: exit" \
       "$sim_status). The simulated PLC reported:" >&2
  cat "$work/plcsim.out" "$work/plcsim.err" >&2
  echo "==> FAILED" >&2
  exit 1
fi
# "norvane-plcsim: received the image byte for byte: N bytes in M blocks"
received=$(sed -n 's/^norvane-plcsim: received the image byte for byte: //p' "$work/plcsim.out")
if [ -z "$received" ]; then
  echo "The simulated PLC did not confirm the image:" >&2
  cat "$work/plcsim.out" "$work/plcsim.err" >&2
  echo "==> FAILED" >&2
  exit 1
fi
bytes=${received%% bytes*}
# "norvane-plcsim: BT600 in application mode on ..., expecting a N-byte image ..."
image_bytes=$(sed -n 's/.*expecting a \([0-9]*\)-byte image.*/\1/p' "$work/plcsim.err")
echo "==> Passed: the simulated $model received the image byte for byte ($received)"
if [ -n "$image_bytes" ] && [ "$bytes" != "$image_bytes" ]; then
  echo "    of the image's $image_bytes: a $model's loader erases whole 4 KiB sectors and never" \
       "receives the last $((image_bytes - bytes)) bytes"
fi
