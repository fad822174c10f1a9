#!/bin/sh
# Best first against the found order on a request of tens of millions of
# lines: the whole process's wall time and peak memory (/usr/bin/time), rows
# written to /dev/null, with the default threads. The runs alternate (found,
# best, best with every row, both counted), REPEAT rounds, so that a change
# in the machine's load falls on every run of a round; each figure is given
# as its median and range, best first's time also as the median of the
# rounds' ratios to the found order, and the memory of every row kept also
# in bytes a line.
#
#   bench/rank/large.sh [CLI] [REPEAT]
#
# CLI defaults to build/bin/kirjainlaari-cli (suomi.dic and suomi.dic.freq
# beside it), REPEAT to 5. REQUEST overrides the request (default
# "--max-words 4 sibeliuksen viulukonsertto": 38,380,904 lines with the
# bundled dictionary).
set -eu
cli=${1:-build/bin/kirjainlaari-cli}
repeat=${2:-5}
request=${REQUEST:-"--max-words 4 sibeliuksen viulukonsertto"}

# "seconds kilobytes" of one run.
measure() {
  # shellcheck disable=SC2086
  /usr/bin/time -f "%e %M" "$cli" "$@" $request 2>&1 >/dev/null | tail -1
}

runs="--order found --limit 0|--order best|--order best --limit 0|--order best --count --limit 0|--count --limit 0"
rounds=$(
  i=0
  while [ "$i" -lt "$repeat" ]; do
    line=""
    old_ifs=$IFS
    IFS="|"
    for r in $runs; do
      IFS=$old_ifs
      # shellcheck disable=SC2086
      line="$line $(measure $r)"
      IFS="|"
    done
    IFS=$old_ifs
    echo "$line"
    i=$((i + 1))
  done
)

# The median and the range of an awk expression over the rounds' columns.
stats() {
  echo "$rounds" | awk "{ print $1 }" | sort -g |
    awk -v f="$2" '{ v[NR] = $1 } END { printf f " (" f "-" f ")", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# shellcheck disable=SC2086
lines=$("$cli" --count --limit 0 $request 2>&1 | sed -n 's/.*results=\([0-9]*\).*/\1/p')
echo "request: $request; lines: $lines; $repeat rounds; median (range)"
echo "found order, every row:        $(stats '$1' %.2f) s  $(stats '$2' %.0f) KB"
echo "best first, the best 32766:    $(stats '$3' %.2f) s  $(stats '$4' %.0f) KB  $(stats '$3 / $1' %.2fx)"
echo "best first, every row:         $(stats '$5' %.2f) s  $(stats '$6' %.0f) KB  $(stats '$5 / $1' %.2fx)"
echo "  its memory a line: $(stats "\$6 * 1024 / $lines" %.1f) B; beyond the found order's: $(stats "(\$6 - \$2) * 1024 / $lines" %.1f) B"
echo "best first, counted (--count): $(stats '$7' %.2f) s  $(stats '$8' %.0f) KB"
echo "found order, counted:          $(stats '$9' %.2f) s  $(stats '$10' %.0f) KB"
