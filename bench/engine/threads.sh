#!/usr/bin/env bash
# The search on several threads: the tool's search time (the summary's ms=)
# with --count on 1, 2, 4, 8 and 16 cores (taskset; as many as the machine
# has), and the output's hash on one thread and on all, which must agree.
# Each time is the best of REPEAT runs (default 3): on a shared machine the
# other load only ever adds.
#
#   [REPEAT=N] [LONG=1] bench/engine/threads.sh [BUILD_DIR] [WORDLIST_DIC]
#
# WORDLIST_DIC: wamerican-large as bench/peers/run.sh prepares it (default
# BUILD_DIR/bench-peers/wamerican-large.dic). LONG=1 adds "suomen tasavallan
# presidentti" with 4 words at the default lengths (486,809,868 lines: some
# 18 minutes on one core; about an hour for its rows with REPEAT=1).
set -euo pipefail
build=${1:-build}
english=${2:-$build/bench-peers/wamerican-large.dic}
cli=$build/bin/kirjainlaari-cli
cores=$(nproc)
repeat=${REPEAT:-3}
cases=(
  "$build/bin/suomi.dic|tasavallan presidentti|5|2|12"
  "$english|universityofcambridge|4|1|36"
  "$english|departmentofjustice|4|1|36"
)
if [[ ${LONG:-} == 1 ]]; then cases+=("$build/bin/suomi.dic|suomen tasavallan presidentti|4|2|12"); fi
printf '%-30s %7s %10s %12s %8s %8s\n' phrase cores threads results ms speed-up
for c in "${cases[@]}"; do
  IFS='|' read -r dict phrase words minlen maxlen <<< "$c"
  args=(--dict "$dict" --min-len "$minlen" --max-len "$maxlen" --max-words "$words" --limit 0)
  one=$("$cli" "${args[@]}" --threads 1 "$phrase" 2>/dev/null | md5sum)
  all=$("$cli" "${args[@]}" --threads 0 "$phrase" 2>/dev/null | md5sum)
  [[ $one == "$all" ]] || echo "DIFFERENT OUTPUT: $phrase"
  base=
  for n in 1 2 4 8 16; do
    ((n <= cores)) || n=$cores
    ms=
    for ((r = 0; r < repeat; r++)); do
      summary=$(taskset -c "0-$((n - 1))" "$cli" "${args[@]}" --count --threads "$n" "$phrase" 2>&1 >/dev/null | tail -1)
      run=${summary##*ms=}
      results=${summary#*results=}
      results=${results%% *}
      if [[ -z $ms ]] || (($(echo "$run < $ms" | bc -l))); then ms=$run; fi
    done
    base=${base:-$ms}
    printf '%-30s %7d %10d %12s %8.0f %7.2fx\n' "$phrase" "$n" "$n" "$results" "$ms" "$(echo "$base / $ms" | bc -l)"
    ((n < cores)) || break
  done
done
