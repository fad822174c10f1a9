#!/usr/bin/env bash
# The whole program on Windows, under Wine: scripts/build-windows.sh builds Qt
# for Windows (once; then from the cache), the window program, the
# command-line tool, the program folder, the installer and the ZIP; then, all
# on a virtual display with a throw-away Wine prefix (its registry goes with it):
#   - the settings tests against the real Windows registry API;
#   - the window tests as Windows programs (QtTest, the `windows` platform);
#   - kirjainlaari-cli.exe against the Linux tool, byte for byte, on a table
#     of sources;
#   - the real kirjainlaari.exe from the program folder, with a probe plugin:
#     the main window with the dictionary's word count, a run whose rows are
#     the Linux tool's, a screenshot, the nine values in the registry after
#     the close with their types, a second start that reads them back, and
#     a word pinned from the list's context menu with the mouse moving;
#   - the installer, silent, for all users and for one user: the installed
#     program starts, the uninstaller removes it and leaves the settings.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
root=$(cd "$root" && pwd)
build="$root/build-win"
jobs=$(nproc)

# Everything runs inside one virtual display; Wine's prefix is made inside it
# too, else its windows cannot be created later.
if [[ -z ${KL_WINDOWS_STAGE_DISPLAY:-} ]]; then
  bash "$root/scripts/install-deps.sh" wine64 xvfb xauth googletest
  exec env KL_WINDOWS_STAGE_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$root"
fi
start=$SECONDS
stage() { echo "-- $* ($((SECONDS - start)) s)"; }
fail() {
  echo "20-windows: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kl-windows-XXXXXX")
export WINEPREFIX="$work/prefix"
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono and no Gecko: the tests need neither, and nobody is there to answer
# the offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Programs see the environment through Wine, which passes no QT_ variable:
# WINEQT_X arrives as QT_X.
export WINEQT_QPA_PLATFORM=windows WINEQT_FORCE_STDERR_LOGGING=1

wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[[ -n $wineserver ]] || wineserver=/usr/lib/wine/wineserver

cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A Unix path as Windows programs name it (Wine's Z: is the Unix root).
winpath() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}

# A server kept running for the whole stage saves each start from starting it
# again; the first start creates the prefix, which takes a while.
"$wineserver" -p
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
# There is no window manager: Wine draws the windows' frames itself, in the
# Windows look, and places them as Windows does.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null
# A program that crashes ends at once instead of waiting in Wine's crash dialog.
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
stage "wine prefix ready"

# --- Build ---------------------------------------------------------------------------

bash "$root/scripts/build-windows.sh" -DKL_BUILD_TESTS=ON -DKL_WERROR=ON
mapfile -t ui_tests < <(ninja -C "$build" -t targets all | sed -n 's/^\(ui_test_[a-z_]*\)\.exe:.*/\1/p' | sort -u)
cmake --build "$build" -j"$jobs" --target settings_tests kl_probe "${ui_tests[@]}"
stage "built"

# The Linux tool to compare with: the main build's, else one of its own.
linux_build="$root/build"
if [[ ! -f $linux_build/CMakeCache.txt ]]; then
  linux_build="$build/linux-cli"
  cmake -S "$root" -B "$linux_build" -G Ninja -DKL_BUILD_UI=OFF -DKL_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$linux_build" -j"$jobs" --target kirjainlaari-cli >/dev/null
linux_cli="$linux_build/bin/kirjainlaari-cli"

folder="$build/Kirjainlaari"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Both programs carry their icon and version information; the ZIP holds the
# program folder as it is.
# (grep reads all it is given: with -q it would stop at the first match, and
# the writer, cut off, would fail the pipe.)
for exe in kirjainlaari kirjainlaari-cli; do
  strings -el "$folder/$exe.exe" | grep -x "$exe.exe" >/dev/null || fail "$exe.exe has no version information"
  strings -el "$folder/$exe.exe" | grep -x "$version" >/dev/null || fail "$exe.exe has no version $version"
  x86_64-w64-mingw32-objdump -h "$folder/$exe.exe" | grep ' \.rsrc ' >/dev/null || fail "$exe.exe has no resources"
done
python3 - "$build/Kirjainlaari-$version-win64.zip" "$folder" <<'EOF_ZIP' || fail "the ZIP is not the program folder"
import os, sys, zipfile
names = {n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")}
base = os.path.dirname(sys.argv[2])
files = {os.path.relpath(os.path.join(d, f), base) for d, _, fs in os.walk(sys.argv[2]) for f in fs}
sys.exit(0 if names == files else 1)
EOF_ZIP

# --- Tests from the build tree ---------------------------------------------------

# The tests find Qt's and the compiler's libraries through Wine's PATH.
qt_bin=$(dirname "$(sed -n 's/^Qt6Core_DIR:PATH=//p' "$build/CMakeCache.txt")")/../../bin
gcc_dll=$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)
pthread_dll=$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)
build_winepath="$(winpath "$qt_bin");$(winpath "$(dirname "$gcc_dll")");$(winpath "$(dirname "$pthread_dll")")"

# One at a time, each a fraction of a second: once, one of fifteen started
# together under Wine ended at once without a word. Now and then that happens
# one at a time too (a parsing test, 0.01 s, no output), so a failed test is
# run again, up to three times in all: Wine's start, not the test's code.
ctest --test-dir "$build/tests/settings" --output-on-failure -j1 --timeout 600 --repeat until-pass:3
stage "settings tests passed"

# The first window program of a fresh prefix starts Wine's desktop process;
# started by ctest's first test, it made every later test about 20 s slower
# (seen with Wine 8), so one window program runs before, outside ctest.
WINEPATH="$build_winepath" timeout 120 "$wine" "$build/bin/ui_test_window_logic.exe" >/dev/null 2>&1 || true

# One at a time: they share the one registry of the prefix. The print test
# reads its PDF with poppler's pdftotext, which Windows does not have.
WINEPATH="$build_winepath" ctest --test-dir "$build/tests/ui" --output-on-failure -j1 --timeout 600 \
  --repeat until-pass:3 -E '^ui_test_print$'
stage "window tests passed"

# --- The command-line tool -------------------------------------------------------

# Each row: the arguments, one per line-separated field (| between them).
sources=(
  "kissa"
  "--max-words|3|äiti ja isä"
  "--max-words|3|--limit|40|kirjainlaari"
  "--keep-orderings|--max-words|3|päivä"
  "--min-len|3|höyrylaiva"
  "--count|--max-words|3|Åke ja Öljy"
  "öljy ja sää"
  "--max-len|40|ÄÖÅ"
  "łoś"
  "--min-words|0|kissa"
)
cli_rows=0
for row in "${sources[@]}"; do
  IFS='|' read -r -a args <<<"$row"
  linux_status=0
  "$linux_cli" "${args[@]}" >"$work/linux.out" 2>"$work/linux.err" || linux_status=$?
  win_status=0
  (cd "$work" && timeout 120 "$wine" "$folder/kirjainlaari-cli.exe" "${args[@]}") \
    >"$work/win.out" 2>"$work/win.err" || win_status=$?
  # The summary's time differs from run to run.
  sed -i 's/ ms=[0-9.]*$/ ms=/' "$work/linux.err" "$work/win.err"
  cmp -s "$work/linux.out" "$work/win.out" || {
    diff "$work/linux.out" "$work/win.out" | head -20
    fail "kirjainlaari-cli.exe ${args[*]}: other rows than the Linux tool's"
  }
  cmp -s "$work/linux.err" "$work/win.err" || {
    diff "$work/linux.err" "$work/win.err" | head -20
    fail "kirjainlaari-cli.exe ${args[*]}: other messages than the Linux tool's"
  }
  ((linux_status == win_status)) || fail "kirjainlaari-cli.exe ${args[*]}: status $win_status, Linux $linux_status"
  cli_rows=$((cli_rows + $(wc -l <"$work/linux.out")))
done
stage "kirjainlaari-cli.exe: ${#sources[@]} sources, $cli_rows rows, byte for byte as on Linux"

# A dictionary past MAX_PATH (375 characters and more as Windows names it):
# opened through its wide form, as on Linux.
deep="$work/syva"
while (($(winpath "$deep/oma.dic" | wc -c) <= 376)); do deep="$deep/syvalla-kansiossa"; done
mkdir -p "$deep"
printf 'kissa\r\nsika\r\nsaki\r\nkas\r\nia\r\nsi\r\n' >"$deep/oma.dic"
linux_status=0
"$linux_cli" --dict "$deep/oma.dic" kissa >"$work/linux.out" 2>"$work/linux.err" || linux_status=$?
win_status=0
(cd "$work" && timeout 120 "$wine" "$folder/kirjainlaari-cli.exe" --dict "$(winpath "$deep/oma.dic")" kissa) \
  >"$work/win.out" 2>"$work/win.err" || win_status=$?
sed -i 's/ ms=[0-9.]*$/ ms=/' "$work/linux.err" "$work/win.err"
((linux_status == 0 && win_status == 0)) || {
  cat "$work/win.err" >&2
  fail "kirjainlaari-cli.exe --dict (a path of $(winpath "$deep/oma.dic" | wc -c) characters): status $win_status"
}
cmp -s "$work/linux.out" "$work/win.out" && cmp -s "$work/linux.err" "$work/win.err" && [[ -s $work/win.out ]] ||
  fail "kirjainlaari-cli.exe --dict with a long path: other output than the Linux tool's"
stage "kirjainlaari-cli.exe: a dictionary $(winpath "$deep/oma.dic" | wc -c) characters deep read as on Linux"

# --- The program ---------------------------------------------------------------------

words=$(grep -c '' "$folder/suomi.dic")
source="äiti ja isä"
"$linux_cli" "$source" >"$work/expected-rows" 2>/dev/null
key='HKCU\Software\KirjainLaari'

# Starts the program of a folder with the probe; the report lands in $work/$1.
probe_start() {
  local report=$1 exe=$2
  shift 2
  rm -f "$work/$report"
  local status=0
  (cd "$work" && env "$@" WINEQT_QPA_GENERIC_PLUGINS=klprobe \
    WINEQT_PLUGIN_PATH="$(winpath "$build/tests/windows/plugins")" \
    KL_PROBE_REPORT="$(winpath "$work/$report")" \
    timeout 180 "$wine" "$exe") >"$work/$report.out" 2>&1 || status=$?
  if ((status != 0)) || grep -q '^KL-PROBE error' "$work/$report" 2>/dev/null; then
    cat "$work/$report" "$work/$report.out" >&2 || true
    fail "$exe ended with status $status"
  fi
  grep -q '^KL-PROBE message' "$work/$report" && fail "$exe showed a message: $(grep '^KL-PROBE message' "$work/$report")"
  grep -qx "KL-PROBE status 0: $words sanaa muistissa" "$work/$report" ||
    fail "$exe: the first status panel is not '$words sanaa muistissa': $(grep 'status 0' "$work/$report")"
  grep -qx 'KL-PROBE style: windowsvista' "$work/$report" || fail "$exe: not in the Windows style"
  grep -qx 'KL-PROBE translation: Cancel' "$work/$report" && fail "$exe: Qt's Finnish translations not loaded"
  return 0
}

# The key's values are read once into a file (regsnapshot, which prints
# them) and each checked there (regvalue NAME): with a query of its own for
# each value, Wine's reg started once for each, and one start that answered
# wrong failed the check of a value that was there.
regsnapshot() {
  local try
  for try in 1 2 3; do
    if "$wine" reg query "$key" 2>/dev/null | tr -d '\r' >"$work/registry.txt" && [[ -s $work/registry.txt ]]; then
      cat "$work/registry.txt"
      return 0
    fi
  done
  fail "$wine reg query $key answered nothing"
}
regvalue() { sed -n "s/^ *$1  *//p" "$work/registry.txt"; }

"$wine" reg delete "$key" /f >/dev/null 2>&1 || true
shot="$build/screenshots/paaikkuna-wine.png"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
probe_start first.txt "$folder/kirjainlaari.exe" \
  KL_PROBE_SOURCE="$source" KL_PROBE_MOVE=160,120 KL_PROBE_SCREENSHOT="$(winpath "$shot")"
sed -n 's/^KL-PROBE row: //p' "$work/first.txt" >"$work/window-rows"
cmp -s "$work/expected-rows" "$work/window-rows" || {
  diff "$work/expected-rows" "$work/window-rows" | head -20
  fail "the window's rows for '$source' are not the Linux tool's"
}
grep -qx 'KL-PROBE starts: 1' "$work/first.txt" || fail "the first start does not count 1"
[[ -s $shot ]] || fail "no screenshot"
stage "kirjainlaari.exe: $words words, $(wc -l <"$work/window-rows") rows for '$source' as on Linux; screenshot $shot"

echo "$wine reg query \"$key\" after the first close:"
regsnapshot
rows=$(wc -l <"$work/expected-rows")
for expected in "Sanasto REG_SZ suomi.dic" "Luodut REG_DWORD $(printf '0x%x' "$rows")" \
  "Kaynnistykset REG_DWORD 0x1" "Font REG_SZ MS Sans Serif" "FontSize REG_DWORD 0x8" \
  "PrintFont REG_SZ Arial" "PrintFontSize REG_DWORD 0xc" "Toista REG_DWORD 0x0" "Vihjeet REG_DWORD 0x1"; do
  read -r name type value <<<"$expected"
  [[ $(regvalue "$name") =~ ^$type\ +(.*)$ && ${BASH_REMATCH[1]} == "$value" ]] ||
    fail "registry value $name is '$(regvalue "$name")', not '$type $value'"
done
[[ $(regvalue NormPos) =~ ^REG_SZ\ +160,120, ]] || fail "the window's position is not stored: NormPos $(regvalue NormPos)"

probe_start second.txt "$folder/kirjainlaari.exe"
grep -qx 'KL-PROBE starts: 2' "$work/second.txt" || fail "the second start does not count 2: $(grep starts "$work/second.txt")"
grep -qx 'KL-PROBE position: 160,120' "$work/second.txt" ||
  fail "the window's position is not kept: $(grep position "$work/second.txt")"
regsnapshot >/dev/null
[[ $(regvalue Kaynnistykset) =~ REG_DWORD\ +0x2$ ]] || fail "Kaynnistykset after two starts: $(regvalue Kaynnistykset)"
stage "kirjainlaari.exe: the settings and the position read back at the second start"

# The window's dictionary past MAX_PATH: a `Sanasto` of many folders under
# the program's folder, the whole dictionary at its end.
deep_rel=syva
while ((${#folder} + ${#deep_rel} < 380)); do deep_rel="$deep_rel/syvalla-kansiossa"; done
mkdir -p "$folder/$deep_rel"
cp "$folder/suomi.dic" "$folder/$deep_rel/suomi.dic"
"$wine" reg add "$key" /v Sanasto /t REG_SZ /d "${deep_rel//\//\\}\\suomi.dic" /f >/dev/null
probe_start deep.txt "$folder/kirjainlaari.exe"
"$wine" reg add "$key" /v Sanasto /t REG_SZ /d suomi.dic /f >/dev/null
rm -rf "${folder:?}/syva"
stage "kirjainlaari.exe: a dictionary $((${#folder} + ${#deep_rel} + 10)) characters deep loads"

# "Pidä sana" from the list's context menu with the system's own mouse, the
# mouse kept moving over the menu's place while the new run goes on: a run
# started inside the menu's click handler let the menu handle those events in
# the middle of its click, and the program crashed in most tries. Repeated,
# since a try that does not crash proves little.
pin_tries=${KL_WINDOWS_PIN_TRIES:-20}
for try in $(seq 1 "$pin_tries"); do
  probe_start pin-$try.txt "$folder/kirjainlaari.exe" KL_PROBE_SOURCE=kirjainlaari KL_PROBE_PIN=1
  word=$(sed -n 's/^KL-PROBE pinning: //p' "$work/pin-$try.txt")
  [[ -n $word ]] || fail "pin try $try: no word pinned"
  grep -q '^KL-PROBE pinned row: ' "$work/pin-$try.txt" || fail "pin try $try: the pinned run shows no rows"
  grep '^KL-PROBE pinned row: ' "$work/pin-$try.txt" | grep -v "^KL-PROBE pinned row: $word\b" >/dev/null &&
    fail "pin try $try: rows without the pinned word '$word'"
done
stage "kirjainlaari.exe: 'Pidä sana' with the mouse moving, $pin_tries tries, each ended with the pinned rows"

# --- The installer -------------------------------------------------------------------

installer="$build/Kirjainlaari-$version-setup.exe"
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Kirjainlaari'
drive_c="$WINEPREFIX/drive_c"
user=${USER:-$(id -un)}
# For all users (the default for an administrator, which Wine's user is) and
# for the current user only.
for mode in AllUsers CurrentUser; do
  if [[ $mode == AllUsers ]]; then
    installed="$drive_c/Program Files/Kirjainlaari"
    hive=HKLM
    menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kirjainlaari.lnk"
  else
    installed="$drive_c/users/$user/AppData/Local/Programs/Kirjainlaari"
    hive=HKCU
    menu="$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kirjainlaari.lnk"
  fi
  t0=$SECONDS
  timeout 120 "$wine" "$installer" /S "/$mode" || fail "the installer failed (/$mode)"
  [[ -f $installed/kirjainlaari.exe && -f $installed/uninstall.exe ]] || fail "nothing installed in $installed"
  diff -r -x uninstall.exe "$folder" "$installed" >/dev/null || fail "$installed is not the program folder"
  [[ -f $menu ]] || fail "no Start-menu entry $menu"
  "$wine" reg query "$hive\\$uninstall_key" | tr -d '\r' >"$work/uninstall-$mode.txt" ||
    fail "the uninstaller is not registered in $hive"
  grep -q 'DisplayName *REG_SZ *Kirjainlaari$' "$work/uninstall-$mode.txt" || fail "no DisplayName in $hive"
  grep -q 'UninstallString *REG_SZ' "$work/uninstall-$mode.txt" || fail "no UninstallString in $hive"
  stage "installed /$mode in $((SECONDS - t0)) s into $installed"

  probe_start installed-$mode.txt "$installed/kirjainlaari.exe"

  grep -q "QuietUninstallString *REG_SZ *\".*\\\\uninstall.exe\" /$mode /S$" "$work/uninstall-$mode.txt" ||
    fail "no QuietUninstallString for /$mode"
  t0=$SECONDS
  # As Windows' list of programs starts it; the uninstaller copies itself away
  # and removes the folder from there.
  timeout 120 "$wine" "$installed/uninstall.exe" "/$mode" /S || fail "the uninstaller failed"
  for _ in $(seq 1 120); do
    [[ -e $installed ]] || break
    sleep 0.5
  done
  [[ ! -e $installed ]] || fail "the uninstaller left $installed: $(find "$installed" | head)"
  [[ ! -e $menu ]] || fail "the uninstaller left the Start-menu entry"
  "$wine" reg query "$hive\\$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its registration"
  "$wine" reg query "$key" /v Kaynnistykset >/dev/null 2>&1 || fail "the uninstaller removed the user's settings"
  stage "uninstalled /$mode in $((SECONDS - t0)) s; the settings stay"
done

echo "installer $(basename "$installer"): $(($(stat -c %s "$installer") / 1024)) KB"
echo "windows stage took $((SECONDS - start)) s"
