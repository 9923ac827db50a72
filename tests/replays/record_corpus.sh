#!/usr/bin/env bash
# Records the traces of this folder again against the simulated PLC of BUILD_DIR: each with the
# simulated PLC's options that give its final message. The Windows copy and the trace cut short
# are made from success-tn5.trace. Run from the tree's root:
#
#   tests/replays/record_corpus.sh build
set -euo pipefail
build=$1
here=$(dirname "$0")
rec() {
  local name=$1; shift
  "$here/record_trace.sh" "$build" "$here/$name.trace" "$@" | sed "s|^|$name: |"
}
S=(--model TN5 --image-length 1000)
C=(--model TN5 --image-of 1000)
rec state1-wrong-type "${S[@]}" --fault handshake:exception=2/1@1+0 -- "${C[@]}" &
rec state1-run-mode "${S[@]}" --run-mode -- "${C[@]}" &
rec state1-unknown-error-code "${S[@]}" --fault handshake:exception=3/1@1+0 -- "${C[@]}" &
rec state1-no-response "${S[@]}" --silent -- "${C[@]}" &
rec state2-wrong-type "${S[@]}" --fault app-id:exception=2/2@1+0 -- "${C[@]}" &
rec state2-unknown-error-code "${S[@]}" --fault app-id:exception=1/1@1+0 -- "${C[@]}" &
rec state2-no-response "${S[@]}" --fault app-id:drop@1+0 -- "${C[@]}" &
rec state3-wrong-type "${S[@]}" --fault app-erase:exception=2/3@1+0 -- "${C[@]}" &
wait
rec state3-unknown-error-code "${S[@]}" --fault app-erase:exception=1/1@1+0 -- "${C[@]}" &
rec state3-no-response "${S[@]}" --fault app-erase:drop@1+0 -- "${C[@]}" &
rec mr5-r-v4-cannot-downgrade --model MR5-R-V2 --image-length 1000 --d1001 0x0040 -- \
    --model MR5-R-V2 --image-of 1000 &
rec size-exceeds-4k --model 40KW5-AIO --image-length 12289 -- --model 40KW5-AIO --image-of 12289 &
rec loader-id-refused "${S[@]}" --mode loader --loader-id 0x000F -- "${C[@]}" &
rec loader-erase-unacknowledged "${S[@]}" --mode loader --fault loader-erase:drop@1+0 -- "${C[@]}" &
rec loader-update-refused "${S[@]}" --mode loader --fault update:wrong-ack=15@1+0 -- "${C[@]}" &
rec flash-write-error "${S[@]}" --mode loader --flash-error 3 -- "${C[@]}" &
wait
rec transfer-stops-acknowledging "${S[@]}" --mode loader --nak 2:6 -- "${C[@]}" &
rec nak-storm "${S[@]}" --nak 1:4 --nak 3:4 --nak 5:4 -- "${C[@]}" &
rec late-block-ack "${S[@]}" --mode loader --fault block:late=5000@3 -- "${C[@]}" &
rec stray-ack-before-block "${S[@]}" --mode loader --fault block:stray=06/400@3 -- "${C[@]}" &
rec success-tn5 "${S[@]}" -- "${C[@]}" &
rec success-mr5-kw5-loader --model MR5-KW5-V2 --image-length 1000 --mode loader -- \
    --model MR5-KW5-V2 --image-of 1000 &
wait
python3 - "$here" <<'PY'
import re, sys
here = sys.argv[1]
text = open(f"{here}/success-tn5.trace").read()
# A Windows technician's copy: the port as Windows names it, CR LF line ends.
windows = re.sub(r"open COM port /dev/pts/\d+", "open COM port COM7", text)
open(f"{here}/windows-success-tn5.trace", "wb").write(windows.replace("\n", "\r\n").encode())
# Killed in the transfer: cut in the middle of the line after block 4's ACK.
lines = text.split("\n")
at = next(i for i, l in enumerate(lines) if "W 133/133 block 4 " in l)
open(f"{here}/cut-short-in-transfer.trace", "w").write(
    "\n".join(lines[:at + 2]) + "\n" + lines[at + 2][:20])
PY
