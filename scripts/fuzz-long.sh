#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, build-fuzz/) and runs them
# all at once, each for the given number of seconds (default 600), from a
# working copy of its corpus so that the seeds in the tree stay as they are.
#   bash scripts/fuzz-long.sh [seconds] [target...]
#   KL_FUZZ_FORKS=N  N worker processes per target (libFuzzer's -fork), default 1;
#   KL_FUZZ_FORKS_<target>=N for one target
# Prints each target's executions, executions per second and findings; exits
# non-zero when any target found a crash, a sanitizer report or a broken
# invariant. Logs: build-fuzz/fuzz-logs/, failing inputs: build-fuzz/fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
forks=${KL_FUZZ_FORKS:-1}
shift || true
build=$root/build-fuzz

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKL_FUZZ=ON -DKL_BUILD_UI=OFF -DKL_BUILD_BENCH=OFF -DKL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target kl_fuzzers -j"$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/fuzz-logs"
pids=()
for t in "${targets[@]}"; do
  work=$build/fuzz-corpus/$t
  artifacts=$build/fuzz-artifacts/$t
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  # (A target that shares another's input layout names that one's seeds in $t.seeds.)
  seeds=$t
  [[ -f $root/tests/fuzz/$t.seeds ]] && seeds=$(<"$root/tests/fuzz/$t.seeds")
  cp -n "$root/tests/fuzz/corpus/$seeds"/* "$work"/ 2>/dev/null || true
  # Per-target options (one per line, e.g. -max_len=512) and a dictionary of tokens.
  extra=()
  [[ -f $root/tests/fuzz/$t.options ]] && mapfile -t extra <"$root/tests/fuzz/$t.options"
  [[ -f $root/tests/fuzz/$t.dict ]] && extra+=(-dict="$root/tests/fuzz/$t.dict")
  # timeout: libFuzzer stops itself at max_total_time; the outer limit only
  # guards against a hang in the program under test.
  forks_of=KL_FUZZ_FORKS_$t
  n=${!forks_of:-$forks}
  ((n > 1)) && extra+=(-fork="$n" -ignore_crashes=0)
  timeout --kill-after=30 $((seconds + 120)) "$build/fuzz/fuzz_$t" "$work" "${extra[@]}" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  log=$build/fuzz-logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [[ -z $execs ]]; then  # fork mode prints no final statistics: its last status line
    execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
    rate=$(grep -oE 'exec/s:? [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+')
  fi
  findings=$(find "$build/fuzz-artifacts/$t" -type f | wc -l)
  printf '%-12s rc=%-3s executions=%-12s exec/s=%-8s failing inputs kept=%s\n' \
    "$t" "$rc" "${execs:-?}" "${rate:-?}" "$findings"
  if ((rc != 0)); then
    failed=1
    grep -m5 -E 'ERROR|INVARIANT|runtime error|SUMMARY' "$log" || true
  fi
done
# The scratch folders of the targets that work on real files (libFuzzer ends
# without running the targets' exit handlers).
rm -rf /dev/shm/kl-fuzz-settings-* "${TMPDIR:-/tmp}"/kl-fuzz-settings-* /dev/shm/kl-fuzz-cache-* \
  "${TMPDIR:-/tmp}"/kl-fuzz-cache-*
exit $failed
