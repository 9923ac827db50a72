#!/usr/bin/env bash
# Records a trace for this folder: the simulated PLC with the given options, the command line
# against it with --trace. The trace is written to TRACE; the command line's arguments are the
# ones its line in CMakeLists.txt then gives (--image-of N as in replay_test.sh).
#
#   record_trace.sh BUILD_DIR TRACE [PLCSIM OPTIONS...] -- [CLI ARGUMENTS...]
#
# for example
#   record_trace.sh build tests/replays/state1-run-mode.trace --model TN5 --run-mode -- --model TN5
set -euo pipefail
build=$1
trace=$(realpath -m "$2")
shift 2
sim_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim_args+=("$1"); shift; done
[ $# -gt 0 ] && shift
work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cli_args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--image-of" ]; then
    python3 -c "import sys; n=int(sys.argv[1]); open(sys.argv[2],'wb').write(bytes((i*7+i//256)%256 for i in range(n)))" "$2" "$work/image.bin"
    cli_args+=(--image "$work/image.bin")
    shift 2
  else
    cli_args+=("$1")
    shift
  fi
done
"$build/sim/norvane-plcsim" --quiet "${sim_args[@]}" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/sim.out")
set +e
XDG_STATE_HOME=$work XDG_CONFIG_HOME=$work XDG_CACHE_HOME=$work \
  timeout 300 "$build/cli/norvane-fwupdate-cli" --port "$port" --yes --trace "$trace" \
  "${cli_args[@]}" >"$work/cli.out" 2>&1
status=$?
set -e
tail -n 1 "$work/cli.out"
echo "exit status $status; $(wc -c <"$trace") bytes in $trace"
