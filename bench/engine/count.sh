#!/usr/bin/env bash
# The count of all anagrams against listing the same request: the tool's
# time (the summary's ms=) with --count-all and with --count --limit 0 on
# Finnish and English cases of three to five words, and the two figures
# (total= and results=), which must agree; limit1-ms is --count-all
# --limit 1, the count nearly alone (--count-all first lists up to the
# limit, 32,766 lines by default, as the window does). With OTHER_CLI (another build of
# the tool, e.g. one of an older commit) its --count-all is timed too, the
# two builds in turn. Each time is the best of REPEAT runs (default 3): on
# a shared machine the other load only ever adds. THREADS (default 4) is
# the tool's --threads for all of them.
#
#   [REPEAT=N] [THREADS=N] [LONG=1] bench/engine/count.sh [BUILD_DIR] [OTHER_CLI]
#
# The English lists are made as bench/peers/run.sh makes them, from
# wamerican-large and -insane (bash scripts/install-deps.sh wamerican-large
# wamerican-insane); a missing list's cases are left out. LONG=1 adds the
# requests whose listing takes minutes ("suomen tasavallan presidentti", 4
# words: 486,809,868 lines) and the one only the count gets through (5
# words: listing is not timed).
set -euo pipefail
build=${1:-build}
other=${2:-}
cli=$build/bin/kirjainlaari-cli
repeat=${REPEAT:-3}
threads=${THREADS:-4}
work=$build/bench-count
mkdir -p "$work"

prepare() {  # name source
  [[ -f $2 ]] || return 0
  [[ -f $work/$1.dic ]] && return 0
  tr 'A-Z' 'a-z' < "$2" | grep -x '[a-z]\+' | awk '!seen[$0]++' | sed 's/$/\r/' > "$work/$1.dic"
}
prepare wamerican-large /usr/share/dict/american-english-large
prepare wamerican-insane /usr/share/dict/american-english-insane

fi=$build/bin/suomi.dic
# dictionary|phrase|max words|min length|max length|list too (1) or count only (0)
cases=(
  "$fi|seitsemän veljestä|3|2|12|1"
  "$fi|seitsemän veljestä|4|2|12|1"
  "$fi|tasavallan presidentti|3|2|12|1"
  "$fi|tasavallan presidentti|4|2|12|1"
  "$fi|suomen tasavallan presidentti|3|2|12|1"
  "$fi|suomalainen anagrammi|4|2|12|1"
  "$fi|kesäinen järvimaisema|4|2|12|1"
  "$fi|sibeliuksen viulukonsertto|4|2|12|1"
  "$work/wamerican-large.dic|universityofcambridge|4|1|36|1"
  "$work/wamerican-large.dic|departmentofjustice|4|1|36|1"
  "$work/wamerican-insane.dic|clinteastwood|3|1|36|1"
  "$work/wamerican-insane.dic|dormitory|4|1|36|1"
)
if [[ ${LONG:-} == 1 ]]; then
  cases+=("$fi|suomen tasavallan presidentti|4|2|12|1" "$fi|suomen tasavallan presidentti|5|2|12|0")
fi

# The best ms= of REPEAT runs of the tool with `args`, and the summary's
# `field` (results or total) of the last.
best() {  # tool field args...
  local tool=$1 field=$2 ms= summary run
  shift 2
  for ((r = 0; r < repeat; r++)); do
    summary=$("$tool" "$@" 2>&1 >/dev/null | tail -1)
    run=${summary##*ms=}
    if [[ -z $ms ]] || (($(echo "$run < $ms" | bc -l))); then ms=$run; fi
  done
  local value=${summary#*"$field"=}
  echo "${value%% *} $ms"
}

printf '%-32s %5s %14s %10s %10s %8s %9s' phrase words lines list-ms count-ms list/cnt limit1-ms
[[ -n $other ]] && printf ' %10s %8s' other-ms other/cnt
printf '\n'
for c in "${cases[@]}"; do
  IFS='|' read -r dict phrase words minlen maxlen list <<< "$c"
  [[ -f $dict ]] || continue
  args=(--dict "$dict" --min-len "$minlen" --max-len "$maxlen" --max-words "$words" --threads "$threads")
  read -r total count_ms <<< "$(best "$cli" total "${args[@]}" --count-all "$phrase")"
  read -r _ alone_ms <<< "$(best "$cli" total "${args[@]}" --count-all --limit 1 "$phrase")"
  listed=- list_ms=- ratio=-
  if [[ $list == 1 ]]; then
    read -r listed list_ms <<< "$(best "$cli" results "${args[@]}" --count --limit 0 "$phrase")"
    [[ $listed == "$total" ]] || echo "DIFFERENT: $phrase $words: listed $listed, counted $total"
    ratio=$(printf '%.1fx' "$(echo "$list_ms / $count_ms" | bc -l)")
  fi
  printf '%-32s %5s %14s %10s %10.0f %8s %9.0f' "$phrase" "$words" "$total" "$list_ms" "$count_ms" "$ratio" "$alone_ms"
  if [[ -n $other ]]; then
    read -r theirs other_ms <<< "$(best "$other" total "${args[@]}" --count-all "$phrase")"
    [[ $theirs == "$total" ]] || echo "DIFFERENT: $phrase $words: the other build counted $theirs"
    printf ' %10.0f %7.1fx' "$other_ms" "$(echo "$other_ms / $count_ms" | bc -l)"
  fi
  printf '\n'
done
