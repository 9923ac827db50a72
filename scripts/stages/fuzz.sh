#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# their own tree (build-fuzz) and runs each one for a short while, all at once, starting from the
# seed corpus in fuzz/corpus/<harness>. Any crash, sanitizer report, broken harness check or
# input slower than the per-input limit fails the stage; the input that shows it is kept in
# build-fuzz/artifacts. docs/reliability.md has the command for long runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${NORVANE_FUZZ_DIR:-$root/build-fuzz}
seconds=${NORVANE_FUZZ_SECONDS:-50}
source "$root/scripts/ccache-launcher.sh"

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ccache_options[@]+"${ccache_options[@]}"} \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DNORVANE_SANITIZE=address -DNORVANE_WERROR=ON -DNORVANE_BUILD_FUZZERS=ON \
  -DNORVANE_BUILD_TESTS=OFF -DNORVANE_BUILD_QT=OFF >/dev/null
cmake --build "$dir" --target fuzzers --parallel "${NORVANE_JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$dir/artifacts" "$dir/logs"
names=()
pids=()
for seeds in "$root"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  [ -x "$dir/fuzz/$name" ] || { echo "fuzz: no harness for corpus $name" >&2; exit 1; }
  # New inputs go to the tree's own corpus; the committed seeds are only read.
  mkdir -p "$dir/corpus/$name"
  "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
    "$dir/corpus/$name" "$seeds" >"$dir/logs/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    log="$dir/logs/${names[$i]}.log"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: ${names[$i]}: ${runs} inputs, ${cov} edges covered, no finding"
  else
    echo "fuzz: ${names[$i]} FAILED; the last lines of $dir/logs/${names[$i]}.log:" >&2
    tail -40 "$dir/logs/${names[$i]}.log" >&2
    failed=1
  fi
done
exit "$failed"
