#!/usr/bin/env bash
# Configures and builds one build tree. usage: build.sh DIR [cmake options...]
# NORVANE_JOBS sets the number of parallel build jobs (default: every core).
# NORVANE_TARGETS, a list of target names, builds only those of them that the tree has (default:
# everything). The compiler launcher is ccache when it is installed (scripts/ccache-launcher.sh;
# NORVANE_CCACHE=0: none).
# The configure step's report goes to DIR/configure.log, and to the terminal only when it fails;
# CMake's warnings always show.
set -euo pipefail
if [ $# -lt 1 ] || [ -z "$1" ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  echo "usage: $(basename "$0") DIR [cmake options...]   (configures and builds DIR)" >&2
  [ $# -ge 1 ] && [ -n "$1" ] && exit 0
  exit 2
fi
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${NORVANE_JOBS:-$(nproc)}
source "$root/scripts/ccache-launcher.sh"
mkdir -p "$dir"
if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_WERROR=ON \
       ${ccache_options[@]+"${ccache_options[@]}"} "$@" >"$dir/configure.log"; then
  cat "$dir/configure.log" >&2
  echo "build.sh: configuring $dir failed (its report: $dir/configure.log)" >&2
  exit 1
fi
targets=()
for target in ${NORVANE_TARGETS:-}; do
  if ninja -C "$dir" -t query "$target" >/dev/null 2>&1; then targets+=(--target "$target"); fi
done
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
