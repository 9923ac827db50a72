#!/usr/bin/env bash
# One trace replayed: norvane-plcsim --replay answers on a pseudo-terminal as the PLC in the
# trace did, and the command line updates it. The test passes when the host followed the trace
# to its end (the replay's status 0) and the command line ended with the trace's final message.
#
#   replay_test.sh PLCSIM CLI TRACE WORK_DIR TIME_SCALE DEPARTURE [CLI ARGUMENTS...]
#
# DEPARTURE "-": the host must follow the trace. Otherwise the host must depart from it (a
# regression caught): the replay ends with status 1 saying where, in words that hold DEPARTURE.
#
# An argument "--image-of N" stands for "--image FILE" with FILE a generated image of N bytes
# (byte i is (7i + i/256) mod 256), so that the traces need no image beside them; a field
# trace names its image with --image. The final message is the trace's "final message:" line,
# or the one line of TRACE.final beside it when the trace has none (a trace cut short).
set -euo pipefail
plcsim=$1
cli=$2
trace=$3
work=$4
scale=$5
departure=$6
shift 6

rm -rf "$work"
mkdir -p "$work/state"
cd "$work"

fail() {
  echo "FAIL ($(basename "$trace")): $*" >&2
  echo "--- the command line's output:" >&2; tail -n 20 cli.out >&2 || true
  echo "--- the replay's output:" >&2; cat sim.out sim.err >&2 || true
  exit 1
}

args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--image-of" ]; then
    python3 -c "import sys; n=int(sys.argv[1]); open('image.bin','wb').write(bytes((i*7+i//256)%256 for i in range(n)))" "$2"
    args+=(--image "$work/image.bin")
    shift 2
  else
    args+=("$1")
    shift
  fi
done

if [ -f "$trace.final" ]; then
  final=$(head -n 1 "$trace.final")
else
  final=$(tr -d '\r' <"$trace" | sed -n 's/^ *[0-9]* final message: //p' | tail -n 1)
fi
[ -n "$final" ] || fail "the trace has no final message and no $trace.final beside it"

# The trace names the image by its SHA-256 (format 2): another image is said before the replay.
want=$(tr -d '\r' <"$trace" | sed -n 's/^ *[0-9]* update of .* with the image of SHA-256 //p' | head -n 1)
image=
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  [ "${args[$i]}" = "--image" ] && image=${args[$((i + 1))]}
done
if [ -n "$want" ] && [ -n "$image" ] && [ "$departure" = "-" ]; then
  have=$(sha256sum "$image" | cut -d' ' -f1)
  [ "$have" = "$want" ] || fail "the image $image (SHA-256 $have) is not the trace's (SHA-256 $want)"
fi

sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap stop_sim EXIT

# The files are there before the replay starts: the loop below may read them before the
# background shell has opened them.
: >sim.out
: >sim.err
"$plcsim" --replay "$trace" --time-scale "$scale" >sim.out 2>sim.err &
sim_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(head -n 1 sim.out)
  [ -n "$port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || fail "the replay ended at once"
  sleep 0.1
done
[ -n "$port" ] || fail "the replay printed no terminal"

set +e
XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/state XDG_CACHE_HOME=$work/state \
  timeout 300 "$cli" --port "$port" --yes "${args[@]}" >cli.out 2>&1
set -e

# The replay ends by itself at the end of the trace or at the host's first departure.
for _ in $(seq 1 300); do
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$sim_pid" 2>/dev/null && fail "the replay did not end after the command line"
set +e
wait "$sim_pid"
sim_status=$?
set -e
sim_pid=
if [ "$departure" != "-" ]; then
  [ "$sim_status" -eq 1 ] || fail "the host followed the trace (status $sim_status); it should depart"
  grep -qF -- "$departure" sim.err || fail "the replay did not say: $departure"
  echo "$(basename "$trace"): $(tail -n 1 sim.err)"
  exit 0
fi
[ "$sim_status" -eq 0 ] || fail "the host departed from the trace (status $sim_status)"
tr -d '\r' <cli.out | grep -qxF -- "$final" || \
  tr -d '\r' <cli.out | grep -qF -- ": $final" || \
  fail "the command line did not end with the trace's final message: $final"
# A trace without its last line (the program killed) is said to be cut short.
if ! tr -d '\r' <"$trace" | grep -q '^ *[0-9]* trace ends$'; then
  grep -q "is cut short after line" sim.out || fail "the replay did not say the trace is cut short"
fi
echo "$(basename "$trace"): $(tail -n 1 sim.out)"
