#!/usr/bin/env bash
# Windows installer stage: builds the installer and the portable zip from this tree
# (scripts/package-windows.sh, in build-windows-package or NORVANE_WINDOWS_PACKAGE_DIR) and
# checks them under Wine, in a new 64-bit prefix (WoW64, as on most PCs, so that the 32-bit
# programs land where 64-bit Windows puts them):
#
#   - the installer's own version information and icon;
#   - a silent installation (/S): the files under "Program Files (x86)", the Start-menu entry
#     and what it starts, the uninstall key of Apps & Features with the version and publisher;
#   - the installed command line: --version, and a full update of the simulated PLC over a
#     pseudo-terminal that the prefix maps to a COM port (tests/windows/cli_com_update.sh);
#   - the desktop program started from its Start-menu entry, and while it runs the installer
#     and the uninstaller refuse to replace or remove its files, each with status 32 (the
#     uninstaller run as the key's QuietUninstallString says, which waits for its end);
#   - the portable zip: its one folder, the same programs, the README, its command line;
#   - a silent uninstallation (the key's QuietUninstallString, run in place with _?=): exit 0,
#     nothing of the installation is left, in the files or in the registry, but the
#     uninstaller's own file and its directory, which Windows is asked to delete at the next
#     restart (after a restart, wineboot --restart, nothing), and the users' update history,
#     which is their record and not part of the installation;
#   - the same installer on 32-bit Windows (a 32-bit prefix): installed under "Program Files",
#     its entry, key and command line, and uninstalled with a plain "uninstall.exe /S" (which goes
#     on in a copy of itself in Temp) without a trace.
#
# The simulated PLC (a Linux program) comes from the native build tree (NORVANE_NATIVE_BUILD,
# default: build); it is built when missing. Arguments go to CMake for the package tree (the test
# command builds the installer in the i686 test tree, with that tree's settings). The prefixes
# are the tree's installer-prefix and installer-prefix-win32, made anew each time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
dir=${NORVANE_WINDOWS_PACKAGE_DIR:-$root/build-windows-package}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
product="Norvane PLC Firmware Update Program"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\NorvaneFirmwareUpdate'

failures=0
ok() { echo "windows-installer: ok   $*"; }
fail() { echo "windows-installer: FAIL $*" >&2; failures=$((failures + 1)); }
show() { sed 's/^/windows-installer:      /' "$@" >&2; }

for tool in "$wine" "$wineserver"; do
  if [ ! -x "$tool" ]; then
    echo "windows-installer stage: $tool is missing (package wine64)" >&2
    exit 1
  fi
done

# ---- Build ------------------------------------------------------------------------------------
echo "windows-installer: building the installer and the zip in $dir"
mapfile -t built < <(bash scripts/package-windows.sh "$dir" "$@")
setup=${built[0]:-}
zip=${built[1]:-}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
if [ ! -f "$setup" ] || [ ! -f "$zip" ]; then
  echo "windows-installer stage: scripts/package-windows.sh made no installer and zip" >&2
  exit 1
fi
bin=$dir/packages/bin

native=${NORVANE_NATIVE_BUILD:-$root/build}
plcsim=$native/sim/norvane-plcsim
if [ ! -x "$plcsim" ]; then
  if [ ! -f "$native/build.ninja" ]; then
    source "$root/scripts/ccache-launcher.sh"
    cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ccache_options[@]+"${ccache_options[@]}"} \
      -DNORVANE_WERROR=ON >/dev/null
  fi
  cmake --build "$native" --target norvane-plcsim --parallel "${NORVANE_JOBS:-$(nproc)}"
fi

# ---- A new prefix and a display ---------------------------------------------------------------
work=$(mktemp -d)
export WINEPREFIX=$dir/installer-prefix WINEARCH=win64 WINEDEBUG=-all
# No .NET or browser engine installers, and no Linux menu entries made for Start-menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
xvfb_pid=
cleanup() {
  local status=$?
  timeout 30 "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$WINEPREFIX"
echo "windows-installer: making the Wine prefix $WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
timeout 120 "$wineserver" -w
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "windows-installer stage: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files (x86)/$product"
install_dir_win="C:\\Program Files (x86)\\$product"
link="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
# Runs a Windows program and waits until every process of the prefix has ended (the uninstaller
# goes on in a copy of itself after its first process returns).
run_wine() {
  local status=0
  timeout 120 "$wine" "$@" || status=$?
  timeout 120 "$wineserver" -w || true
  return "$status"
}
# Runs the uninstall command of the key's QuietUninstallString as it stands (a batch file keeps
# its quoting and the unquoted _?= as written); its status is the uninstaller's own.
run_quiet_uninstall() {
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$work/quiet.bat"
  timeout 120 "$wine" cmd /c "Z:${work//\//\\}\\quiet.bat"
}
# The registry's keys (without their time stamps) and every line that names the program.
registry_keys() { cat "$WINEPREFIX"/*.reg | sed -n 's/^\(\[.*\]\).*$/\1/p' | sort -u; }
registry_mentions() { cat "$WINEPREFIX"/*.reg | grep -i 'norvane' | sort -u || true; }
files() { (cd "$drive_c" && find . | sort); }
# check_cli_version EXE OK-TEXT FAIL-TEXT: the command line answers --version with this build's.
check_cli_version() {
  local text
  text=$(timeout 60 "$wine" "$1" --version 2>&1 | tr -d '\r' || true)
  if [ "${text%%$'\n'*}" = "norvane-fwupdate-cli $version" ]; then
    ok "$2: norvane-fwupdate-cli $version"
  else
    fail "$3 says '${text%%$'\n'*}'"
  fi
}
# The program a Start-menu entry starts: its shell link's local base path.
link_target() {
  python3 - "$1" <<'PY' 2>&1 || true
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 20)[0]
off = 76
if flags & 1:  # a target ID list comes first
    off += 2 + struct.unpack_from("<H", data, off)[0]
if not flags & 2:
    sys.exit("the link has no link information")
base = off + struct.unpack_from("<I", data, off + 16)[0]
print(data[base:data.index(b"\0", base)].decode("latin-1"))
PY
}

# ---- The installer's own version information and icon -----------------------------------------
if python3 - "$setup" "$version" "$root/resources/icon.ico" >"$work/resource.log" 2>&1 <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]
key = "VS_VERSION_INFO".encode("utf-16-le")
start = data.find(key) - 6
if start < 0:
    sys.exit("no VS_VERSION_INFO resource")

def align(n):
    return (n + 3) & ~3

def node(off):
    length, value_length, kind = struct.unpack_from("<HHH", data, off)
    end = data.index(b"\0\0", off + 6)
    while (end - off) % 2:
        end = data.index(b"\0\0", end + 1)
    name = data[off + 6:end].decode("utf-16-le")
    value_at = align(end + 2)
    size = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + size]
    children, child = [], align(value_at + size)
    while child < off + length:
        children.append(node(child))
        child = align(child + struct.unpack_from("<H", data, child)[0])
    return name, kind, value, children

_, _, fixed, children = node(start)
signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
numbers = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
strings = {}
for name, _, _, tables in children:
    if name == "StringFileInfo":
        for _, _, _, entries in tables:
            for entry_name, _, value, _ in entries:
                strings[entry_name] = value.decode("utf-16-le").rstrip("\0")
expected = {
    "ProductName": "Norvane PLC Firmware Update Program",
    "CompanyName": "Norvane",
    "ProductVersion": version,
    "FileVersion": version,
}
problems = ["%s is %r, not %r" % (k, strings.get(k), v) for k, v in expected.items()
            if strings.get(k) != v]
for label, got in (("file", numbers(file_ms, file_ls)),
                   ("product", numbers(product_ms, product_ls))):
    if signature != 0xFEEF04BD or got != version + ".0":
        problems.append("the fixed %s version is %s, not %s.0" % (label, got, version))
# The icon: the one image of resources/icon.ico, byte for byte, among the installer's resources.
icon = open(sys.argv[3], "rb").read()
count = struct.unpack_from("<H", icon, 4)[0]
for i in range(count):
    size, offset = struct.unpack_from("<II", icon, 6 + 16 * i + 8)
    if icon[offset:offset + size] not in data:
        problems.append("image %d of resources/icon.ico is not the installer's icon" % i)
print("\n".join(problems) or "%s, %s %s, icon of resources/icon.ico" % (
    strings["ProductName"], strings["CompanyName"], strings["ProductVersion"]))
sys.exit(1 if problems else 0)
PY
then
  ok "the installer's version information and icon: $(cat "$work/resource.log")"
else
  fail "the installer's version information and icon:"
  show "$work/resource.log"
fi

# ---- Silent installation ----------------------------------------------------------------------
files >"$work/files-before"
registry_keys >"$work/keys-before"
registry_mentions >"$work/mentions-before"

status=0
run_wine "$setup" /S || status=$?
if [ "$status" -eq 0 ]; then
  ok "$(basename "$setup") /S: exit 0"
else
  fail "$(basename "$setup") /S: exit $status"
fi

listing=$(cd "$install_dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
if [ "$listing" = "./norvane-fwupdate-cli.exe ./norvane-fwupdate.exe ./uninstall.exe " ]; then
  ok "installed in $install_dir_win: the two programs and uninstall.exe"
else
  fail "the installation directory $install_dir_win holds: '$listing'"
fi
for program in norvane-fwupdate.exe norvane-fwupdate-cli.exe; do
  cmp -s "$bin/$program" "$install_dir/$program" ||
    fail "the installed $program is not the built one"
done

# The Start-menu entry (all users) and the program it starts (its link's local base path).
target=$(link_target "$link")
if [ "$target" = "$install_dir_win\\norvane-fwupdate.exe" ]; then
  ok "Start-menu entry \"$product\" starts $target"
else
  fail "Start-menu entry $link: '$target'"
fi

# The uninstall key, in the registry view of 32-bit programs.
reg_value() {
  tr -d '\r' <"$work/key" |
    awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +REG_[A-Z]+ +/, ""); print }'
}
if timeout 60 "$wine" reg query "$key" /reg:32 >"$work/key" 2>&1; then
  problems=()
  for expected in "DisplayName=$product" "DisplayVersion=$version" "Publisher=Norvane" \
                  "InstallLocation=$install_dir_win" \
                  "DisplayIcon=$install_dir_win\\norvane-fwupdate.exe,0" \
                  "UninstallString=\"$install_dir_win\\uninstall.exe\"" \
                  "QuietUninstallString=\"$install_dir_win\\uninstall.exe\" /S \
_?=$install_dir_win"; do
    got=$(reg_value "${expected%%=*}")
    [ "$got" = "${expected#*=}" ] || problems+=("${expected%%=*} is '$got'")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    ok "uninstall key $key: $product $version, Norvane, quiet uninstall /S _?="
  else
    fail "uninstall key $key: ${problems[*]}"
  fi
else
  fail "no uninstall key $key:"
  show "$work/key"
fi

# ---- The installed command line ---------------------------------------------------------------
check_cli_version "$install_dir/norvane-fwupdate-cli.exe" \
  "installed norvane-fwupdate-cli.exe --version" "installed norvane-fwupdate-cli.exe --version"
if bash tests/windows/cli_com_update.sh "$wine" "$plcsim" "$install_dir/norvane-fwupdate-cli.exe" \
     "$work/update" success 7 >"$work/update.log" 2>&1; then
  ok "full update of a simulated TN5 on COM7 through the installed command line"
else
  fail "update through the installed command line:"
  show "$work/update.log"
fi

# ---- The desktop program from its entry, and the files in use ---------------------------------
timeout 60 "$wine" start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\$product.lnk" \
  >/dev/null 2>&1 || true
shown=no
for _ in $(seq 1 300); do
  windows=$(xwininfo -root -tree 2>/dev/null || true)
  if [[ $windows == *"\"$product\""* ]]; then
    shown=yes
    break
  fi
  sleep 0.1
done
if [ "$shown" = yes ]; then
  ok "the Start-menu entry starts the desktop program (its window \"$product\")"
  cp -r "$install_dir" "$work/installed-copy"
  status=0
  timeout 120 "$wine" "$setup" /S || status=$?
  if [ "$status" -eq 32 ] && diff -r "$install_dir" "$work/installed-copy" >/dev/null; then
    ok "while the program runs, the installer refuses (exit 32) and changes no file"
  else
    fail "while the program runs, the installer ends with $status (expected 32) or changes files"
  fi
  status=0
  run_quiet_uninstall "$(reg_value QuietUninstallString)" || status=$?
  if [ "$status" -eq 32 ] && diff -r "$install_dir" "$work/installed-copy" >/dev/null &&
     [ -f "$link" ] && timeout 60 "$wine" reg query "$key" /reg:32 >/dev/null 2>&1; then
    ok "while the program runs, the quiet uninstall refuses (exit 32) and leaves the files," \
       "the entry and the key"
  else
    fail "while the program runs, the quiet uninstall ends with $status (expected 32) or" \
         "removed some of the installation"
  fi
else
  fail "the Start-menu entry did not show the window \"$product\""
fi
timeout 30 "$wineserver" -k 2>/dev/null || true
timeout 30 "$wineserver" -w 2>/dev/null || true

# ---- The portable zip -------------------------------------------------------------------------
folder=$(basename "$zip" .zip)
unzip -Z1 "$zip" | sort >"$work/zip-list"
expected_list="$folder/ $folder/README.txt $folder/norvane-fwupdate-cli.exe"
expected_list+=" $folder/norvane-fwupdate.exe "
if [ "$(tr '\n' ' ' <"$work/zip-list")" = "$expected_list" ]; then
  ok "$(basename "$zip"): one folder $folder with the two programs and README.txt"
else
  fail "$(basename "$zip") holds:"
  show "$work/zip-list"
fi
mkdir "$work/portable"
unzip -q "$zip" -d "$work/portable"
portable=$work/portable/$folder
for program in norvane-fwupdate.exe norvane-fwupdate-cli.exe; do
  cmp -s "$bin/$program" "$portable/$program" || fail "the zip's $program is not the built one"
done
readme=$portable/README.txt
if grep -q "Program $version, portable"$'\r'"\$" "$readme" 2>/dev/null &&
   [ "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" ]; then
  ok "README.txt names version $version, with Windows line ends"
else
  fail "README.txt does not name version $version on its first line, or has Unix line ends"
fi
check_cli_version "$portable/norvane-fwupdate-cli.exe" \
  "the zip's norvane-fwupdate-cli.exe runs from its folder" \
  "the zip's norvane-fwupdate-cli.exe --version"

# ---- Silent uninstallation --------------------------------------------------------------------
quiet=$(reg_value QuietUninstallString)
status=0
run_quiet_uninstall "$quiet" || status=$?
timeout 120 "$wineserver" -w || true
if [ "$status" -eq 0 ]; then ok "$quiet: exit 0"; else fail "$quiet: exit $status"; fi

# Only the uninstaller's own file, in use while it ran, may be left in the directory.
if [ -e "$install_dir" ] && [ "$(ls -A "$install_dir")" != uninstall.exe ]; then
  fail "the installation directory still holds: $(ls -A "$install_dir" | tr '\n' ' ')"
fi
[ ! -e "$link" ] || fail "the Start-menu entry is still there"
# Every file that is new since before the installation: only the uninstallers' own files (the
# one run in place and its directory, or a copy in the temporary directory, ~nsuN.tmp\Un.exe),
# each of which Windows is asked to delete at the next restart. (The prefix's registry is on
# disk: its server has ended.)
new_files() { files | comm -13 "$work/files-before" -; }
copy_dir='^\./users/[^/]+/Temp/~nsu[0-9]+\.tmp$'
copy_file='^\./users/[^/]+/Temp/~nsu[0-9]+\.tmp/Un\.exe$'
own_dir="^\\./Program Files \\(x86\\)/$product\$"
own_file="^\\./Program Files \\(x86\\)/$product/uninstall\\.exe\$"
# The update history that the update above added to: the users' record of which PLC got which
# image, their data and not the installation's, which stays (as it stays in a home directory
# when the Debian package is purged).
history='^\./users/[^/]+/AppData/Local/Norvane(/fwupdate(/history\.jsonl)?)?$'
pending=$(sed -n 's/^"PendingFileRenameOperations"=str(7):"\(.*\)"$/\1/p' "$WINEPREFIX/system.reg")
left=()
while read -r path; do
  windows_path="C:${path#.}"
  windows_path=${windows_path//\//\\\\}
  if [[ $path =~ $copy_dir ]] || [[ $path =~ $history ]] ||
     { [[ $path =~ $copy_file || $path =~ $own_file ]] &&
       [[ $pending == *"\\\\??\\\\$windows_path\\0"* ]]; } ||
     { [[ $path =~ $own_dir ]] && [[ $pending == *"\\\\??\\\\$windows_path\\\\\\0"* ]]; }; then
    continue
  fi
  left+=("$path")
done < <(new_files)
if [ ${#left[@]} -eq 0 ]; then
  ok "no file is left but the uninstaller's own, deleted at the next restart, and the update" \
     "history"
else
  fail "left behind: ${left[*]}"
fi
# The next restart: what is left then is a copy's empty directory, as after every NSIS
# uninstaller that ran from a copy.
run_wine wineboot --restart >/dev/null 2>&1 || fail "wineboot --restart"
left=()
while read -r path; do
  [[ $path =~ $copy_dir ]] && [ -z "$(ls -A "$drive_c/$path")" ] && continue
  [[ $path =~ $history ]] && continue
  left+=("$path")
done < <(new_files)
if [ ${#left[@]} -eq 0 ]; then
  ok "after a restart, no file is left but the update history (and an empty directory of an" \
     "uninstaller's copy)"
else
  fail "after a restart, left behind: ${left[*]}"
fi
for view in 32 64; do
  if timeout 60 "$wine" reg query "$key" /reg:$view >/dev/null 2>&1; then
    fail "the uninstall key is still there (registry view $view)"
  fi
done
timeout 120 "$wineserver" -w || true
registry_keys | comm -13 "$work/keys-before" - >"$work/keys-new"
registry_mentions | comm -13 "$work/mentions-before" - >"$work/mentions-new"
if [ ! -s "$work/keys-new" ] && [ ! -s "$work/mentions-new" ]; then
  ok "no registry key is left, and no value names the program"
else
  fail "left in the registry:"
  show "$work/keys-new" "$work/mentions-new"
fi

# ---- 32-bit Windows ---------------------------------------------------------------------------
# The same installer on 32-bit Windows (a 32-bit prefix, the 32-bit loader): "Program Files", the
# one registry view; installed, run, uninstalled, nothing left.
timeout 30 "$wineserver" -k 2>/dev/null || true
timeout 30 "$wineserver" -w 2>/dev/null || true
wine=/usr/lib/wine/wine
export WINEPREFIX=$dir/installer-prefix-win32 WINEARCH=win32
drive_c=$WINEPREFIX/drive_c
install_dir="$drive_c/Program Files/$product"
install_dir_win="C:\\Program Files\\$product"
link="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
rm -rf "$WINEPREFIX"
if [ ! -x "$wine" ]; then
  fail "32-bit Windows: no 32-bit Wine loader $wine (package wine32:i386)"
elif ! { timeout 300 "$wine" wineboot --init >/dev/null 2>&1 &&
          timeout 120 "$wineserver" -w; }; then
  fail "32-bit Windows: the 32-bit Wine prefix could not be made"
else
  files >"$work/files-before"
  registry_keys >"$work/keys-before"
  status=0
  run_wine "$setup" /S || status=$?
  listing=$(cd "$install_dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
  target=$(link_target "$link")
  timeout 60 "$wine" reg query "$key" >"$work/key" 2>&1 || true
  version_text=$(timeout 60 "$wine" "$install_dir/norvane-fwupdate-cli.exe" --version 2>&1 |
                 tr -d '\r' || true)
  if [ "$status" -eq 0 ] &&
     [ "$listing" = "./norvane-fwupdate-cli.exe ./norvane-fwupdate.exe ./uninstall.exe " ] &&
     [ "$target" = "$install_dir_win\\norvane-fwupdate.exe" ] &&
     [ "$(reg_value DisplayVersion)" = "$version" ] &&
     [ "$(reg_value InstallLocation)" = "$install_dir_win" ] &&
     [ "${version_text%%$'\n'*}" = "norvane-fwupdate-cli $version" ]; then
    ok "32-bit Windows: installed in $install_dir_win, entry, key of version $version, the CLI runs"
  else
    fail "32-bit Windows: setup exit $status; directory '$listing'; entry '$target';" \
         "key's DisplayVersion '$(reg_value DisplayVersion)', InstallLocation" \
         "'$(reg_value InstallLocation)'; --version '${version_text%%$'\n'*}'"
  fi
  status=0
  run_wine "$install_dir/uninstall.exe" /S || status=$?
  left=()
  while read -r path; do
    [[ $path =~ $copy_dir ]] || [[ $path =~ $copy_file ]] || left+=("$path")
  done < <(new_files)
  timeout 60 "$wine" reg query "$key" >/dev/null 2>&1 && left+=("the key $key")
  timeout 120 "$wineserver" -w || true
  registry_keys | comm -13 "$work/keys-before" - >"$work/keys-new"
  mapfile -t -O "${#left[@]}" left <"$work/keys-new"
  if [ "$status" -eq 0 ] && [ ${#left[@]} -eq 0 ]; then
    ok "32-bit Windows: uninstall.exe /S leaves nothing but the uninstaller's copy in Temp"
  else
    fail "32-bit Windows: uninstall exit $status; left behind: ${left[*]}"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "windows-installer stage: $failures check(s) failed" >&2
  exit 1
fi
echo "windows-installer stage: every check passed"
