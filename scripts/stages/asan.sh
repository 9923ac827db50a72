#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own
# tree (build-asan). Any report fails the test that caused it: a program stops at its first
# finding (-fno-sanitize-recover=all), and a leak fails it at exit.
# NORVANE_JOBS sets the number of parallel build and test jobs (default: every core); further
# arguments go to ctest (e.g. -R BadInput).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${NORVANE_ASAN_DIR:-$root/build-asan}
jobs=${NORVANE_JOBS:-$(nproc)}

bash "$root/scripts/build.sh" "$dir" -DNORVANE_SANITIZE=address

# Every instrumented program reads the leak suppression file at exit, the ones the tests run as
# an unprivileged user too (tests/faults). A checkout in a private directory (mode 0700: /root,
# any mktemp -d) is out of that user's reach, so the file is read from a directory open to all.
supp=$(mktemp -d)
trap 'rm -rf "$supp"' EXIT
chmod 755 "$supp"
install -m 644 "$root/scripts/stages/lsan.supp" "$supp/lsan.supp"

# verify_asan_link_order=0: umockdev-wrapper preloads its own library ahead of the runtime,
# which is harmless here but would otherwise stop every USB test at start.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:verify_asan_link_order=0:abort_on_error=0:exitcode=23"
# The suppression file names only libraries outside this repository (see its comments).
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=24"
ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900 "$@"
