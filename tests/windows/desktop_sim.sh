# Sourced by the desktop program's update tests (desktop_update.sh, desktop_close_update.sh),
# in their work folder, with wine, plcsim, driver, model, image and com set: the failure report,
# and the simulated PLC on COM<com> of the Wine prefix.

fail() {
  echo "FAIL: $*" >&2
  echo "--- the test program:" >&2; tail -n 40 driver.out >&2 || true
  echo "--- stderr of the simulated PLC:" >&2; tail -n 20 sim.err >&2 || true
  exit 1
}

# Starts norvane-plcsim as the build's model expecting the image, with the options given, on
# the pseudo-terminal $link that the prefix maps to COM<com>; stops it when the test ends.
start_sim() {
  link=$WINEPREFIX/dosdevices/com$com
  rm -f "$link"
  "$plcsim" --model "$model" --link "$link" --expect-image "$image" "$@" >sim.out 2>sim.err &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -L "$link" ] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "norvane-plcsim ended at once"
    sleep 0.1
  done
  [ -L "$link" ] || fail "norvane-plcsim made no $link"
  # A pseudo-terminal starts with the terminal's output processing (LF to CR LF). A USB model
  # never sets its line, and Wine changes the terminal only through SetCommState: make it a plain
  # line, as a USB device or a COM port is.
  stty -F "$(readlink "$link")" raw -echo
}
