#!/usr/bin/env bash
# Debian package stage: builds the packages from this tree (scripts/package-deb.sh, in build-deb
# or NORVANE_DEB_DIR), checks them with lintian, installs them on this machine with apt-get and
# checks the installed system:
#
#   - the programs run from /usr/bin: --version of the command line, a full update of the
#     installed simulated PLC through the installed command line, the installed window shown on
#     a virtual display (the real xcb platform) without any system font;
#   - the udev rule is in place, sorts where udev needs it and, run on the devices a plugged PLC
#     makes, grants the PLC's tty to the logged-in user and keeps ModemManager away, for the
#     vendor id of the build (tests/packaging/udev_rule_check.py);
#   - the menu entry, the icons and the AppStream metainfo are valid and agree with each other;
#   - the package depends on the package of Qt's xcb platform plugin, and the window is shown
#     from an installation made without recommends;
#   - the man pages are where man finds them, without a warning, and name every option of the
#     program's --help;
#   - the bash completion is where bash-completion loads it, and completes against the installed
#     programs;
#   - apt-get purge leaves none of the packages' files behind.
#
# It installs and removes packages, so it runs as root on a machine that may be changed (the
# test machine); whatever happens, the packages are purged again at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${NORVANE_DEB_DIR:-$root/build-deb}
packages=(norvane-fwupdate norvane-plcsim)

if [ "$(id -u)" -ne 0 ]; then
  echo "deb stage: it installs and purges the packages, so it runs as root (on a test machine)." >&2
  exit 1
fi
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
    echo "deb stage: $p is on this machine already; the stage installs its own build and purges" \
         "it afterwards. Purge it first: apt-get purge ${packages[*]}" >&2
    exit 1
  fi
done

failures=0
ok() { echo "deb: ok   $*"; }
fail() { echo "deb: FAIL $*" >&2; failures=$((failures + 1)); }

# A directory that lintian (run as nobody) and apt's download user may read.
work=$(mktemp -d)
chmod 755 "$work"
pids=()
installed_packages() {
  dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' |
    awk '$2 == "installed" { print $1 }' | sort
}
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for p in "${packages[@]}"; do
    if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
      echo "deb: purging $p" >&2
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$p" >/dev/null 2>&1 ||
        dpkg --purge "$p" >/dev/null 2>&1 || echo "deb: could not purge $p" >&2
    fi
  done
  # Packages that apt-get brought in for them (none when scripts/install-deps.sh has run).
  if [ -f "$work/brought" ]; then
    mapfile -t brought <"$work/brought"
    if [ ${#brought[@]} -gt 0 ]; then
      echo "deb: purging what the installation brought in: ${brought[*]}" >&2
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${brought[@]}" >/dev/null 2>&1 ||
        echo "deb: could not purge ${brought[*]}" >&2
    fi
  fi
  rm -rf "$work"
  # Run through sudo by a user (the test command does so): the tree goes back to that user.
  if [ -n "${SUDO_UID:-}" ] && [ -d "$dir" ]; then
    chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$dir" || true
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- Build ------------------------------------------------------------------------------------
echo "deb: building the packages in $dir"
bash "$root/scripts/package-deb.sh" "$dir" >"$work/built"
mapfile -t built <"$work/built"
mkdir -m 755 "$work/debs"
for deb in "${built[@]}"; do install -m 644 "$deb" "$work/debs/"; done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
vendor=$(sed -n 's/^NORVANE_USB_VENDOR_ID:STRING=//p' "$dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
for p in "${packages[@]}"; do
  deb=$work/debs/${p}_${version}_${arch}.deb
  if [ -f "$deb" ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]; then
    ok "$p: package of version $version (the project's)"
  else
    fail "$p: no package ${p}_${version}_${arch}.deb of the project's version $version"
  fi
done

# ---- lintian ------------------------------------------------------------------------------
# Every error and warning fails; the informational tags are shown.
# Started from the work directory: nobody may not enter a checkout in a private directory.
if (cd "$work" && runuser -u nobody -- env HOME="$work" lintian --fail-on error,warning \
      --display-info --pedantic "$work"/debs/*.deb) >"$work/lintian.log" 2>&1; then
  ok "lintian: no error, no warning"
else
  fail "lintian:"
fi
sed 's/^/deb:      /' "$work/lintian.log"

# ---- Install ------------------------------------------------------------------------------
# What exists before the installation, of every path the packages carry: after the purge,
# exactly that must be left.
for deb in "$work"/debs/*.deb; do
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$'
done | sort -u >"$work/paths"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/paths" >"$work/present-before"

echo "deb: installing ${packages[*]}"
# What else apt-get installs with them is noted at once (other programs may install packages
# on this machine later), so that the clean-up removes exactly that.
installed_packages >"$work/packages-before"
install_status=0
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "$work"/debs/*.deb >"$work/apt-install.log" 2>&1 || install_status=$?
installed_packages | comm -13 "$work/packages-before" - |
  grep -vxE "($(IFS='|'; echo "${packages[*]}"))(:.*)?" >"$work/brought" || true
if [ "$install_status" -ne 0 ]; then
  cat "$work/apt-install.log" >&2
  echo "deb stage: apt-get could not install the packages" >&2
  exit 1
fi
for p in "${packages[@]}"; do
  dpkg -L "$p" | grep -v '^/\.$' >>"$work/installed-files"
done

# ---- The programs -------------------------------------------------------------------------
for program in norvane-fwupdate norvane-fwupdate-cli norvane-plcsim; do
  if [ "$(command -v "$program")" = "/usr/bin/$program" ]; then
    ok "$program is /usr/bin/$program"
  else
    fail "$program is not found as /usr/bin/$program (found: '$(command -v "$program" || true)')"
  fi
done
version_text=$(/usr/bin/norvane-fwupdate-cli --version 2>&1 || true)
first_line=${version_text%%$'\n'*}
if [ "$first_line" = "norvane-fwupdate-cli $version" ]; then
  ok "norvane-fwupdate-cli --version: $first_line"
else
  fail "norvane-fwupdate-cli --version says '$first_line', expected 'norvane-fwupdate-cli $version'"
fi
sim_version=$(/usr/bin/norvane-plcsim --version 2>&1 || true)
if [ "$sim_version" = "norvane-plcsim $version" ]; then
  ok "norvane-plcsim --version: $sim_version"
else
  fail "norvane-plcsim --version says '$sim_version', expected 'norvane-plcsim $version'"
fi

# A whole update of a TN5 (a COM model, 128-byte blocks) through the installed command line,
# against the installed simulated PLC, with an image of every byte value and a last block that
# needs filler; the PLC must receive it byte for byte and without a protocol violation.
update=$work/update
mkdir "$update"
python3 - "$update/image.bin" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(bytes((i * 7 + i // 256) % 256 for i in range(65600)))
PY
# The link is the simulated PLC's default, the user's own name in $TMPDIR, as the README has it.
plc_link=$update/norvane-plc-$(id -u)
TMPDIR=$update /usr/bin/norvane-plcsim --model TN5 --link --expect-image "$update/image.bin" \
  --save-image "$update/received.bin" --once >"$update/sim.out" 2>"$update/sim.err" &
sim_pid=$!
pids+=("$sim_pid")
for _ in $(seq 1 100); do
  [ -L "$plc_link" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
cli_status=0
# A state folder of the stage's own: the update's record goes to the usual place in it, not into
# the user's history.
XDG_STATE_HOME=$update/state timeout 300 /usr/bin/norvane-fwupdate-cli --port "$plc_link" \
  --model TN5 --image "$update/image.bin" --yes >"$update/cli.out" 2>"$update/cli.err" ||
  cli_status=$?
sim_status=0
timeout 30 tail --pid="$sim_pid" -f /dev/null || true
if kill -0 "$sim_pid" 2>/dev/null; then
  kill "$sim_pid" 2>/dev/null || true
  sim_status=timeout
fi
wait "$sim_pid" || sim_status=$?
last_line=$(tail -n 1 "$update/cli.out")
if [ "$cli_status" -eq 0 ] && [ "$last_line" = "Firmware update is SUCCESSFUL" ] &&
   [ "$sim_status" = 0 ] && cmp -s "$update/image.bin" "$update/received.bin"; then
  ok "full update of a simulated TN5 through the installed programs, on the default link"
else
  fail "update of a simulated TN5: command line exit $cli_status, last line '$last_line';" \
       "simulated PLC exit $sim_status; the image arrived byte for byte:" \
       "$(cmp -s "$update/image.bin" "$update/received.bin" && echo yes || echo no)"
  tail -n 20 "$update/cli.err" "$update/sim.err" >&2 || true
fi
if grep -q '"message":"Firmware update is SUCCESSFUL"' "$update/state/norvane-fwupdate/history.jsonl" \
     2>/dev/null; then
  ok "the update's record is in the stage's own state folder"
else
  fail "no record of the update in $update/state/norvane-fwupdate/history.jsonl"
fi

# The window's platform plugin is no library it links (dpkg-shlibdeps cannot see it): the
# package that holds the xcb plugin (on Debian 12 libqt6gui6 itself, not qt6-qpa-plugins, which
# libqt6gui6 recommends) must be one the package depends on. The installation above was made
# without recommends, so the window below starts from what the package depends on.
depends=$(dpkg-deb -f "$work/debs/norvane-fwupdate_${version}_${arch}.deb" Depends)
plugin_package=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | head -n 1 |
                 sed 's/[:,].*//')
if [ -n "$plugin_package" ] &&
   tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qx "$plugin_package"; then
  ok "norvane-fwupdate depends on $plugin_package, which holds Qt's xcb platform plugin"
else
  fail "norvane-fwupdate's Depends ($depends) lacks the package of Qt's xcb platform plugin" \
       "('${plugin_package:-none found}')"
fi

# The installed window on a virtual display, with Qt's xcb platform as on a desktop, and a font
# configuration without a single font: the window carries its own. It must show its main window
# and stay up until it is ended, without a word about a missing font.
window=$work/window
mkdir -m 700 "$window"
cat >"$window/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>$window/fontconfig-cache</cachedir></fontconfig>
EOF
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$window/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$window/display" ] && break
  sleep 0.1
done
if [ ! -s "$window/display" ]; then
  fail "the installed window: Xvfb did not start"
else
  display=":$(head -n 1 "$window/display")"
  DISPLAY=$display QT_QPA_PLATFORM=xcb FONTCONFIG_FILE=$window/fonts.conf \
    XDG_RUNTIME_DIR=$window XDG_STATE_HOME=$window/state \
    /usr/bin/norvane-fwupdate >"$window/out" 2>"$window/err" &
  window_pid=$!
  pids+=("$window_pid")
  shown=no
  for _ in $(seq 1 100); do
    windows=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null || true)
    if [[ $windows == *'"Norvane PLC Firmware Update Program": ("norvane-fwupdate"'* ]]; then
      shown=yes
      break
    fi
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1  # still up a moment later?
  if [ "$shown" = yes ] && kill -0 "$window_pid" 2>/dev/null && ! grep -q . "$window/err"; then
    ok "the installed window shows \"Norvane PLC Firmware Update Program\" with no system font"
  else
    fail "the installed window: shown: $shown; still running:" \
         "$(kill -0 "$window_pid" 2>/dev/null && echo yes || echo no); its stderr:"
    sed 's/^/deb:      /' "$window/err" >&2
  fi
  kill "$window_pid" 2>/dev/null || true
fi

# ---- Device access ------------------------------------------------------------------------
mapfile -t rules < <(grep -E '/rules\.d/[^/]+$' "$work/installed-files" || true)
if [ ${#rules[@]} -ne 1 ]; then
  fail "udev: the packages install ${#rules[@]} rule files, not one: ${rules[*]}"
else
  case ${rules[0]} in
    /usr/lib/udev/rules.d/* | /lib/udev/rules.d/*) ok "udev: ${rules[0]}" ;;
    *) fail "udev: ${rules[0]} is not in a directory udev reads its packaged rules from" ;;
  esac
  if [ -f "${rules[0]}" ] && python3 "$root/tests/packaging/udev_rule_check.py" "${rules[0]}" \
       "$vendor" >"$work/udev.log" 2>&1; then
    ok "udev: the rule works for vendor id $vendor, product id 0001"
  else
    fail "udev: the rule for vendor id $vendor:"
  fi
  sed 's/^/deb:      /' "$work/udev.log"
  # The check must see the faults that matter: the rule with ATTR for ATTRS on the tty (never
  # matches, the tty itself has no vendor id) and the rule without its uaccess tag.
  mkdir "$work/broken-rules"
  sed 's/ATTRS{idVendor}/ATTR{idVendor}/' "${rules[0]}" >"$work/broken-rules/70-attr.rules"
  sed 's/, *TAG+="uaccess"//' "${rules[0]}" >"$work/broken-rules/70-no-uaccess.rules"
  for broken in "$work"/broken-rules/*.rules; do
    if python3 "$root/tests/packaging/udev_rule_check.py" "$broken" "$vendor" >/dev/null 2>&1; then
      fail "udev: the rule check passes the broken rule $(basename "$broken")"
    fi
  done
fi

# ---- Desktop integration ------------------------------------------------------------------
desktop=/usr/share/applications/norvane-fwupdate.desktop
metainfo=/usr/share/metainfo/com.norvane.fwupdate.metainfo.xml
station_desktop=/usr/share/applications/norvane-fwupdate-station.desktop
for entry in "$desktop" "$station_desktop"; do
  if desktop-file-validate "$entry" >"$work/desktop.log" 2>&1 &&
     ! grep -q . "$work/desktop.log"; then
    ok "desktop-file-validate $entry"
  else
    fail "desktop-file-validate $entry:"
    sed 's/^/deb:      /' "$work/desktop.log" >&2
  fi
done
if [ "$(sed -n 's/^Exec=//p' "$station_desktop" 2>/dev/null)" = "norvane-fwupdate --station" ]; then
  ok "the station's menu entry starts norvane-fwupdate --station"
else
  fail "the station's menu entry does not start norvane-fwupdate --station"
fi
exec_line=$(sed -n 's/^Exec=//p' "$desktop" 2>/dev/null || true)
icon_name=$(sed -n 's/^Icon=//p' "$desktop" 2>/dev/null || true)
if [ -x "/usr/bin/${exec_line%% *}" ]; then
  ok "the menu entry starts /usr/bin/${exec_line%% *}"
else
  fail "the menu entry's Exec=$exec_line is no installed program"
fi
# Every hicolor icon of that name has the size its directory names; the usual sizes are there.
if python3 - "$icon_name" <<'PY'
import glob, re, struct, sys
name = sys.argv[1]
found, bad = set(), []
for path in glob.glob("/usr/share/icons/hicolor/*/apps/%s.png" % name):
    size = re.search(r"/(\d+)x(\d+)/apps/", path)
    with open(path, "rb") as f:
        head = f.read(24)
    w, h = struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else (0, 0)
    if not size or (w, h) != (int(size.group(1)), int(size.group(2))):
        bad.append("%s is %dx%d" % (path, w, h))
    found.add(w)
missing = {16, 22, 24, 32, 48, 64, 128, 256} - found
for b in bad:
    print(b)
if missing:
    print("no icon at", sorted(missing))
sys.exit(1 if bad or missing else 0)
PY
then
  ok "icon $icon_name in hicolor at 16 to 256 pixels"
else
  fail "icon $icon_name in the hicolor theme"
fi
if appstreamcli validate --no-net --pedantic "$metainfo" >"$work/metainfo.log" 2>&1; then
  ok "appstreamcli validate $metainfo"
else
  fail "appstreamcli validate $metainfo:"
  sed 's/^/deb:      /' "$work/metainfo.log" >&2
fi
# The package's own tree: the metainfo with the menu entry and icon it names.
mkdir "$work/tree"
if dpkg-deb -x "$work/debs/norvane-fwupdate_${version}_${arch}.deb" "$work/tree" &&
   appstreamcli validate-tree --no-net --pedantic "$work/tree" >"$work/tree.log" 2>&1; then
  ok "appstreamcli validate-tree of the norvane-fwupdate package"
else
  fail "appstreamcli validate-tree of the norvane-fwupdate package:"
  sed 's/^/deb:      /' "$work/tree.log" >&2
fi
# The screenshots it names are those of docs/screenshots/, published under the project's page;
# the page itself is named too.
project_url=$(sed -n 's/^NORVANE_PROJECT_URL:[A-Z]*=//p' "$dir/CMakeCache.txt")
mapfile -t shots < <(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
missing_shots=()
for shot in "${shots[@]}"; do
  [[ $shot == "$project_url/screenshots/"* ]] && [ -f "$root/docs/screenshots/${shot##*/}" ] ||
    missing_shots+=("$shot")
done
if [ ${#shots[@]} -gt 0 ] && [ ${#missing_shots[@]} -eq 0 ] &&
   grep -qF "<url type=\"homepage\">$project_url</url>" "$metainfo"; then
  ok "metainfo: homepage $project_url and ${#shots[@]} screenshots of docs/screenshots/"
else
  fail "metainfo: screenshots (${shots[*]:-none}) not under $project_url/screenshots/ or not in" \
       "docs/screenshots/ (${missing_shots[*]:-}), or no homepage"
fi
modalias="usb:v${vendor^^}p0001d*"
if grep -qF "<modalias>$modalias</modalias>" "$metainfo"; then
  ok "metainfo provides $modalias (the device the udev rule grants)"
else
  fail "metainfo does not provide the modalias $modalias"
fi

# ---- Man pages ----------------------------------------------------------------------------
for program in norvane-fwupdate norvane-fwupdate-cli norvane-plcsim; do
  page=$(man -w "$program" 2>/dev/null || true)
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null ||
             echo "man cannot show $page")
  if [ "$page" = "/usr/share/man/man1/$program.1.gz" ] && [ -z "$warnings" ]; then
    ok "man $program: $page, no warnings"
  else
    fail "man $program: '$page' (expected /usr/share/man/man1/$program.1.gz, without warnings)"
  fi
done

# Each page: a SYNOPSIS that names the program, a DESCRIPTION that is no usage line, and every
# option that the program's own help names.
for program in norvane-fwupdate norvane-fwupdate-cli norvane-plcsim; do
  if [ "$program" = norvane-fwupdate ]; then
    help=$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work timeout 30 /usr/bin/norvane-fwupdate \
           --help 2>&1 || true)
  else
    help=$("/usr/bin/$program" --help 2>&1 || true)
  fi
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "/usr/share/man/man1/$program.1.gz" 2>/dev/null |
         col -b)
  synopsis=$(sed -n '/^SYNOPSIS/{n;p;q}' <<<"$text" | sed 's/^ *//')
  description=$(sed -n '/^DESCRIPTION/{n;p;q}' <<<"$text" | sed 's/^ *//')
  missing=()
  while read -r option; do
    [ -n "$option" ] || continue
    grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|\$)" <<<"$text" || missing+=("$option")
  done < <(grep -oE '(^|[][ ,|(])--?[a-z][a-z0-9-]*' <<<"$help" | tr -d '][ ,|(' | sort -u)
  # At 80 columns no line is wider: an example cut by the formatter reads as two commands.
  wide=$(awk 'length > 80' <<<"$text")
  [ -z "$wide" ] || fail "man $program: lines over 80 columns: $wide"
  if [[ $synopsis == "$program "* ]] && ! [[ ${description,,} == usage* ]] &&
     [ ${#missing[@]} -eq 0 ]; then
    ok "man $program: synopsis '$synopsis', and every option of its help"
  else
    fail "man $program: synopsis '$synopsis', description '$description', options of its" \
         "help missing: ${missing[*]:-none}"
  fi
done
cli_page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l /usr/share/man/man1/norvane-fwupdate-cli.1.gz \
           2>/dev/null | col -b)
# Where the page names the Windows history, the path is in one piece (not broken at a backslash).
if ! grep -qF 'LOCALAPPDATA' <<<"$cli_page" ||
   grep -qF '%LOCALAPPDATA%\Norvane\fwupdate\history.jsonl' <<<"$cli_page"; then
  ok "man norvane-fwupdate-cli: no Windows history path broken in two"
else
  fail "man norvane-fwupdate-cli: the Windows history path is broken in two"
fi

# ---- Shell completion ---------------------------------------------------------------------
completions=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null ||
              echo /usr/share/bash-completion/completions)
for program in norvane-fwupdate-cli norvane-plcsim; do
  if grep -qxF "$completions/$program" "$work/installed-files"; then
    ok "bash completion $completions/$program"
  else
    fail "no bash completion $completions/$program in the packages"
  fi
done
if bash "$root/tests/packaging/completion_test.sh" "$completions" /usr/bin/norvane-fwupdate-cli \
     /usr/bin/norvane-plcsim >"$work/completion.log" 2>&1; then
  ok "the installed completion offers the installed programs' options, models and ports"
else
  fail "the installed completion:"
  sed 's/^/deb:      /' "$work/completion.log" >&2
fi

# ---- Purge --------------------------------------------------------------------------------
echo "deb: purging ${packages[*]}"
if ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${packages[@]}" \
       >"$work/apt-purge.log" 2>&1; then
  cat "$work/apt-purge.log" >&2
  fail "apt-get purge ${packages[*]}"
fi
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
    fail "$p is still known to dpkg after the purge"
  fi
done
# Every path of the packages and of dpkg's lists: gone, unless it was there before.
sort -u "$work/paths" "$work/installed-files" | while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$work/present-before"; then
    echo "$path"
  fi
done >"$work/left"
if [ -s "$work/left" ]; then
  fail "apt-get purge left these behind:"
  sed 's/^/deb:      /' "$work/left" >&2
else
  ok "apt-get purge left nothing of the packages behind"
fi

if [ "$failures" -gt 0 ]; then
  echo "deb stage: $failures check(s) failed" >&2
  exit 1
fi
echo "deb stage: every check passed"
