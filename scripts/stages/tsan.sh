#!/usr/bin/env bash
# The whole test suite built with ThreadSanitizer, in its own tree (build-tsan). The worker and
# the GUI thread share state; any race report fails the test that caused it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${NORVANE_TSAN_DIR:-$root/build-tsan}

bash "$root/scripts/build.sh" "$dir" -DNORVANE_SANITIZE=thread

# The suppression file names hand-overs inside code that is not built with the tool (umockdev
# and GLib under the USB tests, Qt's event queue under the window's relay); see its comments.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66:suppressions=$root/scripts/stages/tsan.supp"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 900
