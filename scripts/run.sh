#!/usr/bin/env bash
# Builds Kirjainlaari and starts it on its bundled dictionary (build/bin holds
# the program, suomi.dic and the help pages side by side). On a fresh Debian 12
# machine it installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j"$(nproc)"

if [[ -x "$root/build/bin/kirjainlaari" ]]; then
  exec "$root/build/bin/kirjainlaari"
fi
# Built without the window (KL_BUILD_UI=OFF): the command-line tool instead.
exec "$root/build/bin/kirjainlaari-cli" --max-words 3 "${@:-kirjainlaari}"
