#!/usr/bin/env bash
# Configures and builds one build tree. usage: build.sh DIR [cmake options...]
# NORVANE_JOBS sets the number of parallel build jobs (default: every core).
set -euo pipefail
if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $(basename "$0") DIR [cmake options...]  (configures and builds the tree DIR)" >&2
  exit 2
fi
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${NORVANE_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_WERROR=ON "$@" >/dev/null
cmake --build "$dir" --parallel "$jobs"
