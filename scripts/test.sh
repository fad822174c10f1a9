#!/usr/bin/env bash
# Builds Kirjainlaari and runs every test. On a fresh Debian 12 machine it
# installs what it needs first (scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DKL_WERROR=ON -DKL_BUILD_TESTS=ON -DKL_BUILD_BENCH=ON
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 600

# Further stages (the Windows cross-build under Wine, sanitizers, fuzzing),
# one script each, run in name order with the same root.
shopt -s nullglob
for stage in "$root"/scripts/test.d/*.sh; do
  echo "== $(basename "$stage")"
  bash "$stage" "$root"
done
