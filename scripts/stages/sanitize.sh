#!/usr/bin/env bash
# The whole test suite built with a sanitizer, in a tree of its own:
#
#   sanitize.sh address [ctest arguments...]   AddressSanitizer with UndefinedBehaviorSanitizer,
#                                              in build-asan (NORVANE_ASAN_DIR)
#   sanitize.sh thread [ctest arguments...]    ThreadSanitizer, in build-tsan (NORVANE_TSAN_DIR)
#
# Any report fails the test that caused it: a program stops at its first finding (address:
# -fno-sanitize-recover=all, and a leak fails it at exit; thread: halt_on_error). NORVANE_JOBS
# sets the number of parallel build jobs (default: every core), NORVANE_TEST_JOBS the tests run
# at once (default: twice that); further arguments go to ctest (e.g. -R BadInput).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: $(basename "$0") address|thread [ctest arguments...]"
case ${1:-} in
  address) dir=${NORVANE_ASAN_DIR:-$root/build-asan} ;;
  thread) dir=${NORVANE_TSAN_DIR:-$root/build-tsan} ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
sanitizer=$1
shift
jobs=${NORVANE_JOBS:-$(nproc)}
# Tests at once: most wait on their lines rather than compute (scripts/test-all.sh).
test_jobs=${NORVANE_TEST_JOBS:-$((2 * jobs))}

# Only what the suite runs is built (no desktop demo, no benchmark but the smoke-tested one), with
# line tables for the reports' stacks in place of full debug information.
bash "$root/scripts/build.sh" "$dir" -DNORVANE_SANITIZE="$sanitizer" -DNORVANE_ONLY_TESTED=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

# Every instrumented program reads its suppression file, the ones the tests run as an
# unprivileged user too (tests/faults). A checkout in a private directory (mode 0700: /root, any
# mktemp -d) is out of that user's reach, so the file is read from a directory open to all.
supp=$(mktemp -d)
trap 'rm -rf "$supp"' EXIT
chmod 755 "$supp"

if [ "$sanitizer" = address ]; then
  install -m 644 "$root/scripts/stages/lsan.supp" "$supp/lsan.supp"
  # verify_asan_link_order=0: umockdev-wrapper preloads its own library ahead of the runtime,
  # which is harmless here but would otherwise stop every USB test at start.
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:verify_asan_link_order=0:abort_on_error=0:exitcode=23"
  # The suppression file names only libraries outside this repository (see its comments).
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=24"
else
  install -m 644 "$root/scripts/stages/tsan.supp" "$supp/tsan.supp"
  # The suppression file names hand-overs inside code that is not built with the tool (umockdev
  # and GLib under the USB tests, Qt's event queue under the window's relay); see its comments.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66:suppressions=$supp/tsan.supp"
fi
ctest --test-dir "$dir" --output-on-failure --parallel "$test_jobs" --timeout 900 "$@"
