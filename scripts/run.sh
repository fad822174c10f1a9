#!/usr/bin/env bash
# Builds Kirjainlaari and starts it on its bundled dictionary (build/bin holds
# the program, suomi.dic and the help pages side by side). On a fresh Debian 12
# machine it installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh" --run
# A first build makes only the programs; once the test command has configured
# the folder with the tests, they stay in it.
options=()
[[ -f "$root/build/CMakeCache.txt" ]] || options=(-DKL_BUILD_TESTS=OFF -DKL_BUILD_BENCH=OFF)
cmake -S "$root" -B "$root/build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/build" -j"$(nproc)"

if [[ -x "$root/build/bin/kirjainlaari" ]]; then
  exec "$root/build/bin/kirjainlaari"
fi
# Built without the window (KL_BUILD_UI=OFF): the command-line tool instead.
exec "$root/build/bin/kirjainlaari-cli" --max-words 3 "${@:-kirjainlaari}"
