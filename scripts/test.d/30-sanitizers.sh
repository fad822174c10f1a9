#!/usr/bin/env bash
# The whole test suite (every module, the window tests included) built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and run by
# ctest. Any sanitizer report ends the test that hit it, so it fails.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
build=$root/build-asan
jobs=$(nproc)
start=$(date +%s)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=ON \
  -DKL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs"

# Leak checking stays on, the window tests included: under the offscreen
# platform Qt and fontconfig leave no leak reports, so nothing is suppressed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Sanitized code runs several times slower: a longer per-test limit than the
# plain build's.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1200
echo "sanitizer stage: $(($(date +%s) - start)) s"
