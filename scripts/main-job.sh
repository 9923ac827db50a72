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
bash scripts/build.sh build

demo=build/app/qt/demo/norvane-fwupdate-demo
display=${DISPLAY:-${WAYLAND_DISPLAY:-}}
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
  [ "$demo_status" -eq 2 ] || exit "$demo_status"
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
"$cli" --port "$port" --yes || status=$?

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

echo "==> What the simulated PLC received"
sed -n '2,$p' "$work/plcsim.out"
if [ "$status" -ne 0 ] || [ "$sim_status" -ne 0 ]; then
  echo "The update did not complete (command line: exit $status, simulated PLC: exit" \
       "$sim_status). The simulated PLC reported:" >&2
  cat "$work/plcsim.err" >&2
  exit 1
fi
grep -q "received the image byte for byte" "$work/plcsim.out"
