#!/usr/bin/env bash
# Builds Kirjainlaari for 64-bit Windows on this Debian machine: Qt for
# Windows from the cache (scripts/build-qt-windows.sh builds it the first time),
# the window program and kirjainlaari-cli with MinGW against it, the program
# folder made by the project's install step, the installer (NSIS) and a
# portable ZIP of the folder:
#
#   build-win/Kirjainlaari/                the program folder
#   build-win/Kirjainlaari-<v>-setup.exe   the installer
#   build-win/Kirjainlaari-<v>-win64.zip   the portable ZIP
#
#   scripts/build-windows.sh [CMAKE_OPTION...]   e.g. -DKL_WERROR=ON -DKL_BUILD_TESTS=ON
#   KL_WIN_BUILD=DIR                              another build folder than build-win
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KL_WIN_BUILD:-$root/build-win}
start=$SECONDS

log() { echo "build-windows: $*" >&2; }
die() { log "$*"; exit 1; }

bash "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix cmake ninja-build \
  qt6-translations-l10n nsis zip
qt=$(bash "$root/scripts/build-qt-windows.sh" | tail -n1)
[[ -f $qt/lib/cmake/Qt6/qt.toolchain.cmake ]] || die "no Qt for Windows in '$qt'"

# Qt's toolchain file finds this Qt and hands on to the project's own for the
# compilers; a build folder made with another toolchain (or another Qt) is
# made afresh, because CMake reads the toolchain only once.
toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
if [[ -f $build/CMakeCache.txt ]]; then
  previous=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  if [[ $previous != "$toolchain" ]]; then
    log "toolchain changed (${previous:-none}): making $build afresh"
    rm -rf "$build"
  fi
fi
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_BUILD_BENCH=ON -DKL_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target kirjainlaari kirjainlaari-cli kl_resources

# --- The program folder ---------------------------------------------------------

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || die "no project version in $build/CMakeCache.txt"
folder=$build/Kirjainlaari
rm -rf "$folder"
cmake --install "$build" --prefix "$folder" --strip >/dev/null
for file in kirjainlaari.exe kirjainlaari-cli.exe Qt6Core.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll translations/qtbase_fi.qm suomi.dic ohjeet/index.html; do
  [[ -f $folder/$file ]] || die "the program folder lacks $file"
done

# --- The installer and the ZIP --------------------------------------------------

# The installer's file lists, made from the folder: the uninstaller removes
# exactly what was installed, and the folder only when nothing else is left.
lists=$build/packaging/windows
mkdir -p "$lists"
(
  cd "$folder"
  {
    find . -type d | LC_ALL=C sort | while IFS= read -r dir; do
      rel=${dir#.}
      echo "SetOutPath \"\$INSTDIR${rel//\//\\}\""
      find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
        echo "File \"$folder/${file#./}\""
      done
    done
    echo "SetOutPath \"\$INSTDIR\""
  } >"$lists/install-files.nsh"
  {
    find . -type f | LC_ALL=C sort | while IFS= read -r file; do
      rel=${file#./}
      echo "Delete \"\$INSTDIR\\${rel//\//\\}\""
    done
    find . -mindepth 1 -type d | LC_ALL=C sort -r | while IFS= read -r dir; do
      rel=${dir#./}
      echo "RMDir \"\$INSTDIR\\${rel//\//\\}\""
    done
  } >"$lists/uninstall-files.nsh"
)
size_kb=$(du -sk "$folder" | cut -f1)
installer=$build/Kirjainlaari-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 \
  -DKL_VERSION="$version" -DKL_OUTFILE="$installer" -DKL_SIZE_KB="$size_kb" \
  -DKL_FILES="$lists/install-files.nsh" -DKL_UNFILES="$lists/uninstall-files.nsh" \
  -DKL_ICON="$root/packaging/windows/kirjainlaari.ico" \
  "$root/packaging/windows/kirjainlaari.nsi" >"$lists/makensis.log" ||
  { cat "$lists/makensis.log" >&2; die "makensis failed"; }

zipfile=$build/Kirjainlaari-$version-win64.zip
rm -f "$zipfile"
(cd "$build" && zip -q -r -X -9 "$zipfile" Kirjainlaari)

log "program folder $folder ($((size_kb / 1024)) MB)"
log "installer $installer ($(($(stat -c %s "$installer") / 1024)) KB)"
log "portable $zipfile ($(($(stat -c %s "$zipfile") / 1024)) KB)"
log "took $((SECONDS - start)) s"
