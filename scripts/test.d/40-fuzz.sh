#!/usr/bin/env bash
# A short fuzzing stage: builds the libFuzzer targets with clang in build-fuzz/
# and runs each for a few seconds from its corpus (tests/fuzz/corpus/<name>).
# Any crash, sanitizer report or broken invariant fails the stage; the input
# that caused it is left in build-fuzz/fuzz-artifacts/<name>/.
#   KL_FUZZ_SECONDS  seconds per target (default 10)
# Longer runs: scripts/fuzz-long.sh.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
seconds=${KL_FUZZ_SECONDS:-10}
exec bash "$root/scripts/fuzz-long.sh" "$seconds"
