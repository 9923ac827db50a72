#!/usr/bin/env bash
# The bash completion of both programs, run as bash runs it on a Tab, against the programs:
#
#   completion_test.sh COMPLETION_DIR CLI PLCSIM
#
# CLI and PLCSIM are the programs' paths (the first word of the line, as a person types it).
set -uo pipefail
dir=$1 cli=$2 plcsim=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$dir/norvane-fwupdate-cli" || fail "cannot source $dir/norvane-fwupdate-cli"
# shellcheck source=/dev/null
source "$dir/norvane-plcsim" || fail "cannot source $dir/norvane-plcsim"
[ "$(complete -p norvane-fwupdate-cli 2>/dev/null)" = \
  "complete -o filenames -F _norvane_fwupdate_cli norvane-fwupdate-cli" ] ||
  fail "norvane-fwupdate-cli's completion is not registered"
[ "$(complete -p norvane-plcsim 2>/dev/null)" = \
  "complete -o filenames -F _norvane_plcsim norvane-plcsim" ] ||
  fail "norvane-plcsim's completion is not registered"

# The words offered for the line "$@", the last word being the one under the cursor.
offered() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {  # WHAT EXPECTED GOT
  [ "$2" = "$3" ] || fail "$1: expected [$(echo $2)], got [$(echo $3)]"
}

# Options: exactly those the help names, long and short.
for program in "$cli" "$plcsim"; do
  function=_norvane_fwupdate_cli
  [ "$program" = "$plcsim" ] && function=_norvane_plcsim
  options=$(offered "$function" "$program" -)
  named=$("$program" --help | grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u)
  expect "$(basename "$program") -<Tab>" "$named" "$options"
  for option in --help -h --version --model; do
    grep -qx -- "$option" <<<"$options" || fail "$(basename "$program") does not offer $option"
  done
done
expect "--hist<Tab>" "$(printf '%s\n' --history --history-file)" \
  "$(offered _norvane_fwupdate_cli "$cli" --hist)"

# Models: those of --list-models.
expect "norvane-fwupdate-cli --model BT<Tab>" \
  "$("$cli" --list-models | awk '$1 ~ /^BT/ { print $1 }' | sort)" \
  "$(offered _norvane_fwupdate_cli "$cli" --model BT)"
expect "norvane-plcsim --model TN<Tab>" "$("$plcsim" --list-models | grep '^TN' | sort)" \
  "$(offered _norvane_plcsim "$plcsim" --model TN)"
[ "$("$plcsim" --list-models | wc -l)" -eq 32 ] || fail "norvane-plcsim --list-models: not 32"

# Ports: those of --list-ports, and device paths.
expect "--port <Tab>" "$("$cli" --list-ports | tr -s ' \t' '\n\n' | grep -v '^$' | sort -u)" \
  "$(offered _norvane_fwupdate_cli "$cli" --port '' | sort -u)"
expect "--port /dev/nul<Tab>" /dev/null "$(offered _norvane_fwupdate_cli "$cli" --port /dev/nul)"

# Files, modes and fault requests.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/image.bin"
expect "--image <Tab>" "$scratch/image.bin" \
  "$(offered _norvane_fwupdate_cli "$cli" --image "$scratch/im")"
expect "--save-image <Tab>" "$scratch/image.bin" \
  "$(offered _norvane_plcsim "$plcsim" --save-image "$scratch/im")"
expect "--mode <Tab>" "$(printf '%s\n' app loader)" "$(offered _norvane_plcsim "$plcsim" --mode '')"
expect "--fault blo<Tab>" "block:" "$(offered _norvane_plcsim "$plcsim" --fault blo)"
expect "--fault end<Tab>" "end-of-transfer:" "$(offered _norvane_plcsim "$plcsim" --fault end)"
[ "$(offered _norvane_plcsim "$plcsim" --fault '' | wc -l)" -eq 16 ] ||
  fail "--fault <Tab> does not offer the 16 requests"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "completion: every check passed"
