#!/usr/bin/env bash
# The tool where it writes much: the whole-process wall time of kirjainlaari-cli
# with its rows going into a pipe, a file and /dev/null, beside --count (the
# same search writing nothing), on runs of many rows and on two small ones.
# Given a second tool (BASELINE, e.g. a build of an older commit), each case
# runs both, in turn, and shows the ratio and whether the bytes are the same.
# Into the pipe, `cat` of the same bytes into the same pipe is timed too: the
# pipe's own speed, which the tool's output should come near.
#
#   bench/output/run.sh [BUILD_DIR] [BASELINE] [RUNS]
#
# BUILD_DIR defaults to build/ (it must hold bin/kirjainlaari-cli and
# bin/suomi.dic); RUNS to 10. Times are hyperfine's medians: it starts the
# tool itself, and for the pipe reads the rows as they come.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
baseline=${2:-}
runs=${3:-10}
work=$build/bench-output
mkdir -p "$work"

bash "$root/scripts/install-deps.sh" wamerican-large hyperfine

# The timed programs, copied so that rebuilding meanwhile changes nothing.
cp "$build/bin/kirjainlaari-cli" "$work/ours"
[[ -n $baseline ]] && cp "$baseline" "$work/baseline"
suomi=$build/bin/suomi.dic

# The English list as the peers benchmark makes it: lower-cased, only words of
# a–z, each word once, with CR LF line ends.
tr 'A-Z' 'a-z' < /usr/share/dict/american-english-large | grep -x '[a-z]\+' | awk '!seen[$0]++' |
  sed 's/$/\r/' > "$work/wamerican-large.dic"
english=$work/wamerican-large.dic

# name|dictionary|arguments (one string, split at spaces; _ stands for a space
# inside the text)
cases=(
  "fi-4|$suomi|--max-words 4 --limit 0 tasavallan_presidentti"
  "fi-3|$suomi|--max-words 3 --limit 0 suomen_tasavallan_presidentti"
  "fi-sib|$suomi|--max-words 4 --limit 0 sibeliuksen_viulukonsertto"
  "en-4a|$english|--min-len 1 --max-len 36 --max-words 4 --limit 0 electionresults"
  "en-4b|$english|--min-len 1 --max-len 36 --max-words 4 --limit 0 madonnalouiseciccone"
  "en-5|$english|--min-len 2 --max-len 36 --max-words 5 --limit 0 electionresults"
  "en-slot|$english|--min-len 1 --max-len 36 --max-words 5 --limit 0 slot_machines"
  "small-fi|$suomi|kissa"
  "small-en|$english|--min-len 1 --max-len 36 --max-words 3 --limit 0 williamshakespeare"
)

# Median seconds of the command line "$2" with its stdout going to $1 (pipe,
# null or a file name).
median() {
  hyperfine --shell=none --style=none --warmup 1 --min-runs "$runs" --output="$1" \
    --export-json "$work/hyperfine.json" "$2" > "$work/hyperfine.log" 2>&1 || {
    cat "$work/hyperfine.log" >&2
    return 1
  }
  sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$work/hyperfine.json" | head -n 1
}
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

printf '%-9s %-6s %10s %10s %10s %9s %9s %8s %s\n' case stdout bytes ours_ms base_ms ours/base cat_ms ours/cat same
for row in "${cases[@]}"; do
  IFS='|' read -r name dict args <<< "$row"
  read -r -a words <<< "$args"
  words=("${words[@]//_/ }")
  line=$(printf '%q ' --dict "$dict" "${words[@]}")
  "$work/ours" --dict "$dict" "${words[@]}" > "$work/ours.out" 2> /dev/null
  same=
  if [[ -n $baseline ]]; then
    "$work/baseline" --dict "$dict" "${words[@]}" > "$work/baseline.out" 2> /dev/null
    same=same
    cmp -s "$work/ours.out" "$work/baseline.out" || same=DIFFERENT
  fi
  bytes=$(wc -c < "$work/ours.out")
  for sink in pipe file null count; do
    where=$sink extra=
    [[ $sink == file ]] && where=$work/rows.txt
    [[ $sink == count ]] && where=null extra=--count
    ours_s=$(median "$where" "$work/ours $extra $line")
    base_ms=- ratio=-
    if [[ -n $baseline ]]; then
      base_s=$(median "$where" "$work/baseline $extra $line")
      base_ms=$(ms "$base_s")
      ratio=$(awk -v a="$ours_s" -v b="$base_s" 'BEGIN { printf "%.3f", a / b }')
    fi
    cat_ms=- by_cat=-
    if [[ $sink == pipe ]]; then
      cat_s=$(median pipe "cat $work/ours.out")
      cat_ms=$(ms "$cat_s")
      by_cat=$(awk -v a="$ours_s" -v b="$cat_s" 'BEGIN { printf "%.3f", a / b }')
    fi
    printf '%-9s %-6s %10s %10s %10s %9s %9s %8s %s\n' "$name" "$sink" "$bytes" "$(ms "$ours_s")" "$base_ms" \
      "$ratio" "$cat_ms" "$by_cat" "$same"
  done
done
rm -f "$work/rows.txt" "$work/ours.out" "$work/baseline.out"
