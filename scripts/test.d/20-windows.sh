#!/usr/bin/env bash
# The Windows cross-build of the standard-C++ layers (engine, run, settings)
# with mingw-w64, and the settings tests under Wine through ctest: the settings store
# runs there against the real Windows registry API. Wine gets a throw-away
# prefix, so the tests' registry keys go with it.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
build="$root/build-win"
jobs=$(nproc)
start=$SECONDS

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kl-wine-XXXXXX")
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono and no Gecko: the tests need neither, and nobody is there to answer
# the offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[[ -n $wineserver ]] || wineserver=/usr/lib/wine/wineserver

cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# A server kept running for the whole stage saves each test start from
# starting it again; the first start creates the prefix, which takes a while.
"$wineserver" -p
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
echo "wine prefix ready after $((SECONDS - start)) s"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  -DKL_BUILD_UI=OFF -DKL_BUILD_BENCH=OFF -DKL_WERROR=ON >/dev/null
# The three libraries must build for Windows (the program's code stays portable);
# the settings tests run there against the real registry API. The engine's and
# the run's tests use POSIX test fixtures and run natively only.
cmake --build "$build" -j"$jobs" --target engine run settings settings_tests
ctest --test-dir "$build/tests/settings" --output-on-failure -j"$jobs" --timeout 600

echo "windows stage took $((SECONDS - start)) s"
