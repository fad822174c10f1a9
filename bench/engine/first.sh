#!/usr/bin/env bash
# How soon the first line comes: the search's set-up and its first anagram, in
# milliseconds from the start of the search (kl_bench_first --first-only), for
# the peer benchmark's cases at their word counts and at 36 words, and for
# Finnish phrases on the bundled dictionary. The slowest case is named last.
#
#   bench/engine/first.sh [BUILD_DIR] [WORDLIST_DIR]
#
# WORDLIST_DIR holds words721.dic and wamerican-large.dic as bench/peers/run.sh
# prepares them (default BUILD_DIR/bench-peers).
set -euo pipefail
build=${1:-build}
lists=${2:-$build/bench-peers}
first=$build/bin/kl_bench_first

english=(williamshakespeare florencenightingale electionresults madonnalouiseciccone)
finnish=("kirjainlaari" "tasavallan presidentti" "suomen tasavallan presidentti" "helsingin sanomat"
  "anagrammigeneraattori" "kalevala ja kanteletar" "uusi vuosi" "jyväskylän yliopisto")
{
  for list in words721 wamerican-large; do
    for phrase in "${english[@]}"; do
      cases=()
      for words in 3 4 36; do cases+=("$phrase" "$words"); done
      "$first" --first-only "$lists/$list.dic" "${cases[@]}" | tail -n +2 | sed "s/^/$list /"
    done
  done
  for phrase in "${finnish[@]}"; do
    cases=()
    # (The dictionary's code page: the benchmark passes the bytes as they are.)
    for words in 3 4 5 36; do cases+=("$(printf %s "$phrase" | iconv -f UTF-8 -t CP1252)" "$words"); done
    "$first" --first-only "$build/bin/suomi.dic" "${cases[@]}" | tail -n +2 | sed "s/^/suomi /"
  done
} | tee /dev/stderr | awk '{ ms = $(NF - 5); if (ms > worst) { worst = ms; line = $0 } }
  END { printf "slowest first line: %.2f ms (%s)\n", worst, line }'
