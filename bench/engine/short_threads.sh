#!/usr/bin/env bash
# Short requests with the default threads against one thread: the whole
# process's wall time of
#   kirjainlaari-cli --count --limit 0 --max-words W PHRASE
# with the default threads and with --threads 1, run in turn (A B A B ...,
# RUNS pairs, default 11) so that a drift of the machine's speed falls on
# both, and the median of the pairs' ratios (threads / one thread). Finnish
# phrases on the bundled dictionary at 3 and 4 words; the default threads
# should never be slower (a ratio at most about 1).
#
#   [RUNS=N] bench/engine/short_threads.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cli=$build/bin/kirjainlaari-cli
runs=${RUNS:-11}
phrases=("seitsemän veljestä" "kirjainlaari" "tasavallan presidentti" "helsingin sanomat"
  "anagrammigeneraattori" "kalevala ja kanteletar" "uusi vuosi" "jyväskylän yliopisto"
  "tuhannen järven maa" "kesäinen järvimaisema" "suomen kieli" "hyvää huomenta"
  "joulupukki ja tontut" "talvisodan henki" "kirjasto ja lukusali")
ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '%-24s %5s %10s %10s %10s %8s\n' phrase words lines 'threads ms' 'one ms' ratio
for words in 3 4; do
  for phrase in "${phrases[@]}"; do
    args=(--count --limit 0 --max-words "$words")
    lines=$("$cli" "${args[@]}" "$phrase" 2>&1 >/dev/null | tail -1 | sed 's/.*results=\([0-9]*\).*/\1/')
    "$cli" "${args[@]}" --threads 1 "$phrase" > /dev/null 2>&1  # (warm-up)
    a=() b=() r=()
    for ((i = 0; i < runs; i++)); do
      t0=$(ns); "$cli" "${args[@]}" "$phrase" > /dev/null 2>&1; t1=$(ns)
      "$cli" "${args[@]}" --threads 1 "$phrase" > /dev/null 2>&1; t2=$(ns)
      a+=($((t1 - t0))) b+=($((t2 - t1)))
      r+=("$(awk -v x=$((t1 - t0)) -v y=$((t2 - t1)) 'BEGIN { print x / y }')")
    done
    printf '%-24s %5s %10s %10.2f %10.2f %8.3f\n' "$phrase" "$words" "$lines" \
      "$(printf '%s\n' "${a[@]}" | median | awk '{ print $1 / 1e6 }')" \
      "$(printf '%s\n' "${b[@]}" | median | awk '{ print $1 / 1e6 }')" \
      "$(printf '%s\n' "${r[@]}" | median)"
  done
done
