#!/usr/bin/env bash
# The whole test suite built with ThreadSanitizer, in its own tree (build-tsan). The worker and
# the GUI thread share state; any race report fails the test that caused it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${NORVANE_TSAN_DIR:-$root/build-tsan}

bash "$root/scripts/build.sh" "$dir" -DNORVANE_SANITIZE=thread

# No suppressions: the Qt tests run clean too, so every report is ours to fix.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 900
