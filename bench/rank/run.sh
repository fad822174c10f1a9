#!/bin/sh
# Best-first against the found order on the same request: kirjainlaari-cli's
# own timing (the summary's ms=, the run without loading the dictionary), the
# median of REPEAT runs each, rows written to /dev/null.
#
#   bench/rank/run.sh [CLI] [REPEAT]
#
# CLI defaults to build/bin/kirjainlaari-cli (suomi.dic and suomi.dic.freq
# beside it), REPEAT to 7. The request, "suomalainen anagrammi" in up to four
# words, has 3,532,487 anagrams with the bundled dictionary.
set -eu
cli=${1:-build/bin/kirjainlaari-cli}
repeat=${2:-7}
request="--max-words 4 suomalainen anagrammi"

median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

time_of() {
  i=0
  while [ "$i" -lt "$repeat" ]; do
    # shellcheck disable=SC2086
    "$cli" "$@" $request 2>&1 >/dev/null | sed -n 's/.* ms=\([0-9.]*\)$/\1/p'
    i=$((i + 1))
  done | median
}

found=$(time_of --order found --limit 0)
best=$(time_of --order best)
bestAll=$(time_of --order best --limit 0)
visited=$("$cli" --count --limit 0 $request 2>&1 | sed -n 's/.*results=\([0-9]*\).*/\1/p')
echo "anagrams:                                  $visited"
echo "found order, every row (--limit 0):        $found ms"
echo "best first, the best 32766 (the window's): $best ms  ($(echo "$best / $found" | bc -l | cut -c1-4)x)"
echo "best first, every row (--limit 0):         $bestAll ms  ($(echo "$bestAll / $found" | bc -l | cut -c1-4)x)"
