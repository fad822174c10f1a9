#!/usr/bin/env bash
# Builds Kirjainlaari and starts it on its bundled dictionary. On a fresh
# Debian 12 machine it installs what it needs first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j"$(nproc)"

if [[ -x "$root/build/bin/kirjainlaari" ]]; then
  exec "$root/build/bin/kirjainlaari" "$@"
fi
# Until the window is there: the command-line tool on an example phrase.
exec "$root/build/bin/kirjainlaari-cli" --max-words 3 "${@:-kirjainlaari}"
