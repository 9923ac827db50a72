#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, stage by stage:
#
#   test-all.sh                  every stage, in the order of the list below
#   test-all.sh --only STAGE     that stage only (repeatable)
#   test-all.sh --list           the stages, with what each needs
#
# At the end: a table of the stages that were due, each with its wall time and result (also
# when a stage failed or the run was interrupted), and the line "N passed, N failed". The exit
# status is 0 only when no stage failed. A failed stage does not stop the later ones.
#
# The deb stage installs and purges packages: it runs as root, or through sudo when sudo asks no
# password; otherwise it is skipped (neither passed nor failed). The windows stage mostly waits
# for Wine: in a run of every stage its tests go on in the background while the sanitizer and
# fuzzing stages compute, with NORVANE_OVERLAP=1 (off by default: under load on 2 cores a
# Wine test's bounded wait ran out). NORVANE_JOBS sets every stage's number of
# parallel build jobs, NORVANE_TEST_JOBS the number of tests run at once (default: twice
# NORVANE_JOBS).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# NAME|what it needs|what it runs
stages=(
  "native||the native build and its whole CTest suite"
  "asan||the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  "tsan||the suite under ThreadSanitizer"
  "fuzz|clang|five libFuzzer harnesses, 50 s each, all at once"
  "deb|root|the Debian packages: build, lintian, install, checks, purge"
  "windows|Wine|both Windows builds and their tests under Wine"
  "windows-installer|Wine|the Windows installer and zip, installed and removed under Wine"
)
names=()
for s in "${stages[@]}"; do names+=("${s%%|*}"); done

usage() {
  echo "usage: $(basename "$0") [--list] [--only STAGE]..."
  echo "stages: ${names[*]}"
}
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --list)
      for s in "${stages[@]}"; do
        IFS='|' read -r name needs what <<<"$s"
        printf '%-18s %-6s %s\n' "$name" "${needs:--}" "$what"
      done
      exit 0 ;;
    --only)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      [[ " ${names[*]} " == *" $2 "* ]] || { echo "no stage '$2'" >&2; usage >&2; exit 2; }
      only+=("$2")
      shift ;;
    --only=*)
      set -- --only "${1#--only=}" "${@:2}"
      continue ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
due=()
for name in "${names[@]}"; do
  if [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $name "* ]]; then due+=("$name"); fi
done

bash scripts/install-deps.sh

jobs=${NORVANE_JOBS:-$(nproc)}
export NORVANE_JOBS=$jobs
# Most tests wait on their lines (paced simulated PLCs, time-outs) rather than compute: the suites
# run twice as many tests at once as there are build jobs (2 cores: the native suite in 2:17
# against 4:29).
test_jobs=${NORVANE_TEST_JOBS:-$((2 * jobs))}
export NORVANE_TEST_JOBS=$test_jobs

# ---- The stages ------------------------------------------------------------------------------
# (Each stage is one command or an && chain: set -e does not hold in a function whose status is
# tested.)
stage_native() {
  bash scripts/build.sh build &&
    ctest --test-dir build --output-on-failure --parallel "$test_jobs" --timeout 600
}
stage_asan() { bash scripts/stages/sanitize.sh address; }
stage_tsan() { bash scripts/stages/sanitize.sh thread; }
stage_fuzz() { bash scripts/stages/fuzz.sh; }
stage_deb() {
  if [ "$(id -u)" -eq 0 ]; then
    bash scripts/stages/deb.sh
  else
    sudo -n env NORVANE_JOBS="$jobs" bash scripts/stages/deb.sh
  fi
}
stage_windows() { bash scripts/stages/windows.sh; }
# The same in two halves, for the overlap: the cross builds, then the tests under Wine.
windows_build() { bash scripts/stages/windows.sh --build-only; }
windows_tests() { bash scripts/stages/windows.sh --tests-only; }
# The installer is built in the i686 test tree, with that tree's settings: one build of the
# shipped programs for both Windows stages.
stage_windows-installer() {
  NORVANE_WINDOWS_PACKAGE_DIR=$root/build-windows-i686 bash scripts/stages/windows-installer.sh \
    -DNORVANE_BUILD_TESTS=ON -DNORVANE_HOST_PLCSIM="$root/build/sim/norvane-plcsim"
}

# Whether the deb stage can run: as root, or through sudo without a password.
can_be_root() { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }

declare -A result seconds
current_stage=
current_begin=
started_at=$(date +%s)
logs=$(mktemp -d)
background_pid=
background_stage=

print_table() {
  local name passed=0 failed=0 skipped=0 not_run=0
  echo
  printf '%-18s %9s  %s\n' "stage" "wall time" "result"
  for name in "${due[@]}"; do
    local r=${result[$name]:-not run} t=${seconds[$name]:-}
    [ -n "$t" ] && t=$(printf '%d:%02d' $((t / 60)) $((t % 60)))
    printf '%-18s %9s  %s\n' "$name" "${t:--}" "$r"
    case $r in
      passed) passed=$((passed + 1)) ;;
      failed*) failed=$((failed + 1)) ;;
      skipped*) skipped=$((skipped + 1)) ;;
      interrupted) failed=$((failed + 1)) ;;
      *) not_run=$((not_run + 1)) ;;
    esac
  done
  local total=$(( $(date +%s) - started_at ))
  printf '%-18s %9s\n' "all" "$(printf '%d:%02d' $((total / 60)) $((total % 60)))"
  [ "$skipped" -eq 0 ] || echo "$skipped skipped"
  [ "$not_run" -eq 0 ] || echo "$not_run not run (the run was interrupted)"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$not_run" -eq 0 ]
}

on_exit() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$background_pid" ]; then
    kill -- "-$background_pid" 2>/dev/null || kill "$background_pid" 2>/dev/null || true
    wait "$background_pid" 2>/dev/null || true
    [ -s "$logs/$background_stage.log" ] && cat "$logs/$background_stage.log"
    result[$background_stage]=interrupted
  fi
  rm -rf "$logs"
  if [ -n "$current_stage" ]; then
    result[$current_stage]=interrupted
    seconds[$current_stage]=$(( $(date +%s) - current_begin ))
  fi
  print_table || status=1
  exit "$status"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs one stage in the foreground, its output on the terminal as it comes.
run_stage() {
  local name=$1 status=0
  echo "==> $name"
  current_stage=$name
  current_begin=$(date +%s)
  "stage_$name" || status=$?
  current_stage=
  seconds[$name]=$(( $(date +%s) - current_begin ))
  if [ "$status" -eq 0 ]; then result[$name]=passed; else result[$name]="failed (exit $status)"; fi
}

# The windows stage with its tests in the background: its cross builds in the foreground (they
# compute, and would only slow the sanitizer stages' timed tests), then its tests under Wine in
# the background, with their output kept for when they end and their wall time written beside
# it. A failed build leaves the tests out.
start_windows_overlapped() {
  local name=windows status=0
  echo "==> $name: the cross builds now, the tests under Wine in the background"
  current_stage=$name
  current_begin=$(date +%s)
  windows_build || status=$?
  current_stage=
  build_seconds=$(( $(date +%s) - current_begin ))
  if [ "$status" -ne 0 ]; then
    seconds[$name]=$build_seconds
    result[$name]="failed (exit $status)"
    return
  fi
  echo "==> $name: the tests under Wine go on in the background; their output comes when they end"
  background_stage=$name
  set -m
  ( begin=$(date +%s); status=0
    windows_tests >"$logs/$name.log" 2>&1 </dev/null || status=$?
    echo "$(( $(date +%s) - begin )) $status" >"$logs/$name.done" ) &
  background_pid=$!
  set +m
}
build_seconds=0
finish_background() {
  [ -n "$background_pid" ] || return 0
  local name=$background_stage t status
  wait "$background_pid" || true
  background_pid=
  echo "==> $name (ran in the background)"
  cat "$logs/$name.log"
  read -r t status <"$logs/$name.done"
  seconds[$name]=$((build_seconds + t))
  if [ "$status" -eq 0 ]; then result[$name]=passed; else result[$name]="failed (exit $status)"; fi
}

is_due() { [[ " ${due[*]} " == *" $1 "* ]]; }

# In the list's order, but with the Wine tests in the background while the sanitizers and the
# fuzzers compute, when they are due together and NORVANE_OVERLAP=1 (by default: one stage after
# the other). The
# native stage comes first either way (the Windows stages take its simulated PLC), and the
# installer stage after the windows stage has ended (they share the i686 tree).
overlap=false
if [ "${NORVANE_OVERLAP:-0}" = 1 ] && is_due windows &&
   { is_due asan || is_due tsan || is_due fuzz; }; then
  overlap=true
fi
windows_started=false
for name in "${due[@]}"; do
  case $name in
    native)
      run_stage native ;;
    asan|tsan|fuzz)
      if $overlap && ! $windows_started; then
        start_windows_overlapped
        windows_started=true
      fi
      run_stage "$name" ;;
    windows)
      if ! $windows_started; then run_stage windows; windows_started=true; fi ;;
    deb)
      if can_be_root; then
        run_stage deb
      else
        echo "==> deb: skipped: it installs and purges packages, which needs root (or sudo" \
             "without a password)"
        result[deb]="skipped (needs root)"
      fi ;;
    windows-installer)
      finish_background
      run_stage windows-installer ;;
  esac
done
finish_background
