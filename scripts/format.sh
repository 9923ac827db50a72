#!/usr/bin/env bash
# Formats the tree's C++ files (every .cpp and .h, build trees and hidden folders left out) as
# its .clang-format says, with clang-format 14 (Debian 12's; another version lays some lines out
# otherwise):
#
#   format.sh            formats them in place
#   format.sh --check    changes nothing: clang-format --dry-run -Werror over them; names each
#                        file that formatting would change and exits 1 when there is one
set -euo pipefail
usage() { echo "usage: $(basename "$0") [--check]   (formats the tree's C++ files; --check checks)"; }
check=false
case $# in
  0) ;;
  1)
    case $1 in
      --check) check=true ;;
      -h|--help) usage; exit 0 ;;
      *) usage >&2; exit 2 ;;
    esac ;;
  *) usage >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

format=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" --version | grep -q ' version 14\.'
  then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "format.sh: clang-format 14 is not installed (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi

files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(
  find . -mindepth 1 \( -path './build*' -o -path ./out -o -name '.*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "format.sh: no C++ files under $root" >&2
  exit 1
fi

jobs=${NORVANE_JOBS:-$(nproc)}
if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$jobs" "$format" -i --style=file
  exit 0
fi

report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 20 -P "$jobs" "$format" --dry-run -Werror --style=file 2>"$report" || status=$?
if [ "$status" -eq 0 ]; then
  echo "format.sh: the ${#files[@]} C++ files are formatted as .clang-format says"
  exit 0
fi
# Each place clang-format would change is one "file:line:column: error: ..." line.
unformatted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' "$report" | cut -d: -f1 | sort | uniq -c)
if [ -z "$unformatted" ]; then
  cat "$report" >&2
  echo "format.sh: clang-format failed (exit status $status)" >&2
  exit 1
fi
echo "$unformatted" | awk '{ printf "%s: %d place%s to format\n", $2, $1, $1 == 1 ? "" : "s" }' >&2
echo "format.sh: $(echo "$unformatted" | wc -l) of the ${#files[@]} C++ files are not formatted" \
  "as .clang-format says; bash scripts/format.sh formats them" >&2
exit 1
