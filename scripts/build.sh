#!/usr/bin/env bash
# Configures and builds one build tree. usage: build.sh DIR [cmake options...]
set -euo pipefail
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_WERROR=ON "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
