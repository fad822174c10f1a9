#!/bin/sh
# Best-first against the found order on the same request: kirjainlaari-cli's
# own timing (the summary's ms=, the run without loading the dictionary),
# rows written to /dev/null. The runs alternate (found, best, best with every
# row, then again), so that a change in the machine's load falls on both
# sides of a pair; the ratio given is the median of the pairs' ratios, with
# their range, beside the median and range of each time.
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

time_of() {
  # shellcheck disable=SC2086
  "$cli" "$@" $request 2>&1 >/dev/null | sed -n 's/.* ms=\([0-9.]*\)$/\1/p'
}

# Lines "found best bestAll", one a round.
rounds=$(
  i=0
  while [ "$i" -lt "$repeat" ]; do
    echo "$(time_of --order found --limit 0) $(time_of --order best) $(time_of --order best --limit 0)"
    i=$((i + 1))
  done
)

# The median and the range of column $1 (or of a ratio of two columns).
stats() {
  echo "$rounds" | awk "{ print $1 }" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.1f (%.1f-%.1f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
ratio() {
  echo "$rounds" | awk "{ print $1 }" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2fx (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# shellcheck disable=SC2086
visited=$("$cli" --count --limit 0 $request 2>&1 | sed -n 's/.*results=\([0-9]*\).*/\1/p')
echo "anagrams: $visited; $repeat rounds; ms median (range), against the found order median of the rounds' ratios (range)"
echo "found order, every row (--limit 0):        $(stats '$1') ms"
echo "best first, the best 32766 (the window's): $(stats '$2') ms  $(ratio '$2 / $1')"
echo "best first, every row (--limit 0):         $(stats '$3') ms  $(ratio '$3 / $1')"
