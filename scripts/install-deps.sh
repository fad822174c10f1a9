#!/usr/bin/env bash
# Installs the Debian packages Kirjainlaari needs. With no arguments: all that
# building, running and testing it needs. With --run: only what building and
# running the program needs (scripts/run.sh). With package names: just those
# (the scripts that need more, such as the dictionary maker and the peers
# benchmark, ask for theirs so). Safe to run again: packages already present
# are left as they are.
#
#   scripts/install-deps.sh [--run | PACKAGE...]
set -euo pipefail

run_packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # the window: Qt 6 Widgets and printing, with Qt's own Finnish translations
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  # the windows' font (metrics of Arial for "MS Sans Serif")
  fonts-liberation2 fonts-dejavu-core
)
test_packages=(
  # engine, run and settings tests; the format check
  libgtest-dev libgmock-dev clang-format
  # window tests and screenshots under a virtual display, print checks
  xvfb xauth poppler-utils imagemagick xdotool
  # the Windows cross-build and its tests under Wine
  g++-mingw-w64-x86-64-posix wine64 googletest
  # the Windows program: Qt built from Debian's source, the installer, the ZIP
  xz-utils nsis zip
  # the Debian package and its checks: dpkg-shlibdeps, file, the validators
  dpkg-dev file desktop-file-utils appstream
  # fuzzing and sanitizer builds
  clang libclang-rt-14-dev llvm
  # the window checks under a window manager (placement, closing, signals)
  openbox x11-utils wmctrl
)

if (($# == 0)); then
  packages=("${run_packages[@]}" "${test_packages[@]}")
elif [[ $1 == --run ]]; then
  packages=("${run_packages[@]}")
else
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
