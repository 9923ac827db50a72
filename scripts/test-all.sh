#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native suite, then the further
# stages (sanitizers, fuzzing, Windows under Wine) that scripts/stages/ holds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

bash scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

for stage in scripts/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "==> $(basename "$stage" .sh)"
  bash "$stage"
done
