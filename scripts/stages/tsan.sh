#!/usr/bin/env bash
# The whole test suite built with ThreadSanitizer, in its own tree (build-tsan). The worker and
# the GUI thread share state; any race report fails the test that caused it.
# NORVANE_JOBS sets the number of parallel build and test jobs (default: every core); further
# arguments go to ctest (e.g. -R BadInput).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${NORVANE_TSAN_DIR:-$root/build-tsan}
jobs=${NORVANE_JOBS:-$(nproc)}

bash "$root/scripts/build.sh" "$dir" -DNORVANE_SANITIZE=thread

# Every instrumented program reads the suppression file at start, the ones the tests run as an
# unprivileged user too (tests/faults). A checkout in a private directory (mode 0700: /root, any
# mktemp -d) is out of that user's reach, so the file is read from a directory open to all.
supp=$(mktemp -d)
trap 'rm -rf "$supp"' EXIT
chmod 755 "$supp"
install -m 644 "$root/scripts/stages/tsan.supp" "$supp/tsan.supp"

# The suppression file names hand-overs inside code that is not built with the tool (umockdev
# and GLib under the USB tests, Qt's event queue under the window's relay); see its comments.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66:suppressions=$supp/tsan.supp"
ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900 "$@"
