#!/usr/bin/env bash
# What compounds cost: for Finnish phrases at three and four words, the tool
# without and with --compounds on the bundled dictionary and its first parts
# (suomi.dic.alku): the candidates, the lines (--count --limit 0), the time
# of the whole run and the time to the first line (--limit 1: selection, the
# compounds made and the search up to its first line). Each time is the best
# of REPEAT runs (default 3): on a shared machine the other load only ever
# adds. THREADS (default 1) is the tool's --threads.
#
#   [REPEAT=N] [THREADS=N] bench/engine/compounds.sh [BUILD_DIR] [FIRST_PARTS]
#
# FIRST_PARTS: another first-parts file to time with (copied beside the
# dictionary, under BUILD_DIR/bench-compounds).
set -euo pipefail
build=${1:-build}
parts=${2:-}
cli=$build/bin/kirjainlaari-cli
repeat=${REPEAT:-3}
threads=${THREADS:-1}
dict=$build/bin/suomi.dic
if [[ -n $parts ]]; then
  work=$build/bench-compounds
  mkdir -p "$work"
  ln -sf "$(realpath "$dict")" "$work/suomi.dic"
  cp "$parts" "$work/suomi.dic.alku"
  dict=$work/suomi.dic
fi

phrases=("helsinki tampere" "sininen kesäilta" "kirjainlaari sanat" "seitsemän veljestä"
  "tasavallan presidentti")

# The best ms= of REPEAT runs of the tool with `args`, and the summary's
# candidates and results of the last.
best() {
  local ms= summary run
  for ((r = 0; r < repeat; r++)); do
    summary=$("$cli" "$@" 2>&1 >/dev/null | tail -1)
    run=${summary##*ms=}
    if [[ -z $ms ]] || (($(echo "$run < $ms" | bc -l))); then ms=$run; fi
  done
  local candidates=${summary#*candidates=} results=${summary#*results=}
  echo "${candidates%% *} ${results%% *} $ms"
}

printf '%-24s %5s %10s %12s %10s %9s   %10s %12s %10s %9s\n' phrase words candidates lines ms first-ms \
  +candidates +lines +ms +first-ms
for phrase in "${phrases[@]}"; do
  for words in 3 4; do
    printf '%-24s %5s' "$phrase" "$words"
    for compounds in "" --compounds; do
      args=(--dict "$dict" --max-words "$words" --threads "$threads" $compounds)
      read -r candidates lines ms <<< "$(best "${args[@]}" --count --limit 0 "$phrase")"
      read -r _ _ first <<< "$(best "${args[@]}" --limit 1 "$phrase")"
      printf ' %10s %12s %10.1f %9.2f  ' "$candidates" "$lines" "$ms" "$first"
    done
    printf '\n'
  done
done
